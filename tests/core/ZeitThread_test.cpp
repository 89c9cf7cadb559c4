#include "core/ZeitThread.h"

#include <gtest/gtest.h>

#include "core/Logging.h"
#include "core/TransferListe.h"
#include "support/FakeLeitungsPool.h"
#include "support/LaufFixture.h"

namespace zelvarin::core {
namespace {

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

class ZeitThreadTest : public test::LaufTest {
 protected:
  TTransferListe liste;
  test::FakeLeitungsPool pool;
  Statusleiste leiste;
};

TEST_F(ZeitThreadTest, NoSpeedKeepsThePanelsCheckRunShowsNoRemainingTime) {
  pool.leitungenBereit(2);
  leiste.panel(kPanelRestzeit, "alt");
  ZeitThread zeit(pool, liste, leiste);
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "alt");
  Pruefmodus = true;
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "0 Std. 0 min.");
  EXPECT_EQ(leiste.panel(kPanelGeschwindigkeit), "(0 L) ca. 0,0 KB/s");
}

TEST_F(ZeitThreadTest, StoppingJoinsAndResetsThePanels) {
  ZeitThread zeit(pool, liste, leiste);
  zeit.starten();
  zeit.beenden();
  EXPECT_TRUE(ZeitRechnungStop.load());
  EXPECT_EQ(leiste.panel(kPanelGeschwindigkeit), "(0 L) 0.00 KB/s");
  EXPECT_EQ(leiste.panel(kPanelRestzeit), "0 Std. 0 min.");
}

class FestplattenTest : public test::LaufTest {
 protected:
  FestplattenWache wache(std::uint64_t freiMB) {
    FestplattenWache::Umgebung u;
    u.freierPlatz = [freiMB](const std::filesystem::path&) { return std::optional<std::uint64_t>(freiMB << 20); };
    return FestplattenWache(liste, leiste, u);
  }
  TTransferListe liste;
  Statusleiste leiste;
};

TEST_F(FestplattenTest, MissingFolderIsReportedOnceAndClearedWhenItExists) {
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
  EXPECT_FALSE(DownloadGestoppt());
  EXPECT_TRUE(ui->statusTexte().empty());

  AktuellesItem.store(zeile("x", 1));
  w.FestplattePruefen();
  EXPECT_EQ(DownloadStatus.load(), kDownloadStopp);
  EXPECT_TRUE(FestplatteVoll.load());
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"), 1);

  DownloadStatus = kDownloadLaeuft;
  auto genug = wache(101);
  genug.FestplattePruefen();
  EXPECT_FALSE(DownloadGestoppt());
  EXPECT_FALSE(FestplatteVoll.load());
}

TEST_F(FestplattenTest, FullCacheDriveKeepsTheFlagWhileTheDownloadDriveHasRoom) {
  std::filesystem::create_directories(download());
  AktuellesItem.store(zeile("x", 1));
  // The run reads the flag while the watch works; every moment of a tick
  // after the stop must show it set.
  std::vector<bool> gesehen;
  FestplattenWache::Umgebung u;
  u.freierPlatz = [&](const std::filesystem::path& ordner) {
    gesehen.push_back(FestplatteVoll.load());
    return std::optional<std::uint64_t>((ordner == cache() ? 50ull : 1000ull) << 20);
  };
  FestplattenWache w(liste, leiste, u);
  w.FestplattePruefen();
  ASSERT_TRUE(FestplatteVoll.load());
  EXPECT_EQ(DownloadStatus.load(), kDownloadStopp);
  gesehen.clear();
  w.FestplattePruefen();
  EXPECT_EQ(gesehen, (std::vector<bool>{true, true}));
  EXPECT_TRUE(FestplatteVoll.load());
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !"), 1);
}

}  // namespace
}  // namespace zelvarin::core
