#include "services/ParRarUmschalten.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;
using Art = core::ParRarSteuerung::Art;

TEST(ParRarUmschalten, PressingWritesTheMissingDefaultsThenStartsAndRaisingStops) {
  test::ScopedHome home;
  test::TempDir dir;
  ::setenv("ZELVARIN_ATTRAPPE_PROTOKOLL", (dir / "protokoll").c_str(), 1);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.DownloadVerzeichnis = "/daten/dl"; });
  core::ParRarSteuerung steuerung(ZELVARIN_PARNRAR_ATTRAPPE, dir / "parnrar.pid");
  const auto datei = dir / "Tools" / "settings.dat";

  fs::create_directories(dir / "Tools");
  EXPECT_EQ(ParRarUmschalten(true, steuerung, datei).art, Art::Gestartet);
  EXPECT_EQ(ParRarWertLesen(datei, "<MonitorDir>"), "/daten/dl");
  EXPECT_TRUE(steuerung.laeuft());
  EXPECT_EQ(core::einstellungen()->ParNRarPause, core::ParRarPause::Laeuft);

  EXPECT_EQ(ParRarUmschalten(false, steuerung, datei).art, Art::Beendet);
  EXPECT_FALSE(steuerung.laeuft());
  core::setzeEinstellungen(core::Einstellungen{});
  core::EinstellungenLaden();
  EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));  // the load's keyring read, before the home goes
  EXPECT_EQ(core::einstellungen()->ParNRarPause, core::ParRarPause::Angehalten) << "stored";

  const auto ohneOrdner = ParRarUmschalten(true, steuerung, dir / "fehlt" / "settings.dat");
  EXPECT_EQ(ohneOrdner.art, Art::Fehler);
  EXPECT_FALSE(steuerung.laeuft()) << "no start without its settings file";
}

}  // namespace
}  // namespace zelvarin::services
