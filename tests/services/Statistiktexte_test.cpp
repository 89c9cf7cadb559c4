#include "services/Statistiktexte.h"

#include <gtest/gtest.h>

#include "core/queue/TransferListe.h"
#include "core/run/DownloadCenter.h"
#include "core/run/FestplattenWache.h"
#include "core/run/ZeitThread.h"
#include "support/FakeLeitungsPool.h"
#include "support/LaufFixture.h"

namespace zelvarin::services {
namespace {

using core::Statistik;
using core::Tempo;
using core::TrayHinweis;

TEST(ZeitTexte, SpeedAndRemainingTime) {
  EXPECT_EQ(GeschwindigkeitText(300), "ca. 300,0 KB/s");
  EXPECT_EQ(GeschwindigkeitText(12.34), "ca. 12,3 KB/s");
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

TEST(Statistiktexte, WithoutARunningReckoningTheSpeedAndTimePanelsShowTheirRestingTexts) {
  Statistik ruhe;
  EXPECT_EQ(PanelText(ruhe, kPanelGeschwindigkeit), "(0 L) 0.00 KB/s");
  EXPECT_EQ(PanelText(ruhe, kPanelRestzeit), "0 Std. 0 min.");
  EXPECT_EQ(PanelText(ruhe, kPanelGroesse), "0 MB");
  // A check run reckons its speed but no remaining time.
  Statistik pruefung;
  pruefung.tempo = Tempo{};
  EXPECT_EQ(PanelText(pruefung, kPanelRestzeit), "0 Std. 0 min.");
  EXPECT_EQ(PanelText(pruefung, kPanelGeschwindigkeit), "(0 L) ca. 0,0 KB/s");
  EXPECT_EQ(TrayText(TrayHinweis{}), "Zelvarin");
  Statistik frei;
  EXPECT_EQ(PanelText(frei, kPanelFrei), "Frei : -1 MB");  // unreadable drive
  frei.freiBytes = 1000ull << 20;
  EXPECT_EQ(PanelText(frei, kPanelFrei), "Frei : 1.000 MB");
  EXPECT_EQ(PanelText(frei, kPanelAuftraege), "Aufträge : 0");
}

TEST(Statistiktexte, AChangeGivesTheTextsOfExactlyThePanelsItTouched) {
  Statistik s;
  s.zeilen = 7;
  s.freiBytes = 5ull << 20;
  using P = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(PanelTexte(s, Statistik::Zeilen | Statistik::Frei), (P{{kPanelAuftraege, "Aufträge : 7"}, {kPanelFrei, "Frei : 5 MB"}}));
  EXPECT_EQ(PanelTexte(s, Statistik::Geschwindigkeit | Statistik::Restzeit),
            (P{{kPanelGeschwindigkeit, "(0 L) 0.00 KB/s"}, {kPanelRestzeit, "0 Std. 0 min."}}));
  EXPECT_TRUE(PanelTexte(s, Statistik::Gauge).empty());
}

class StatistikLaufTest : public test::LaufTest {
 protected:
  // Line n connected, with one article running at `kbProSekunde`.
  void laedt(int n, double kbProSekunde) {
    core::LeitungsStand stand;
    stand.vorhanden = true;
    stand.neuVerbinden = false;
    stand.aktiv = 1;
    stand.geschwindigkeit = kbProSekunde;
    pool.setzeStand(n, stand);
  }

  core::TTransferListe liste;
  test::FakeLeitungsPool pool;
  core::Statusleiste leiste;
  core::Laufzustand lauf;
};

TEST_F(StatistikLaufTest, TheTrayHintShowsTheGaugeSizeSpeedAndRemainingTime) {
  laedt(1, 100);
  laedt(2, 200);
  auto item = zeile("gross", 1);
  item->SetGroesse(36000 * 1024);
  liste.Add(item);
  leiste.groesse(35 << 20);
  leiste.gauge(4, 1);
  core::ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  EXPECT_EQ(TrayText(leiste.trayHinweis()),
            "Status : 25 Prozent\r\nGesamtgröße : 35 MB\r\nSpeed : (2 L) ca. 300,0 KB/s\r\nRestzeit : ca. 0 Std. 2 min.");
  lauf.Pruefmodus = true;
  zeit.ZeitBerechnen();
  EXPECT_EQ(TrayText(leiste.trayHinweis()),
            "Status : 25 Prozent\r\nGesamtgröße : 35 MB\r\nSpeed : (2 L) ca. 300,0 KB/s\r\nRestzeit : 0 Std. 0 min.");
}

TEST_F(StatistikLaufTest, EveryFigureARunShowsFollowsItsPattern) {
  // Twelve lines at 125 KB/s each, and nothing waiting.
  for (int n = 1; n <= 12; ++n) laedt(n, 125);
  leiste.gauge(3, 2);
  core::ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  const std::string hinweis = TrayText(leiste.trayHinweis());

  auto groessePanel = [](std::int64_t bytes) {
    core::TTransferListe l;
    auto item = zeile("x", 1);
    item->SetGroesse(bytes);
    l.Add(item);
    test::FakeLeitungsPool p;
    core::DownloadCenter dc(l, p);
    dc.StatistikAktualisieren();
    return PanelText(dc.statusleiste().stand(), kPanelGroesse);
  };

  std::filesystem::create_directories(download());
  core::TTransferListe tausend;
  for (int i = 0; i < 1000; ++i) tausend.Add(zeile("z" + std::to_string(i), 1));
  core::Statusleiste wachLeiste;
  core::FestplattenWache wache(tausend, wachLeiste, lauf, [](const std::filesystem::path&) {
    return std::optional<std::uint64_t>(1234567ull << 20);
  });
  wache.FestplattePruefen();

  // A check run over 12345 parts, two of whose heads are missing.
  core::TTransferListe pruefListe;
  auto pruefZeile = zeile("pruef", 2);
  pruefZeile->SetTeile(12345);
  pruefListe.Add(pruefZeile);
  test::FakeLeitungsPool pruefPool;
  pruefPool.setzeVerhalten([](int, const core::ArtikelAuftrag&) { return core::ArtikelErgebnis::KopfFehlt; });
  core::DownloadCenter pruefung(pruefListe, pruefPool);
  pruefung.PruefungStarten();
  std::vector<std::string> pruefHinweise;
  for (const auto& h : ui->trayHinweise())
    if (h.starts_with("Anzahl")) pruefHinweise.push_back(h);
  ASSERT_EQ(pruefHinweise.size(), 1u);

  struct Fall {
    const char* was;
    std::string gezeigt, erwartet;
  } faelle[] = {
      // " 0.0 KB/s": one decimal, no thousands separator.
      {"speed", GeschwindigkeitText(1234.56), "ca. 1234,6 KB/s"},
      {"speed below a tenth", GeschwindigkeitText(0.04), "ca. 0,0 KB/s"},
      {"speed over a million", GeschwindigkeitText(1234567.89), "ca. 1234567,9 KB/s"},
      {"lines and speed panel", PanelText(leiste.stand(), kPanelGeschwindigkeit), "(12 L) ca. 1500,0 KB/s"},
      // Whole hours and minutes as plain numbers.
      {"remaining time", RestlaufzeitText(6e6 * 60 * 1024, 1), "ca. 100000 Std. 0 min."},
      {"remaining time, nothing waiting", PanelText(leiste.stand(), kPanelRestzeit), "ca. 0 Std. 0 min."},
      // "%0.0n MB": whole megabytes with thousands separators.
      {"size panel", groessePanel(1234567ll << 20), "1.234.567 MB"},
      {"size panel, half a megabyte up", groessePanel((1234ll << 20) + (1 << 19)), "1.235 MB"},
      {"size panel, under half a megabyte", groessePanel((1 << 19) - 1), "0 MB"},
      {"free space panel", PanelText(wachLeiste.stand(), kPanelFrei), "Frei : 1.234.567 MB"},
      // Counts as plain numbers.
      {"job count panel", PanelText(wachLeiste.stand(), kPanelAuftraege), "Aufträge : 1000"},
      {"check-run tray hint", pruefHinweise[0], "Anzahl Prüfung Gesamt :Prüfen: 12345 / Fehler: 0 / Gesamt: 12345"},
      {"check-run summary", pruefung.PruefErgebnis(), "Prüfen: 0 / Fehler: 2 / Gesamt: 12345"},
      // The gauge as a whole percent.
      {"gauge in the tray hint", hinweis.substr(0, hinweis.find('\r')), "Status : 67 Prozent"},
  };
  for (const auto& f : faelle) EXPECT_EQ(f.gezeigt, f.erwartet) << f.was;
}

}  // namespace
}  // namespace zelvarin::services
