/*
 * Exercises the shell helpers against real files, scripts and processes: clearing the cache
 * folder, registering a file type, running outside tools under a time limit, removing logs and
 * matching a process by id and name. Whatever is written goes into a TempDir or below a
 * ScopedHome. For the file type, the desktop entry is read back through GLib as a desktop would do
 * it, while recording scripts placed first on PATH show which tools were called. Provider lookup
 * and the text for an uncaught error are checked as plain functions.
 */
#include "app/shell/Shellhelfer.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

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
  // Besides the empty path and the root, the cases are the home and download folders themselves, a
  // folder above or inside the download folder, and the same folders spelled with "." or "..".
  // Comparing the paths as plain text would let the last kind through, since
  // heim/Download/../Download differs in letters from heim/Download but names the same folder.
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
  // The link lies in the cache while its target does not. If the clearing followed it, "draussen"
  // would be missing in the last check.
  fs::create_symlink(d / "draussen", cache / "verweis");
  std::ofstream(cache / "behalten") << "x";
  // The last argument lists plain file names to spare. The download and home folders passed here
  // do not exist on disk, and the clearing goes ahead all the same.
  EXPECT_EQ(CacheOrdnerLeeren(cache, d / "download", d / "heim", {"behalten"}), CacheLeeren::Geleert);
  EXPECT_FALSE(fs::exists(cache / "artikel1"));
  EXPECT_TRUE(fs::exists(cache / "behalten"));
  EXPECT_TRUE(fs::exists(cache / "unter" / "bleibt"));
  EXPECT_TRUE(fs::exists(d / "draussen"));
}

TEST(Shellhelfer, MD5TextGivesLowerCaseHex) {
  EXPECT_EQ(MD5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

std::string lesen(const fs::path& datei) {
  std::ifstream f(datei, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The program a desktop environment on GLib would start for the entry's
// Exec key: the key file's string rules, then the field codes ("%%" is a
// "%", "%F" the files) as GLib expands them, then the Exec quoting.
std::optional<std::string> programmDesEintrags(const fs::path& eintrag) {
  GKeyFile* datei = g_key_file_new();
  std::optional<std::string> programm;
  if (g_key_file_load_from_file(datei, eintrag.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* exec = g_key_file_get_string(datei, "Desktop Entry", "Exec", nullptr)) {
      std::string erweitert;
      for (const char* c = exec; *c; ++c) {
        // A percent sign takes the next character with it: "%%" leaves one "%", any other code
        // such as "%F" leaves nothing, as if no files were passed. A lone "%" at the very end has
        // no partner and is copied.
        if (c[0] == '%' && c[1]) {
          if (c[1] == '%') erweitert += '%';
          ++c;
        } else {
          erweitert += *c;
        }
      }
      gint argc = 0;
      gchar** argv = nullptr;
      // Exactly one argument must remain. A path with a space that was not quoted would split in
      // two, give argc 2 and so no result.
      if (g_shell_parse_argv(erweitert.c_str(), &argc, &argv, nullptr) && argc == 1) programm = argv[0];
      // When the parse failed argv is still null, which g_strfreev accepts.
      g_strfreev(argv);
      g_free(exec);
    }
  }
  g_key_file_free(datei);
  return programm;
}

// Puts stand-ins for the desktop tools first on PATH; each call of one is a
// line in the returned log.
class DesktopWerkzeuge {
 public:
  DesktopWerkzeuge() : altPfad_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    for (const char* name : {"update-mime-database", "xdg-mime"}) {
      const fs::path skript = dir_ / name;
      // The temporary stream is closed at the end of this statement, so the script is complete
      // before it can be run. It appends its name and arguments to the log and prints nothing, so
      // a query to xdg-mime gets an empty answer.
      std::ofstream(skript) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << (dir_ / "aufrufe").string() << "'\n";
      ::chmod(skript.c_str(), 0755);
    }
    // The folder goes in front of the old value instead of replacing it, because other commands
    // must still be found.
    setenv("PATH", (dir_.path().string() + ":" + altPfad_).c_str(), 1);
  }
  ~DesktopWerkzeuge() { setenv("PATH", altPfad_.c_str(), 1); }
  std::string aufrufe() const { return lesen(dir_ / "aufrufe"); }

 private:
  test::TempDir dir_;
  std::string altPfad_;
};

TEST(Shellhelfer, EveryCharacterOfTheProgramPathSurvivesTheDesktopEntry) {
  test::ScopedHome home;
  DesktopWerkzeuge werkzeuge;
  // Each of these has a meaning to at least one layer between the path and the started program. An
  // unescaped "%F" in the path, for example, would vanish as a field code, and "\\n" written as it
  // stands would come back from the key file as a line break.
  for (const std::string zeichen : {"\"", "$", "`", "\\", "%", " ", "\t", "\r", "'", ";", "#", "=", "[", "]", "ä",
                                    "\\n", "%F", "$(id)", "\\\\\""}) {
    const fs::path programm = "/opt/zel" + zeichen + "varin/zelvarin";
    SCOPED_TRACE(programm.string());
    ASSERT_TRUE(DateitypRegistrieren(".nzb", "NZB-Datei", "Zelvarin NZB", programm));
    EXPECT_EQ(programmDesEintrags(home.data() / "applications" / "zelvarin.desktop"), programm.string());
  }
}

TEST(Shellhelfer, AProgramPathWithALineBreakIsRefusedAndNoEntryWritten) {
  test::ScopedHome home;
  // Written out as it is, this path would give the entry a second Exec line naming another
  // program.
  EXPECT_EQ(DesktopExec("/opt/a\nExec=/bin/boese/zelvarin"), std::nullopt);
  EXPECT_FALSE(DateitypRegistrieren(".nzb", "NZB-Datei", "Zelvarin NZB", "/opt/a\nExec=/bin/boese/zelvarin"));
  EXPECT_FALSE(fs::exists(home.data() / "applications" / "zelvarin.desktop"));
}

TEST(Shellhelfer, TheDesktopToolsRunOnlyWhenTheEntryOrTheMimePackageChanged) {
  test::ScopedHome home;
  DesktopWerkzeuge werkzeuge;
  ASSERT_TRUE(DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", "/opt/zelvarin/zelvarin"));
  const std::string ersteStarts = werkzeuge.aufrufe();
  EXPECT_NE(ersteStarts.find("update-mime-database " + (home.data() / "mime").string()), std::string::npos);
  EXPECT_NE(ersteStarts.find("xdg-mime query default application/x-zelvarin-zvr"), std::string::npos);
  ASSERT_TRUE(DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", "/opt/zelvarin/zelvarin"));
  // The whole log is compared, so even a single further query would show.
  EXPECT_EQ(werkzeuge.aufrufe(), ersteStarts) << "nothing changed, so no tool runs";
  ASSERT_TRUE(DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", "/opt/anders/zelvarin"));
  // The scripts only append, so a longer log means that at least one tool ran again.
  EXPECT_GT(werkzeuge.aufrufe().size(), ersteStarts.size()) << "the program moved: the entry changed";
}

TEST(WerkzeugAusfuehren, GivesTheOutputOfAToolThatEndsInTime) {
  // The line break inside the output stays, the one that ends it is dropped.
  EXPECT_EQ(WerkzeugAusfuehren("sh", {"-c", "echo hallo; echo welt"}), "hallo\nwelt");
  // Any exit code but 0 discards the output already read; a program that cannot be found gives the
  // same empty result.
  EXPECT_EQ(WerkzeugAusfuehren("sh", {"-c", "echo teil; exit 3"}), std::nullopt);
  EXPECT_EQ(WerkzeugAusfuehren("zelvarin-gibt-es-nicht", {}), std::nullopt);
}

TEST(WerkzeugAusfuehren, AToolThatHangsIsKilledWithItsHelpersWhenItsTimeIsUp) {
  test::TempDir d;
  const fs::path pidDatei = d / "pid";
  // Hangs with its output open, with it closed, and in a helper of its own.
  for (const std::string& skript : std::vector<std::string>{"sleep 60", "exec >&-; sleep 60",
                                   "sleep 60 & echo $! > '" + pidDatei.string() + "'; wait"}) {
    SCOPED_TRACE(skript);
    const auto beginn = std::chrono::steady_clock::now();
    // With its output closed the second script reaches end of file at once, so the 200 ms must
    // also limit the wait for the exit, not just the reading.
    EXPECT_EQ(WerkzeugAusfuehren("sh", {"-c", skript}, std::chrono::milliseconds(200)), std::nullopt);
    // Half of the 60 second sleep: waiting for the tool itself would break this limit, while a
    // slow machine keeps within it.
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, std::chrono::seconds(30)) << "returned before the tool ended";
  }
  const pid_t helfer = std::stoi(lesen(pidDatei));
  // The killed helper is gone once its new parent has reaped it.
  bool weg = false;
  // At most 500 rounds of 10 ms, about five seconds.
  for (int i = 0; i < 500 && !weg; ++i) {
    std::ifstream stat("/proc/" + std::to_string(helfer) + "/stat");
    std::string zeile;
    std::getline(stat, zeile);
    // A stat file that cannot be opened means the process is gone. The state letter follows the
    // command name in parentheses, so ") Z " finds a zombie, which is dead and merely not reaped
    // yet.
    weg = !stat || zeile.find(") Z ") != std::string::npos;
    if (!weg) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(weg);
}

TEST(Shellhelfer, TheLogCleanUpRemovesTheTwentyTwoLogFilesOnly) {
  test::TempDir d;
  for (const char* n : {"HauptLog.log", "FehlerLog.log", "LeitungsLog1.log", "LeitungsLog20.log", "Anderes.log"})
    std::ofstream(d / n) << "x";
  // LeitungsLog1 and LeitungsLog20 are the two ends of the line logs; those twenty with HauptLog
  // and FehlerLog make the 22. Most of them do not exist here, which must not stop the removal.
  LogsLoeschen(d.path());
  for (const char* n : {"HauptLog.log", "FehlerLog.log", "LeitungsLog1.log", "LeitungsLog20.log"})
    EXPECT_FALSE(fs::exists(d / n)) << n;
  EXPECT_TRUE(fs::exists(d / "Anderes.log"));
}

TEST(Shellhelfer, AProcessCountsOnlyUnderItsOwnIdAndName) {
  std::error_code ec;
  const std::string name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  std::string gross = name;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (auto& c : gross) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ProzessLaeuft(getpid(), gross));
  EXPECT_FALSE(ProzessLaeuft(getpid(), "parnrar"));
  EXPECT_FALSE(ProzessLaeuft(0, name));
  // The id is that of the test itself, so if the name were ignored this call would end the test
  // run.
  EXPECT_FALSE(ProzessBeenden(getpid(), "parnrar"));
}

TEST(Anbieter, RetiredAddressesGiveTheirNewHostsAndPagesFollowTheFamily) {
  core::setzeEinstellungen(core::Einstellungen{});
  const core::Einstellungen e;
  const Anbieter a = AnbieterStandard();
  EXPECT_EQ(a.familie("NEWS3.BROVA.EXAMPLE"), Familie::Haupt);
  EXPECT_EQ(a.hostListe("irgendwo.example").size(), 0u);
  EXPECT_EQ(a.hostListe("news2.brova.example").size(), 6u);
  // An unknown host has no list of its own, yet after a change it is offered as the single entry.
  EXPECT_EQ(a.hostListeNachWechsel("irgendwo.example"), std::vector<std::string>{"irgendwo.example"});
  EXPECT_EQ(a.migriert(a.alteAdressen[0]), e.HostMarkeA);
  EXPECT_EQ(a.migriert(a.alteAdressen[1]), "news.brova.example");
  EXPECT_EQ(a.migriert(a.alteAdressen[2]), "news2.brova.example");
  // An address that is not among the retired ones passes through unchanged.
  EXPECT_EQ(a.migriert("198.51.100.11"), "198.51.100.11");
  EXPECT_EQ(a.communitySeite(e.HostMarkeB), a.markeBChat);
  EXPECT_EQ(a.communitySeite("irgendwo.example"), a.forum);
}

TEST(Anwendung, TheLastChanceTextNamesTheSenderWhenThereIsOne) {
  EXPECT_EQ(FehlerDebugText("TfrmMain", "std::runtime_error", "kaputt"),
            "Fehler Debug LOG : In der Klasse TfrmMain ist der folgende Fehler aufgetreten: std::runtime_error -> kaputt");
  // Without a sender the part about the class is left out and the error type follows the prefix
  // directly.
  EXPECT_EQ(FehlerDebugText("", "E", "m"), "Fehler Debug LOG : E -> m");
}

}  // namespace
}  // namespace zelvarin::app
