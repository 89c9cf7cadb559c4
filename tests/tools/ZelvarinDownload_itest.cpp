// The headless driver as its own program against the scripted news server:
// its exit codes, its signals and its row lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "support/Dateien.h"
#include "support/KleinesDateisystem.h"
#include "support/Kindprozess.h"
#include "support/NzbBuilder.h"
#include "support/TempDir.h"
#include "support/TestNewsServer.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ZelvarinDownloadITest : public testing::Test {
 protected:
  void SetUp() override {
#ifndef ZELVARIN_DOWNLOAD_PROGRAMM
    GTEST_SKIP() << "zelvarin-download is not built";
#endif
    dateiSchreiben(ordner / "pass", "geheim\n");
  }

  // A file of `teile` text articles of 20000 bytes, on the server and in an
  // NZB; `subject` may hold "\t", "\n" and "\r", written as character
  // references.
  fs::path nzb(const std::string& subject, int teile = 4) {
    NzbDatei d;
    d.subject = subject;
    for (int t = 1; t <= teile; ++t) {
      const std::string id = "treiber." + std::to_string(t) + "@zelvarin.test";
      d.segments.push_back({id, 20000, t});
      server.artikel({id, "Subject: treiber\r\n", std::string(20000 / 50, 'x') + "\r\n" + std::string(19000, 'y') + "\r\n"});
    }
    std::string text = nzbText({d});
    for (const auto& [roh, referenz] : {std::pair{"\t", "&#9;"}, {"\n", "&#10;"}, {"\r", "&#13;"}}) {
      const std::size_t von = text.find("subject=\"");
      for (std::size_t p; (p = text.find(roh, von)) != std::string::npos && p < text.find("\">", von);)
        text.replace(p, 1, referenz);
    }
    const fs::path datei = ordner / "job.nzb";
    dateiSchreiben(datei, text);
    return datei;
  }

  std::vector<std::string> argumente(const fs::path& nzbDatei, std::vector<std::string> weitere = {}) const {
    std::vector<std::string> a = {
#ifdef ZELVARIN_DOWNLOAD_PROGRAMM
        ZELVARIN_DOWNLOAD_PROGRAMM,
#endif
        "--host", server.host(), "--port", server.port(), "--user", "nutzer", "--pass-file", (ordner / "pass").string(),
        "--lines", "2", "--out", (ordner / "Ausgabe").string()};
    a.insert(a.end(), weitere.begin(), weitere.end());
    a.push_back(nzbDatei.string());
    return a;
  }

  // The driver with its temporary store in `temp`.
  std::unique_ptr<Kindprozess> starten(const std::vector<std::string>& argv) {
    return std::make_unique<Kindprozess>(argv, std::vector<std::string>{"TMPDIR=" + temp.path().string()});
  }

  std::size_t bodies() const {
    std::size_t n = 0;
    for (const auto& b : server.befehle()) n += b.rfind("BODY ", 0) == 0;
    return n;
  }

  static std::vector<std::string> zeilen(const std::string& text) {
    std::vector<std::string> z;
    for (std::size_t p = 0, lf; (lf = text.find('\n', p)) != std::string::npos; p = lf + 1)
      z.push_back(text.substr(p, lf - p));
    return z;
  }

  TestNewsServer server;
  TempDir ordner;  // NZB, password file, output
  TempDir temp;    // the driver's TMPDIR
};

// The run stops as by its stop command, the driver reports the rows, removes
// its temporary store and cache, and ends by the signal.
TEST_F(ZelvarinDownloadITest, SigintAndSigtermStopTheRunAndRemoveTheTemporaryStore) {
  TestRegel langsam;
  langsam.tropfenPause = 20ms;
  langsam.tropfenBytes = 200;
  server.regel("BODY", langsam);
  const fs::path job = nzb("signal.bin");
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
    const std::size_t vorher = bodies();
    auto treiber = starten(argumente(job));
    for (int i = 0; i < 400 && bodies() == vorher; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_GT(bodies(), vorher);
    EXPECT_FALSE(fs::is_empty(temp.path()));
    treiber->signal(sig);
    const auto ende = treiber->warten(60s);
    EXPECT_TRUE(ende.vonSelbst);
    EXPECT_EQ(ende.signal, sig) << ende.fehler;
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_EQ(zeilen(ende.ausgabe).at(0), "Warte auf Download\tsignal.bin\tjob") << ende.ausgabe;
    EXPECT_NE(ende.fehler.find("Der Dateitransfer wurde unterbrochen."), std::string::npos) << ende.fehler;
  }
}

// Every row stays one line with its fields apart, in the listing and in the
// report of a run.
TEST_F(ZelvarinDownloadITest, ControlCharactersOfNamesAreEscapedInTheRowLines) {
  const fs::path job = nzb("a\tb\nc\rd\\e", 1);
  const std::string name = "a\\tb\\nc\\rd\\\\e";

  auto liste = starten(argumente(job, {"--list"}));
  const auto gelistet = liste->warten(30s);
  EXPECT_EQ(gelistet.rc, 0) << gelistet.fehler;
  ASSERT_EQ(zeilen(gelistet.ausgabe).size(), 1u) << gelistet.ausgabe;
  EXPECT_EQ(zeilen(gelistet.ausgabe)[0].rfind(name + "\t1\t", 0), 0u) << gelistet.ausgabe;

  auto lauf = starten(argumente(job));
  const auto gelaufen = lauf->warten(60s);
  const auto z = zeilen(gelaufen.ausgabe);
  ASSERT_EQ(z.size(), 2u) << gelaufen.ausgabe;  // the row and the summary
  EXPECT_NE(z[0].find("\t" + name + "\t"), std::string::npos) << z[0];
}

// A folder the run cannot use: its message on standard error, exit code 2,
// nothing fetched, and the temporary store gone.
TEST_F(ZelvarinDownloadITest, AnUnusableFolderIsReportedWithExitCodeTwo) {
  const fs::path job = nzb("ordner.bin", 1);
  dateiSchreiben(ordner / "datei", "kein Ordner");
  struct Fall {
    std::string option, meldung;
    std::function<fs::path()> ordnerFuer;
  };
  std::optional<KleinesDateisystem> platte;
  const Fall faelle[] = {
      {"--out", "Das Download Verzeichnis konnte nicht angelegt werden !", [&] { return ordner / "datei"; }},
      {"--cache", "Das Cache Verzeichnis konnte nicht angelegt werden !", [&] { return ordner / "datei"; }},
      {"--cache", "In das Cache Verzeichnis kann nicht geschrieben werden !",
       [&]() -> fs::path {
         if (!KleinesDateisystem::moeglich()) return {};
         platte.emplace(ordner / "nurLesen", 1 << 20);
         platte->nurLesen();
         return ordner / "nurLesen";
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.meldung);
    const fs::path o = f.ordnerFuer();
    if (o.empty()) continue;  // no read-only folder for root without mounting
    auto treiber = starten(argumente(job, {f.option, o.string()}));
    const auto ende = treiber->warten(60s);
    EXPECT_EQ(ende.rc, 2);
    EXPECT_EQ(ende.fehler, "zelvarin-download: " + f.meldung + "\n");
    EXPECT_EQ(zeilen(ende.ausgabe).at(0), "Warte auf Download\tordner.bin\tjob") << ende.ausgabe;
    EXPECT_TRUE(fs::is_empty(temp.path()));
  }
  EXPECT_EQ(bodies(), 0u);
}

}  // namespace
}  // namespace zelvarin::test
