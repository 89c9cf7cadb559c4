#include "core/run/ZeitThread.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/queue/TransferListe.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {

ZeitThread::ZeitThread(const LeitungsPool& pool, const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf)
    : pool_(pool), liste_(liste), leiste_(leiste), lauf_(lauf) {}

ZeitThread::~ZeitThread() { beenden(); }

void ZeitThread::starten() {
  if (thread_.joinable()) return;
  lauf_.ZeitRechnungStop = false;
  thread_ = std::thread([this] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
    laufen();
  });
}

void ZeitThread::beenden() {
  if (!thread_.joinable()) return;
  lauf_.ZeitRechnungStop = true;
  thread_.join();
}

void ZeitThread::laufen() {
  try {
    const auto takt = zeitvorgaben().geschwindigkeitTakt;
    while (!lauf_.ZeitRechnungStop.load()) {
      if (warteBis([this] { return lauf_.ZeitRechnungStop.load(); }, takt)) break;
      ZeitBerechnen();
    }
  } catch (const std::exception& e) {
    // A panel or a line that fails ends the reckoning, never the program.
    FehlerLogZeile("Die Zeitberechnung wurde beendet: " + std::string(e.what()));
    lauf_.ZeitRechnungStop = true;
  }
  leiste_.tempo(std::nullopt, std::nullopt);
}

void ZeitThread::ZeitBerechnen() {
  Tempo tempo;
  double kbProSekunde = 0;
  for (int n = 1; n <= kMaxLeitungen; ++n) {
    const LeitungsStand s = pool_.stand(n);
    kbProSekunde += s.geschwindigkeit;
    tempo.leitungen += std::max(0, s.aktiv);
  }
  const bool pruefung = lauf_.Pruefmodus.load();
  if (!pruefung && kbProSekunde <= 0) return;  // the panels keep their figures
  tempo.bytesProSekunde = kbProSekunde * 1024.0;
  std::optional<double> restBytes;
  if (!pruefung) restBytes = static_cast<double>(liste_.GesamtDownloadGroesse());
  leiste_.tempo(tempo, restBytes);
  leiste_.trayHinweisLauf();
}

}  // namespace zelvarin::core
