#include "services/ParRarUmschalten.h"

#include "core/base/Einstellungen.h"

namespace zelvarin::services {

core::ParRarSteuerung::Ergebnis ParRarUmschalten(bool gedrueckt, core::ParRarSteuerung& steuerung,
                                                 const std::filesystem::path& einstellungsDatei) {
  core::aendereEinstellungen([gedrueckt](core::Einstellungen& e) {
    e.ParNRarPause = gedrueckt ? core::ParRarPause::Laeuft : core::ParRarPause::Angehalten;
  });
  std::error_code ec;
  if (!std::filesystem::exists(einstellungsDatei, ec)) {
    const auto geschrieben = ParRarStandardEinstellungen(core::einstellungen()->DownloadVerzeichnis, einstellungsDatei);
    if (!geschrieben.ok) return {core::ParRarSteuerung::Art::Fehler, geschrieben.fehler};
  }
  const auto ergebnis = steuerung.ParRarStarten();
  core::EinstellungenSpeichern();
  return ergebnis;
}

}  // namespace zelvarin::services
