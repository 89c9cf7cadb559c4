/*
 * Runs the rules behind a settings dialog without a window: reading a number of days from a text,
 * judging a download and cache folder pair, allowing the par option, and setting a thread's
 * priority. The two check functions return an optional message, where nullopt means accepted,
 * while setting the priority returns ok with an error text. Folder cases use real directories
 * below a temporary folder and a scoped home, because the outcome depends on what exists on disk.
 */
#include "services/Einstellungsdialog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;

TEST(Einstellungsdialog, TageAusTextReadsTheDaysByTheTextsLength) {
  // The number's place follows from the length: "300 Tage" has 8 characters and gives three
  // digits, "2 Tage" has 6 and gives one. "1000 Tage" with 9 characters falls back to 140, as do
  // the empty text and texts without a number.
  const std::vector<std::pair<std::string, int>> faelle = {
      {"300 Tage", 300}, {"14 Tage", 14}, {"2 Tage", 2}, {"7 Tag", 7}, {"", 140},
      {"1000 Tage", 140}, {"abc Tage", 140}, {"x Tage", 140}, {"Tage", 140},
  };
  for (const auto& [text, tage] : faelle) EXPECT_EQ(TageAusText(text), tage) << text;
}

TEST(Einstellungsdialog, TheFolderTestsOfOkRefuseInTheirOrder) {
  test::ScopedHome home;
  test::TempDir dir;
  const std::string download = (dir / "Download").string();
  fs::create_directories(download);
  fs::create_directories(dir / "Cache");
  // Joining with an empty name leaves a trailing separator, so the padding below becomes the name
  // of a child folder instead of lengthening the temporary folder's own name.
  std::string lang = (dir / "").string();
  // Pads to exactly 150 bytes, the longest path accepted. The temporary path itself has to be
  // shorter than that, as the subtraction is unsigned.
  lang += std::string(150 - lang.size(), 'x');
  fs::create_directories(lang);
  const std::string zuLang = lang + "y";
  fs::create_directories(zuLang);

  struct Fall {
    std::string download, cache;
    std::optional<std::string> anfang;  // the message's beginning; none: accepted
  };
  // Each row breaks one rule or sits just beside it. "DOWNLOAD" counts as identical to "Download",
  // so letter case is ignored, and "/../Download" shows that paths are normalised first. A cache
  // folder above the download folder gets the same refusal as one inside it. "Download2" shares
  // only the beginning of the name and passes, although it does not exist.
  const std::vector<Fall> faelle = {
      {"", "/tmp/c", "Bitte ein gültiges Downloadverzeichnis"},
      {(dir / "fehlt").string(), "/tmp/c", "Bitte ein gültiges Downloadverzeichnis"},
      {download, (dir / "DOWNLOAD").string(), "Der Pfad zum Cache Ordner ist identisch"},
      {download, download, "Der Pfad zum Cache Ordner ist identisch"},
      {lang, (dir / "Cache").string(), std::nullopt},
      {zuLang, (dir / "Cache").string(), "Der Pfad zum Downloadverzeichnis hat mehr als 150 Zeichen"},
      {download, "", "Bitte ein gültiges Cacheverzeichnis"},
      {download, "/", "Der Cache Ordner darf weder das Wurzelverzeichnis"},
      {download, home.path().string() + "/", "Der Cache Ordner darf weder das Wurzelverzeichnis"},
      {download, download + "/", "Der Pfad zum Cache Ordner ist identisch"},
      {download, download + "/../Download", "Der Pfad zum Cache Ordner ist identisch"},
      {download, download + "/Cache", "Der Cache Ordner darf nicht im Download Ordner"},
      {download, dir.path().string(), "Der Cache Ordner darf nicht im Download Ordner"},
      {download, (dir / "Cache").string(), std::nullopt},
      {download, (dir / "Download2").string(), std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.download + " | " + f.cache);
    const auto m = OrdnerPruefen(f.download, f.cache);
    if (!f.anfang) {
      EXPECT_EQ(m, std::nullopt);
    } else {
      ASSERT_TRUE(m);
      // rfind with position 0 can match only at the start, so this is a prefix test and the rest
      // of the message stays free to change.
      EXPECT_EQ(m->rfind(*f.anfang, 0), 0u) << *m;
    }
  }
}

TEST(Einstellungsdialog, TheParSwitchNeedsTheToolInTheToolsFolder) {
  test::TempDir dir;
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::string(kParKomponentenFehlen));
  fs::create_directories(dir / "Tools");
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::string(kParKomponentenFehlen));
  // An empty file without execute permission is enough, as the check does not run the tool.
  std::ofstream(dir / "Tools" / "parnrar") << "";
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::nullopt);
}

TEST(Einstellungsdialog, APriorityIsSetOnTheCallingThreadOrItsRefusalReported) {
  // An unknown entry such as "anders" gets 0, the same as "Normal".
  const std::vector<std::pair<std::string, int>> nice = {
      {"über Normal", -5}, {"Normal", 0}, {"unter Normal", 5}, {"niedrig", 10}, {"Leerlauf", 19}, {"anders", 0}};
  for (const auto& [eintrag, wert] : nice) EXPECT_EQ(NiceVonPrioritaet(eintrag), wert) << eintrag;

  // On a thread of its own, so the test's other threads keep their priority.
  std::thread([] {
    // Linux keeps the nice value per thread, so it has to be read back with the thread's id and
    // not the process id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    const auto r = PrioritaetSetzen("niedrig");
    ASSERT_TRUE(r.ok) << r.fehler;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), 10);
    // Going from 10 to -5 raises the priority, which needs a right that depends on who runs the
    // test. Both outcomes are accepted, but a refusal has to leave the 10 in place.
    const auto hoeher = PrioritaetSetzen("über Normal");
    if (hoeher.ok) {
      EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), -5);  // a process with the right to raise it
    } else {
      EXPECT_EQ(hoeher.fehler.rfind("Die Priorität \"über Normal\" wurde vom System abgelehnt: ", 0), 0u);
      EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), 10);
    }
  }).join();
}

}  // namespace
}  // namespace zelvarin::services
