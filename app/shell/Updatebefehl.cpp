#include "app/shell/Updatebefehl.h"

#include <thread>

#include "app/shell/UpdateLauf.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "services/UpdateKonto.h"

namespace zelvarin::app {

Updatebefehl::Updatebefehl(Programmzustand& zustand, const TfrmMain::Rueckfragen& fragen)
    : zustand_(zustand), fragen_(fragen) {}

bool Updatebefehl::ausfuehren(const std::function<void()>& splashVerbergen, std::string* text) {
  // A second check from the menu while one runs (its questions keep the
  // event loop going) would only ask everything twice.
  if (laeuft_) return false;
  laeuft_ = true;
  zustand_.UpdaterGestartet = 0;

  services::OnlineUpdateUmgebung u;
  u.konto = services::UpdateKontoLesen();
  u.updaterPfad = zustand_.UpdaterPfad;
  u.versionProgramm = zustand_.VersionProgramm;
  // Runs on the check's worker: the settings (and the keyring) are read
  // off the GUI thread.
  u.versionenLaden = [] {
    core::EinstellungenLaden();
    const auto e = core::einstellungen();
    return services::InstallierteVersionen{e->VersionUpdater, e->VersionHilfe, e->VersionSkins};
  };
  u.updaterVersionSpeichern = [](const std::string& version) {
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.VersionUpdater = version; });
    core::EinstellungenSpeichern();
  };
  u.warten = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };

  UpdateOberflaeche o;
  o.status = [](const std::string& t) { core::StatusMelden(t); };
  o.splashVerbergen = splashVerbergen;
  o.starten = fragen_.starten;
  o.dialog = [this](core::Dialog d) {
    if (d.titel.empty()) d.titel = "Zelvarin";
    return fragen_.dialog(d);
  };
  const auto ergebnis = OnlineUpdateAusfuehren(u, o);
  laeuft_ = false;
  if (ergebnis.updaterGestartet) zustand_.UpdaterGestartet = 1;
  if (text) *text = ergebnis.text;
  return ergebnis.updaterGestartet;
}

}  // namespace zelvarin::app
