#include "core/run/Laufzustand.h"

namespace zelvarin::core {

void Laufzustand::stoppen(DownloadZustand wert) {
  DownloadZustand laeuft = kDownloadLaeuft;
  DownloadStatus.compare_exchange_strong(laeuft, wert);
}

void Laufzustand::zuruecksetzen() {
  DownloadStatus = kDownloadLaeuft;
  for (auto* flag : {&LeitungenPause, &LeitungenPauseBestaetigt, &DispatcherFertig, &AuftragNeuStarten,
                     &DispatcherStop, &Verbindungsabbruch, &StartLeitungenStop, &DownloadPruefStop,
                     &ZeitRechnungStop, &Pruefmodus, &HerunterfahrenNachDownload, &FortschrittAnzeigen,
                     &FestplatteVoll, &SchreibenFehlgeschlagen})
    *flag = false;
  AktuellesItem.reset();
  einstellungenSetzen(nullptr);
}

void Laufzustand::einstellungenSetzen(std::shared_ptr<const Einstellungen> e) {
  Port_ = 0;
  std::lock_guard lock(einstellungenMutex_);
  einstellungen_ = std::move(e);
}

int Laufzustand::port() const {
  std::lock_guard lock(einstellungenMutex_);
  // Outside a run the rotation moves the settings' port itself.
  if (!einstellungen_) return core::einstellungen()->Port;
  const int p = Port_.load();
  return p > 0 ? p : einstellungen_->Port;
}

std::shared_ptr<const Einstellungen> Laufzustand::einstellungen() const {
  {
    std::lock_guard lock(einstellungenMutex_);
    if (einstellungen_) return einstellungen_;
  }
  return core::einstellungen();
}

}  // namespace zelvarin::core
