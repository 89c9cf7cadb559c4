/*
 * Checks the rules behind the settings dialog: reading a number of days, accepting folders,
 * finding the par tool and setting the download priority. The folder and tool checks return an
 * optional message in which no value means accepted, while PrioritaetSetzen returns ok and an
 * error text. The priority tests start real threads in the group core::downloadPrioritaet() and
 * read their nice values back, so they depend on what the system allows the user.
 */
#include "services/Einstellungsdialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/run/DownloadPrioritaet.h"
#include "platform/prioritaet.h"
#include "support/GruppenThread.h"
#include "support/OhneRechte.h"
#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;

// One to three digits before the word are read as the number; the other texts in the table fall
// back to 140. "1000 Tage" is one character too long and gives 140 as well, not 1000 or 100.
TEST(Einstellungsdialog, TageAusTextReadsTheDaysByTheTextsLength) {
  const std::vector<std::pair<std::string, int>> faelle = {
      {"300 Tage", 300}, {"14 Tage", 14}, {"2 Tage", 2}, {"7 Tag", 7}, {"", 140},
      {"1000 Tage", 140}, {"abc Tage", 140}, {"x Tage", 140}, {"Tage", 140},
  };
  for (const auto& [text, tage] : faelle) EXPECT_EQ(TageAusText(text), tage) << text;
}

TEST(Einstellungsdialog, TheFolderTestsOfOkRefuseInTheirOrder) {
  // Has to live until the loop is done, because one case passes its path as the cache folder and
  // expects the refusal that the root folder gets too.
  test::ScopedHome home;
  test::TempDir dir;
  const std::string download = (dir / "Download").string();
  fs::create_directories(download);
  fs::create_directories(dir / "Cache");
  // Joining with an empty name leaves a separator at the end, so the x's form the name of a folder
  // inside dir. The whole path is then exactly 150 bytes long, the longest accepted one; this
  // needs a temp path shorter than that.
  std::string lang = (dir / "").string();
  lang += std::string(150 - lang.size(), 'x');
  fs::create_directories(lang);
  const std::string zuLang = lang + "y";
  // The folder must exist, or the case would already stop at the message for an invalid download
  // folder and not reach the length check.
  fs::create_directories(zuLang);

  struct Fall {
    std::string download, cache;
    std::optional<std::string> anfang;  // the message's beginning; none: accepted
  };
  // The cases pin these rules: paths count as identical regardless of letter case, a final slash
  // or a detour through "..". The cache may lie neither below the download folder nor be its
  // parent. "Download2" is accepted although its path begins with the text of the download path,
  // so a plain prefix comparison would be wrong.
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
      // rfind with start position 0 can match only at the very beginning, so this is a prefix
      // test; the rest of the message stays free to change.
      EXPECT_EQ(m->rfind(*f.anfang, 0), 0u) << *m;
    }
  }
}

TEST(Einstellungsdialog, TheParSwitchNeedsTheToolInTheToolsFolder) {
  test::TempDir dir;
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::string(kParKomponentenFehlen));
  fs::create_directories(dir / "Tools");
  // The folder alone is not enough, the message stays the same until parnrar lies in it.
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::string(kParKomponentenFehlen));
  // The stream is a temporary and closes at the end of the statement, so the empty file exists
  // before the next check. Its content does not matter.
  std::ofstream(dir / "Tools" / "parnrar") << "";
  EXPECT_EQ(ParKomponentenPruefen(dir.path()), std::nullopt);
}

TEST(Einstellungsdialog, APriorityGoesToTheDownloadWorkAloneAndTheCallerKeepsItsOwn) {
  // A smaller nice value means a higher priority, so the list runs from the highest to the lowest.
  // An unknown entry such as "anders" counts as "Normal".
  const std::vector<std::pair<std::string, int>> nice = {
      {"über Normal", -5}, {"Normal", 0}, {"unter Normal", 5}, {"niedrig", 10}, {"Leerlauf", 19}, {"anders", 0}};
  for (const auto& [eintrag, wert] : nice) EXPECT_EQ(NiceVonPrioritaet(eintrag), wert) << eintrag;

  // Read before the change, so the last check can show that the calling thread was left alone
  // while the download thread went to 10.
  const int eigen = platform::niceVon(platform::threadId());
  test::GruppenThread arbeit(core::downloadPrioritaet());
  const auto r = PrioritaetSetzen("niedrig");
  ASSERT_TRUE(r.ok) << r.fehler;
  EXPECT_EQ(arbeit.nice(), 10);
  EXPECT_EQ(platform::niceVon(platform::threadId()), eigen);
}

// The texts a user without the right to raise a priority gets, in the order
// of a choice of "Leerlauf", then "Normal", then "über Normal".
TEST(Einstellungsdialog, WithoutTheRightToRaiseItALaterChoiceSaysWhichThreadsKeepWhichPriority) {
  // The callback reports by its return text: pruefe appends a line for each failed check, and an
  // empty text means success. The text comes back as r.bericht and is judged at the end.
  const auto r = test::alsNutzerOhneRechte([]() -> std::string {
    std::string fehler;
    const auto pruefe = [&](bool gut, const std::string& was) {
      if (!gut) fehler += was + "; ";
    };
    // The numbers below hold only from this start: "Normal" is 0, and a thread started by a
    // process at another nice value would not match it.
    if (platform::niceVon(platform::threadId()) != 0) return "the test does not run at nice 0";
    const std::string grund =
        "Linux erlaubt einem Benutzer ohne besondere Rechte nicht, die Priorität eines Threads anzuheben.";
    // Runs through all three choices. It drops to 19 with "Leerlauf" and has to stay there, since
    // going back to 0 would be a raise.
    test::GruppenThread lauf(core::downloadPrioritaet());
    const auto leerlauf = PrioritaetSetzen("Leerlauf");
    pruefe(leerlauf.ok, "Leerlauf: " + leerlauf.fehler);
    pruefe(lauf.nice() == 19, "the work was not lowered");

    // Takes effect only in part: ok is false because a running thread could not follow, yet the
    // choice holds for threads that start later. The message counts the threads left behind, here
    // one.
    const auto normal = PrioritaetSetzen("Normal");
    pruefe(!normal.ok, "Normal was taken for set");
    pruefe(normal.fehler == "Die Priorität \"Normal\" gilt für jeden Download-Thread, der ab jetzt startet. 1 "
                            "laufender Download-Thread behält seine niedrigere Priorität bis zum Neustart des "
                            "Programms: " + grund,
           "Normal: " + normal.fehler);
    pruefe(lauf.nice() == 19, "the running thread changed");
    // Started after the partly refused choice, this thread shows that new work gets 0 while the
    // older thread stays at 19.
    test::GruppenThread neu(core::downloadPrioritaet());
    pruefe(neu.nice() == 0, "a new thread did not get Normal");

    // -5 lies above the program's own 0, so here even new threads cannot have it. The message
    // therefore differs from the one for "Normal", and both threads must keep their values of 0
    // and 19.
    const auto hoch = PrioritaetSetzen("über Normal");
    pruefe(hoch.fehler == "Die Priorität \"über Normal\" wurde vom System abgelehnt: " + grund +
                              " Laufende Download-Threads behalten ihre Priorität, neue laufen mit der des Programms.",
           "über Normal: " + hoch.fehler);
    pruefe(neu.nice() == 0 && lauf.nice() == 19, "a refused raise changed a thread");
    pruefe(platform::niceVon(platform::threadId()) == 0, "the caller's priority changed");
    return fehler;
  });
  // Where the callback could not run as another user, bericht holds the reason and not a test
  // result, so the test is skipped before the comparison.
  if (!r.gelaufen) GTEST_SKIP() << "no unprivileged user to run as: " << r.bericht;
  EXPECT_EQ(r.bericht, "");
}

}  // namespace
}  // namespace zelvarin::services
