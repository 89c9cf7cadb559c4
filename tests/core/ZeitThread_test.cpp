/*
 * Checks the figures a run shows (speed, remaining time, sizes, counts) and the disk-space watch
 * that can stop a download. The tests call ZeitBerechnen and FestplattePruefen directly, so each
 * call is one tick on the test's own thread; the stop test alone calls starten. Both classes write
 * to a Statusleiste and share the Laufzustand, whose flags decide what is shown and whether
 * fetching goes on.
 */
#include "core/run/FestplattenWache.h"
#include "core/run/ZeitThread.h"

#include <gtest/gtest.h>

#include "core/base/Logging.h"
#include "core/queue/TransferListe.h"
#include "core/run/DownloadCenter.h"
#include "support/FakeLeitungsPool.h"
#include "support/LaufFixture.h"

namespace zelvarin::core {
namespace {

TEST(ZeitTexte, SpeedAndRemainingTime) {
  EXPECT_EQ(GeschwindigkeitText(300), "ca. 300,0 KB/s");
  EXPECT_EQ(GeschwindigkeitText(12.34), "ca. 12,3 KB/s");
  // The time is bytes / 1024 / speed: 36000 KB at 300 KB/s is 120 seconds, so 2 minutes, and 7200
  // * 1024 KB at 1 KB/s is 7372800 seconds, so 2048 hours. A result too large for the range is
  // shown as zero.
  struct Fall {
    double bytes, kbs;
    const char* text;
  } faelle[] = {
      {36000.0 * 1024, 300, "ca. 0 Std. 2 min."},
      {7200.0 * 1024 * 1024, 1, "ca. 2048 Std. 0 min."},
      {1e18, 1e-9, "ca. 0 Std. 0 min."},  // beyond the 32-bit range
      {0, 50, "ca. 0 Std. 0 min."},
  };
  for (const auto& f : faelle) EXPECT_EQ(RestlaufzeitText(f.bytes, f.kbs), f.text) << f.bytes;
}

class ZeitThreadTest : public test::LaufTest {
 protected:
  // Line n connected, with one article running at `kbProSekunde`.
  void laedt(int n, double kbProSekunde) {
    LeitungsStand stand;
    stand.vorhanden = true;
    stand.neuVerbinden = false;
    stand.aktiv = 1;
    stand.geschwindigkeit = kbProSekunde;
    pool.setzeStand(n, stand);
  }

  TTransferListe liste;
  test::FakeLeitungsPool pool;
  Statusleiste leiste;
  Laufzustand lauf;
};

TEST_F(ZeitThreadTest, NoSpeedKeepsThePanelsCheckRunShowsNoRemainingTime) {
  pool.leitungenBereit(2);
  // A marker text: if the tick wrote the panel without a speed, "alt" would be gone.
  leiste.panel(kPanelRestzeit, "alt");
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "alt");
  lauf.Pruefmodus = true;
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "0 Std. 0 min.");
  // The two lines are ready but fetch nothing, so the count in brackets stays 0.
  EXPECT_EQ(leiste.panel(kPanelGeschwindigkeit), "(0 L) ca. 0,0 KB/s");
}

TEST_F(ZeitThreadTest, TheTrayHintShowsTheGaugeSizeSpeedAndRemainingTime) {
  laedt(1, 100);
  laedt(2, 200);
  auto item = zeile("gross", 1);
  // 36000 KB at 100 + 200 KB/s takes 120 seconds, the 2 minutes expected below.
  item->SetGroesse(36000 * 1024);
  liste.Add(item);
  // No DownloadCenter exists in this test to fill the size panel and the gauge, so both are set by
  // hand. Position 1 in a range of 0 to 4 gives the 25 percent.
  leiste.panel(kPanelGroesse, "35 MB");
  leiste.gauge(0, 4, 1);
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.trayHinweis(),
            "Status : 25 Prozent\r\nGesamtgröße : 35 MB\r\nSpeed : (2 L) ca. 300,0 KB/s\r\nRestzeit : ca. 0 Std. 2 min.");
  // A check run changes the remaining time alone; the speed of the two lines still shows.
  lauf.Pruefmodus = true;
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.trayHinweis(),
            "Status : 25 Prozent\r\nGesamtgröße : 35 MB\r\nSpeed : (2 L) ca. 300,0 KB/s\r\nRestzeit : 0 Std. 0 min.");
}

TEST_F(ZeitThreadTest, EveryFigureARunShowsFollowsItsPattern) {
  // Twelve lines at 125 KB/s each, and nothing waiting.
  for (int n = 1; n <= 12; ++n) laedt(n, 125);
  // 2 of 3 is 66.67 percent, which must be rounded up to 67 and not cut off.
  leiste.gauge(0, 3, 2);
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  const std::string hinweis = leiste.trayHinweis();

  // Builds a list with one row of the given size and returns the size panel that a fresh
  // DownloadCenter fills from it.
  auto groessePanel = [](std::int64_t bytes) {
    TTransferListe l;
    auto item = zeile("x", 1);
    item->SetGroesse(bytes);
    l.Add(item);
    test::FakeLeitungsPool p;
    DownloadCenter dc(l, p);
    dc.StatistikAktualisieren();
    return dc.statusleiste().panel(kPanelGroesse);
  };

  std::filesystem::create_directories(download());
  TTransferListe tausend;
  for (int i = 0; i < 1000; ++i) tausend.Add(zeile("z" + std::to_string(i), 1));
  // A status bar of its own keeps the watch from touching the panels that the time calculation
  // filled above.
  Statusleiste wachLeiste;
  FestplattenWache wache(tausend, wachLeiste, lauf,
                         [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1234567ull << 20); });
  wache.FestplattePruefen();

  // A check run over 12345 parts, two of whose heads are missing.
  TTransferListe pruefListe;
  auto pruefZeile = zeile("pruef", 2);
  // Sets the part count apart from the row's articles, so a five-digit total can be shown without
  // checking 12345 articles.
  pruefZeile->SetTeile(12345);
  pruefListe.Add(pruefZeile);
  test::FakeLeitungsPool pruefPool;
  pruefPool.setzeVerhalten([](int, const ArtikelAuftrag&) { return ArtikelErgebnis::KopfFehlt; });
  DownloadCenter pruefung(pruefListe, pruefPool);
  // The hints and the summary are read right after this call, so the check has to be finished when
  // it returns.
  pruefung.PruefungStarten();
  std::vector<std::string> pruefHinweise;
  for (const auto& h : ui->trayHinweise())
    if (h.starts_with("Anzahl")) pruefHinweise.push_back(h);
  // Has to be an ASSERT, because the table below reads element 0.
  ASSERT_EQ(pruefHinweise.size(), 1u);

  // Megabytes are rounded to the nearest: 1234.5 MB shows as 1.235, and one byte less than half a
  // megabyte shows as 0. The long remaining time is 6000000 minutes, which is 100000 hours.
  struct Fall {
    const char* was;
    std::string gezeigt, erwartet;
  } faelle[] = {
      // " 0.0 KB/s": one decimal, no thousands separator.
      {"speed", GeschwindigkeitText(1234.56), "ca. 1234,6 KB/s"},
      {"speed below a tenth", GeschwindigkeitText(0.04), "ca. 0,0 KB/s"},
      {"speed over a million", GeschwindigkeitText(1234567.89), "ca. 1234567,9 KB/s"},
      {"lines and speed panel", leiste.panel(kPanelGeschwindigkeit), "(12 L) ca. 1500,0 KB/s"},
      // Whole hours and minutes as plain numbers.
      {"remaining time", RestlaufzeitText(6e6 * 60 * 1024, 1), "ca. 100000 Std. 0 min."},
      {"remaining time, nothing waiting", leiste.panel(kPanelRestzeit), "ca. 0 Std. 0 min."},
      // "%0.0n MB": whole megabytes with thousands separators.
      {"size panel", groessePanel(1234567ll << 20), "1.234.567 MB"},
      {"size panel, half a megabyte up", groessePanel((1234ll << 20) + (1 << 19)), "1.235 MB"},
      {"size panel, under half a megabyte", groessePanel((1 << 19) - 1), "0 MB"},
      {"free space panel", wachLeiste.panel(kPanelFrei), "Frei : 1.234.567 MB"},
      // Counts as plain numbers.
      {"job count panel", wachLeiste.panel(kPanelAuftraege), "Aufträge : 1000"},
      {"check-run tray hint", pruefHinweise[0], "Anzahl Prüfung Gesamt :Prüfen: 12345 / Fehler: 0 / Gesamt: 12345"},
      {"check-run summary", pruefung.PruefErgebnis(), "Prüfen: 0 / Fehler: 2 / Gesamt: 12345"},
      // The gauge as a whole percent.
      {"gauge in the tray hint", hinweis.substr(0, hinweis.find('\r')), "Status : 67 Prozent"},
  };
  for (const auto& f : faelle) EXPECT_EQ(f.gezeigt, f.erwartet) << f.was;
}

TEST_F(ZeitThreadTest, StoppingJoinsAndResetsThePanels) {
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.starten();
  zeit.beenden();
  EXPECT_TRUE(lauf.ZeitRechnungStop.load());
  // The reset text has a point, two decimals and no "ca.", so it can't be mistaken for a tick's
  // "ca. 0,0 KB/s".
  EXPECT_EQ(leiste.panel(kPanelGeschwindigkeit), "(0 L) 0.00 KB/s");
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "0 Std. 0 min.");
}

class FestplattenTest : public test::LaufTest {
 protected:
  // Makes a watch that sees the same free space for whatever folder it asks about; the shift by 20
  // turns megabytes into bytes.
  FestplattenWache wache(std::uint64_t freiMB) {
    return FestplattenWache(liste, leiste, lauf, [freiMB](const std::filesystem::path&) {
      return std::optional<std::uint64_t>(freiMB << 20);
    });
  }
  TTransferListe liste;
  Statusleiste leiste;
  Laufzustand lauf;
};

TEST_F(FestplattenTest, MissingFolderIsReportedOnceAndClearedWhenItExists) {
  // With 1000 MB free, space is no concern, so the missing folder is the one thing to report.
  auto w = wache(1000);
  w.FestplattePruefen();
  w.FestplattePruefen();
  const std::string warnung = "Achtung !!!! Das Download Verzeichnis existiert nicht !";
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), warnung), 1);
  std::filesystem::create_directories(download());
  w.FestplattePruefen();
  EXPECT_EQ(LetzteMeldung(), "");
  EXPECT_EQ(leiste.panel(kPanelFrei), "Frei : 1.000 MB");
  EXPECT_EQ(leiste.panel(kPanelAuftraege), "Aufträge : 0");
}

TEST_F(FestplattenTest, OneHundredMegabytesStopsAFetchOnlyWhileARowIsFetched) {
  std::filesystem::create_directories(download());
  auto w = wache(100);
  w.FestplattePruefen();
  EXPECT_FALSE(lauf.DownloadGestoppt());
  EXPECT_TRUE(ui->statusTexte().empty());

  // With a current row set, the same 100 MB now has to stop the run.
  lauf.AktuellesItem.store(zeile("x", 1));
  w.FestplattePruefen();
  EXPECT_EQ(lauf.DownloadStatus.load(), kDownloadStopp);
  EXPECT_TRUE(lauf.FestplatteVoll.load());
  EXPECT_EQ(ui->phasen(), std::vector<LaufPhase>{LaufPhase::Stoppt});
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"), 1);

  // The status is put back by hand, but FestplatteVoll is left set: the next watch has to clear
  // it. The row is still current, so 101 MB alone makes the difference.
  lauf.DownloadStatus = kDownloadLaeuft;
  auto genug = wache(101);
  genug.FestplattePruefen();
  EXPECT_FALSE(lauf.DownloadGestoppt());
  EXPECT_FALSE(lauf.FestplatteVoll.load());
}

TEST_F(FestplattenTest, FullCacheDriveKeepsTheFlagWhileTheDownloadDriveHasRoom) {
  std::filesystem::create_directories(download());
  lauf.AktuellesItem.store(zeile("x", 1));
  // The run reads the flag while the watch works; every moment of a tick
  // after the stop must show it set.
  std::vector<bool> gesehen;
  FestplattenWache w(liste, leiste, lauf, [&](const std::filesystem::path& ordner) {
    gesehen.push_back(lauf.FestplatteVoll.load());
    return std::optional<std::uint64_t>((ordner == cache() ? 50ull : 1000ull) << 20);
  });
  w.FestplattePruefen();
  ASSERT_TRUE(lauf.FestplatteVoll.load());
  EXPECT_EQ(lauf.DownloadStatus.load(), kDownloadStopp);
  // Drops what the first tick saw, since the flag was not yet set when that tick began.
  gesehen.clear();
  w.FestplattePruefen();
  // One entry for each folder asked. Clearing the flag for the roomy download drive and setting it
  // again for the cache drive would leave a false here.
  EXPECT_EQ(gesehen, (std::vector<bool>{true, true}));
  EXPECT_TRUE(lauf.FestplatteVoll.load());
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !"), 1);
}

}  // namespace
}  // namespace zelvarin::core
