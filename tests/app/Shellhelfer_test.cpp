/*
 * Exercises the helpers that act outside the program, on cache folders, file types, log files and
 * processes, along with the provider lookup and the error text. File operations run in temporary
 * folders, and the process checks use the test's own process. Many cases are about what must be
 * refused or left alone, since a wrong match would delete files or end a process.
 */
#include "app/shell/Shellhelfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/shell/Anbieter.h"
#include "app/shell/Anwendung.h"
#include "core/base/Einstellungen.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

namespace fs = std::filesystem;

TEST(CacheOrdnerLeeren, RefusesEveryFolderWhoseClearingCouldHitOtherFiles) {
  test::TempDir d;
  const fs::path heim = d / "heim", download = d / "heim" / "Download";
  fs::create_directories(download / "innen");
  fs::create_directories(d / "cache");
  struct Fall {
    fs::path cache;
    const char* warum;
  };
  // The protected folders also appear as "heim/." and "Download/../Download", so paths have to be
  // compared by the folder they mean, not by their spelling. The home folder is refused both for
  // itself and because it contains the download folder.
  for (const Fall& f : {Fall{"", "empty"}, Fall{"/", "root"}, Fall{heim, "home"}, Fall{heim / ".", "home with dot"},
                        Fall{download, "download folder"}, Fall{heim, "above download"},
                        Fall{download / "innen", "inside download"}, Fall{download / ".." / "Download", "download by .."}}) {
    EXPECT_EQ(CacheOrdnerLeeren(f.cache, download, heim), CacheLeeren::Verweigert) << f.warum;
  }
  std::ofstream(download / "film.mkv") << "x";
  EXPECT_TRUE(fs::exists(download / "film.mkv"));
}

TEST(CacheOrdnerLeeren, DeletesOnlyRegularFilesDirectlyInsideTheCache) {
  test::TempDir d;
  const fs::path cache = d / "cache";
  fs::create_directories(cache / "unter");
  std::ofstream(cache / "artikel1") << "x";
  std::ofstream(cache / "unter" / "bleibt") << "x";
  std::ofstream(d / "draussen") << "x";
  // The link lies in the cache but its target does not; clearing may not follow it, so the target
  // has to survive.
  fs::create_symlink(d / "draussen", cache / "verweis");
  // Neither the download nor the home folder passed here exists on disk, and that must not lead to
  // a refusal.
  EXPECT_EQ(CacheOrdnerLeeren(cache, d / "download", d / "heim"), CacheLeeren::Geleert);
  EXPECT_FALSE(fs::exists(cache / "artikel1"));
  EXPECT_TRUE(fs::exists(cache / "unter" / "bleibt"));
  EXPECT_TRUE(fs::exists(d / "draussen"));
}

TEST(Shellhelfer, MD5TextGivesLowerCaseHex) {
  EXPECT_EQ(MD5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Shellhelfer, TheDesktopEntryQuotesTheProgramPath) {
  EXPECT_EQ(DesktopExec("/opt/zel varin/zelvarin"), "\"/opt/zel varin/zelvarin\" %F");
  EXPECT_EQ(DesktopExec("/a/$b\"c`d\\e%f"), "\"/a/\\$b\\\"c\\`d\\\\e%%f\" %F");
}

TEST(Shellhelfer, FileTypesAreRegisteredInTheUsersDataFolder) {
  // Has to exist before the registration, whose files are then looked for under this home's data
  // folder.
  test::ScopedHome home;
  ASSERT_TRUE(DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", "/opt/zelvarin/zelvarin"));
  std::ifstream paket(home.data() / "mime" / "packages" / "zelvarin-zvr.xml");
  const std::string text((std::istreambuf_iterator<char>(paket)), {});
  EXPECT_NE(text.find("type=\"application/x-zelvarin-zvr\""), std::string::npos);
  EXPECT_NE(text.find("pattern=\"*.zvr\""), std::string::npos);
  EXPECT_NE(text.find("<comment>Zelvarin ZVR</comment>"), std::string::npos);
  std::ifstream eintrag(home.data() / "applications" / "zelvarin.desktop");
  const std::string desktop((std::istreambuf_iterator<char>(eintrag)), {});
  EXPECT_NE(desktop.find("Exec=\"/opt/zelvarin/zelvarin\" %F"), std::string::npos);
  // Only .zvr was registered, yet the entry names the NZB type as well: one desktop file serves
  // both.
  EXPECT_NE(desktop.find("MimeType=application/x-nzb;application/x-zelvarin-zvr;"), std::string::npos);
}

TEST(Shellhelfer, TheLogCleanUpRemovesTheTwentyTwoLogFilesOnly) {
  test::TempDir d;
  // The twenty-two are HauptLog, FehlerLog and LeitungsLog1 to LeitungsLog20; the test takes both
  // ends of the numbered range and one foreign .log file.
  for (const char* n : {"HauptLog.log", "FehlerLog.log", "LeitungsLog1.log", "LeitungsLog20.log", "Anderes.log"})
    std::ofstream(d / n) << "x";
  LogsLoeschen(d.path());
  for (const char* n : {"HauptLog.log", "FehlerLog.log", "LeitungsLog1.log", "LeitungsLog20.log"})
    EXPECT_FALSE(fs::exists(d / n)) << n;
  EXPECT_TRUE(fs::exists(d / "Anderes.log"));
}

TEST(Shellhelfer, AProcessCountsOnlyUnderItsOwnIdAndName) {
  std::error_code ec;
  // Reads the running binary's own name, so the test does not depend on what the test program is
  // called.
  const std::string name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  std::string gross = name;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : gross) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The upper-case name must still match, so case is ignored.
  EXPECT_TRUE(ProzessLaeuft(getpid(), gross));
  EXPECT_FALSE(ProzessLaeuft(getpid(), "parnrar"));
  // Id 0 is refused even with the right name; for kill() it would mean the caller's whole process
  // group.
  EXPECT_FALSE(ProzessLaeuft(0, name));
  // The id is this test's own, so if the name were not checked the test would end itself.
  EXPECT_FALSE(ProzessBeenden(getpid(), "parnrar"));
}

TEST(Anbieter, RetiredAddressesGiveTheirNewHostsAndPagesFollowTheFamily) {
  core::setzeEinstellungen(core::Einstellungen{});
  const core::Einstellungen e;
  const Anbieter a = AnbieterStandard();
  EXPECT_EQ(a.familie("NEWS3.BROVA.EXAMPLE"), Familie::Haupt);
  EXPECT_EQ(a.hostListe("irgendwo.example").size(), 0u);
  EXPECT_EQ(a.hostListe("news2.brova.example").size(), 6u);
  // An unknown host has an empty list above, but here it comes back as the only entry, so the
  // caller still has a host to use.
  EXPECT_EQ(a.hostListeNachWechsel("irgendwo.example"), std::vector<std::string>{"irgendwo.example"});
  // The new host depends on the position in alteAdressen, so reordering that list changes where an
  // old address leads. An address not in it is returned unchanged.
  EXPECT_EQ(a.migriert(a.alteAdressen[0]), e.HostMarkeA);
  EXPECT_EQ(a.migriert(a.alteAdressen[1]), "news.brova.example");
  EXPECT_EQ(a.migriert(a.alteAdressen[2]), "news2.brova.example");
  EXPECT_EQ(a.migriert("198.51.100.11"), "198.51.100.11");
  EXPECT_EQ(a.communitySeite(e.HostMarkeB), a.markeBChat);
  EXPECT_EQ(a.communitySeite("irgendwo.example"), a.forum);
}

TEST(Anwendung, TheLastChanceTextNamesTheSenderWhenThereIsOne) {
  EXPECT_EQ(FehlerDebugText("TfrmMain", "std::runtime_error", "kaputt"),
            "Fehler Debug LOG : In der Klasse TfrmMain ist der folgende Fehler aufgetreten: std::runtime_error -> kaputt");
  // Without a sender the whole "In der Klasse" clause is dropped, not just the name.
  EXPECT_EQ(FehlerDebugText("", "E", "m"), "Fehler Debug LOG : E -> m");
}

}  // namespace
}  // namespace zelvarin::app
