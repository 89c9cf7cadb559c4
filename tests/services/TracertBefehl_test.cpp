/*
 * Checks how the route-tracing command is built for a host and how a program is looked up on PATH.
 * The command tests pass findet as the lookup, so the result does not depend on what the machine
 * has installed. The last test runs the real lookup against two temporary folders and puts PATH
 * back before it compares.
 */
#include "services/TracertBefehl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "support/Dateien.h"
#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

// Finds only the programs named, in a made-up folder.
ProgrammSuche findet(std::set<std::string> vorhanden) {
  // The set is captured by copy because the returned lambda outlives the parameter.
  return [vorhanden](const std::string& name) -> std::optional<std::string> {
    if (!vorhanden.count(name)) return std::nullopt;
    return "/opt/bin/" + name;
  };
}

TEST(TracertBefehl, TakesTracerouteAndFallsBackToTracepath) {
  auto befehl = TracertBefehlBilden("news.example.org", findet({"traceroute", "tracepath"}));
  ASSERT_TRUE(befehl);
  EXPECT_EQ(befehl->programm, "/opt/bin/traceroute");
  // The "--" ends the options, so the host after it can only be read as an operand.
  EXPECT_EQ(befehl->argumente, (std::vector<std::string>{"--", "news.example.org"}));

  befehl = TracertBefehlBilden("192.0.2.7", findet({"tracepath"}));
  ASSERT_TRUE(befehl);
  EXPECT_EQ(befehl->programm, "/opt/bin/tracepath");
  EXPECT_EQ(befehl->argumente, (std::vector<std::string>{"--", "192.0.2.7"}));

  EXPECT_FALSE(TracertBefehlBilden("news.example.org", findet({})));
}

TEST(TracertBefehl, AnEmptyHostGivesNoTargetAndABadHostNoCommand) {
  // An empty host still gives a command, but without even the "--".
  const auto leer = TracertBefehlBilden("", findet({"traceroute"}));
  ASSERT_TRUE(leer);
  EXPECT_TRUE(leer->argumente.empty());
  // A leading dash, a semicolon or a space is enough for refusal.
  for (const char* host : {"-x", "a;b", "--", "a b"})
    EXPECT_FALSE(TracertBefehlBilden(host, findet({"traceroute"}))) << host;
}

TEST(TracertBefehl, TheSearchFollowsPathAndSkipsFilesThatAreNotPrograms) {
  test::TempDir eins, zwei;
  // Written without the execute bit, so the search has to go on to the second folder.
  test::dateiSchreiben(eins / "traceroute", "kein Programm");
  test::dateiSchreiben(zwei / "traceroute", "#!/bin/sh\n");
  ::chmod((zwei / "traceroute").c_str(), 0755);
  const char* alt = std::getenv("PATH");
  // Copied at once, because setenv may invalidate the pointer from getenv.
  const std::string gemerkt = alt ? alt : "";
  ::setenv("PATH", (":" + eins.path().string() + ":" + zwei.path().string()).c_str(), 1);
  const auto gefunden = ProgrammSuchen("traceroute");
  const auto fehlt = ProgrammSuchen("zelvarin-gibt-es-nicht");
  ::setenv("PATH", gemerkt.c_str(), 1);
  EXPECT_EQ(gefunden, (zwei / "traceroute").string());
  EXPECT_EQ(fehlt, std::nullopt);
}

}  // namespace
}  // namespace zelvarin::services
