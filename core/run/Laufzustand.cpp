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
}

}  // namespace zelvarin::core
