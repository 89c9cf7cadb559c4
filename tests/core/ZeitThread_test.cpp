/*
 * Drives the periodic panel update and the free-space check by hand, one call at a time, and reads
 * the results from shared state. Both fixtures own a transfer list, a status panel and a run
 * state, and hand them to the object under test. Assertions then read the panel's stand, the run
 * flags and the texts the fake UI collected. Free space comes from an injected function, so the
 * disk cases don't depend on the real drive.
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
  // Values unlike the defaults, so a kept panel can be told from a reset one.
  const Tempo alt{3, 4096};
  leiste.tempo(alt, 1e6);
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.ZeitBerechnen();
  EXPECT_EQ(leiste.stand().tempo, alt);
  EXPECT_EQ(leiste.stand().restBytes, 1e6);
  // The same call now clears the remaining bytes to nullopt, while the speed becomes a default
  // Tempo, not nullopt as after beenden().
  lauf.Pruefmodus = true;
  zeit.ZeitBerechnen();
  // "0 Std. 0 min." and "(0 L) ca. 0,0 KB/s" (services/Statistiktexte).
  EXPECT_EQ(leiste.stand().restBytes, std::nullopt);
  EXPECT_EQ(leiste.stand().tempo, Tempo{});
}

TEST_F(ZeitThreadTest, StoppingJoinsAndResetsThePanels) {
  ZeitThread zeit(pool, liste, leiste, lauf);
  zeit.starten();
  zeit.beenden();
  EXPECT_TRUE(lauf.ZeitRechnungStop.load());
  // "(0 L) 0.00 KB/s" and "0 Std. 0 min." (services/Statistiktexte).
  EXPECT_EQ(leiste.stand().tempo, std::nullopt);
  EXPECT_EQ(leiste.stand().restBytes, std::nullopt);
}

class FestplattenTest : public test::LaufTest {
 protected:
  // The lambda copies freiMB, so it stays valid after this function returns. It ignores the path,
  // so every folder reports the same space; the shift turns MB into bytes, e.g. 100 << 20 =
  // 104857600.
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
  auto w = wache(1000);
  w.FestplattePruefen();
  // The second tick finds the folder still missing and must not repeat the warning.
  w.FestplattePruefen();
  const std::string warnung = "Achtung !!!! Das Download Verzeichnis existiert nicht !";
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), warnung), 1);
  std::filesystem::create_directories(download());
  w.FestplattePruefen();
  EXPECT_EQ(LetzteMeldung(), "");
  // "Frei : 1.000 MB" and "Aufträge : 0" (services/Statistiktexte).
  EXPECT_EQ(leiste.stand().freiBytes, 1000ull << 20);
  EXPECT_EQ(leiste.stand().zeilen, 0);
}

TEST_F(FestplattenTest, OneHundredMegabytesStopsAFetchOnlyWhileARowIsFetched) {
  std::filesystem::create_directories(download());
  auto w = wache(100);
  w.FestplattePruefen();
  EXPECT_FALSE(lauf.DownloadGestoppt());
  EXPECT_TRUE(ui->statusTexte().empty());

  // With a current row set, the same 100 MB reading now stops the run.
  lauf.AktuellesItem.store(zeile("x", 1));
  w.FestplattePruefen();
  EXPECT_EQ(lauf.DownloadStatus.load(), kDownloadStopp);
  EXPECT_TRUE(lauf.FestplatteVoll.load());
  EXPECT_EQ(ui->phasen(), std::vector<LaufPhase>{LaufPhase::Stoppt});
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"), 1);

  // Only the status is put back by hand; FestplatteVoll is still set, so its clearing below is the
  // work of the 101 MB tick.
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
  // Drops the readings of the first tick, which began before the flag was set.
  gesehen.clear();
  w.FestplattePruefen();
  // One tick asks for space twice, and both readings must see the flag set. Clearing it for the
  // roomy download drive and setting it again for the cache would put a false in here.
  EXPECT_EQ(gesehen, (std::vector<bool>{true, true}));
  EXPECT_TRUE(lauf.FestplatteVoll.load());
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !"), 1);
}

}  // namespace
}  // namespace zelvarin::core
