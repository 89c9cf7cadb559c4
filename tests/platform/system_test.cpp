#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "support/FakeLogind.h"
#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

TEST(SystemOrdnerTest, FollowAbsoluteXdgVariablesAndIgnoreRelativeOnes) {
  test::ScopedHome home;
  EXPECT_EQ(konfigOrdner(), home.config());
  EXPECT_EQ(datenOrdner(), home.data());
  setenv("XDG_CONFIG_HOME", "relativ/config", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(konfigOrdner(), home.path() / ".config");
  EXPECT_EQ(datenOrdner(), home.path() / ".local" / "share");
}

TEST(SystemOrdnerTest, ProgramFolderHoldsTheRunningTest) {
  const auto ordner = programmOrdner();
  EXPECT_TRUE(ordner.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(ordner / "platform_system_test"));
}

TEST(FreierPlatzTest, ANotYetCreatedFolderCountsItsNearestExistingParent) {
  test::TempDir dir;
  const auto hier = freierPlatz(dir.path());
  ASSERT_TRUE(hier);
  EXPECT_GT(*hier, 0u);
  const auto spaeter = freierPlatz(dir / "Zelvarin/Download/neu");
  ASSERT_TRUE(spaeter);
  // Same file system; other tests may write meanwhile, so allow some slack.
  EXPECT_NEAR(static_cast<double>(*spaeter), static_cast<double>(*hier), 512.0 * 1024 * 1024);
  EXPECT_TRUE(freierPlatz("relativ/gibt/es/nicht"));
}

TEST(HerunterfahrenTest, CallsPowerOffOnTheLoginManager) {
  test::FakeLogind logind;
  std::string fehler;
  EXPECT_TRUE(Herunterfahren(&fehler)) << fehler;
  EXPECT_EQ(logind.aufrufe(), std::vector<bool>{false});
}

TEST(HerunterfahrenTest, FailsWithAReasonWhenNoManagerOrARefusal) {
  struct Fall {
    test::FakeLogind::Optionen optionen;
    std::size_t aufrufe;
  } faelle[] = {{{.dienstAnmelden = false}, 0}, {{.dienstAnmelden = true, .ablehnen = true}, 1}};
  for (const auto& f : faelle) {
    test::FakeLogind logind(f.optionen);
    std::string fehler;
    EXPECT_FALSE(Herunterfahren(&fehler));
    EXPECT_FALSE(fehler.empty());
    EXPECT_EQ(logind.aufrufe().size(), f.aufrufe);
  }
}

TEST(HerunterfahrenTest, UnderCTestTheSystemBusIsOutOfReach) {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!bus) GTEST_SKIP() << "run directly, not under CTest";
  EXPECT_STREQ(bus, "unix:path=/nonexistent/zelvarin-test-bus");
}

TEST(HerunterfahrenTest, AnUnreachableBusIsAFailureNotAHang) {
  test::TempDir dir;
  setzeSystembusAdresse("unix:path=" + (dir / "kein-bus").string());
  std::string fehler;
  EXPECT_FALSE(Herunterfahren(&fehler));
  EXPECT_FALSE(fehler.empty());
  setzeSystembusAdresse({});
}

TEST(FreierNameTest, CountsBeforeTheExtensionAndStaysAValidName) {
  const std::pair<const char*, const char*> faelle[] = {
      {"a.bin", "a (2).bin"},
      {"archiv.tar.gz", "archiv.tar (2).gz"},
      {"ohne", "ohne (2)"},
      {".profile", ".profile (2)"},
  };
  for (const auto& [name, frei] : faelle) EXPECT_EQ(FreierName(std::filesystem::path("/d") / name, 2), std::filesystem::path("/d") / frei);
  // A name at the length limit gives way in its stem, never inside a character.
  std::string lang;
  while (lang.size() < 250) lang += "\xc3\xa4";  // "ä"
  const std::string frei = FreierName(lang + ".bin", 12).filename().string();
  EXPECT_LE(frei.size(), 255u);
  EXPECT_TRUE(frei.ends_with("\xc3\xa4 (12).bin")) << frei;
}

// Many writers putting files of one name into one folder at once: each file
// gets a name of its own and none replaces another.
TEST(OhneErsetzenAblegenTest, WritersAtOnceNeverReplaceEachOther) {
  test::TempDir dir;
  constexpr int kThreads = 8, kJe = 25;
  std::vector<std::thread> schreiber;
  for (int t = 0; t < kThreads; ++t)
    schreiber.emplace_back([&, t] {
      for (int i = 0; i < kJe; ++i) {
        const auto quelle = dir.path() / ("q" + std::to_string(t) + "-" + std::to_string(i));
        std::ofstream(quelle) << t << "-" << i;
        EXPECT_TRUE(OhneErsetzenAblegen(quelle, dir.path() / "x.bin").has_value());
      }
    });
  for (auto& s : schreiber) s.join();
  std::set<std::string> inhalte;
  int dateien = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++dateien;
    std::ifstream ein(e.path());
    inhalte.insert(std::string(std::istreambuf_iterator<char>(ein), {}));
  }
  EXPECT_EQ(dateien, kThreads * kJe);
  EXPECT_EQ(inhalte.size(), static_cast<std::size_t>(kThreads * kJe));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ("x (" + std::to_string(kThreads * kJe) + ").bin")));
}

}  // namespace
}  // namespace zelvarin::platform
