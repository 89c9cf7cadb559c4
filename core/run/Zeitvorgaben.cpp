/*
 * Keeps one process-wide set of time settings behind a mutex. Readers get a copy, so a change
 * reaches only those who ask again; the speed thread, for one, reads its period once per start.
 */
#include "core/run/Zeitvorgaben.h"

#include <algorithm>
#include <mutex>

namespace zelvarin::core {
namespace {

std::mutex& sperre() {
  static std::mutex m;
  return m;
}
Zeitvorgaben& aktuell() {
  static Zeitvorgaben z;
  return z;
}

Millis mal(Millis d, double faktor) {
  // Fractions are cut off, but at least 1 ms remains: 250 ms times 0.001 gives 1, not 0.
  return Millis(std::max<long long>(1, static_cast<long long>(static_cast<double>(d.count()) * faktor)));
}

}  // namespace

Zeitvorgaben zeitvorgaben() {
  std::lock_guard lock(sperre());
  return aktuell();
}

void setzeZeitvorgaben(const Zeitvorgaben& z) {
  std::lock_guard lock(sperre());
  aktuell() = z;
}

Zeitvorgaben skaliert(Zeitvorgaben z, double faktor) {
  // Works on the by-value copy, leaving the settings in force untouched. A duration missing from
  // this list keeps its length.
  for (Millis* d : {&z.laufTakt, &z.pauseTakt, &z.startVerzoegerung, &z.dispatcherTakt, &z.stopTakt,
                    &z.geschwindigkeitTakt, &z.festplattenTakt, &z.verbindungsAufbau, &z.antwortFrist, &z.abmeldeFrist,
                    &z.wachdogTakt, &z.wachdogDurchgang, &z.wachdogWarten, &z.zuVieleVerbindungen,
                    &z.rueckzugSchritt, &z.wiederholPause, &z.wiederholPauseHoechstens, &z.verbindungswacheTakt, &z.stillstand, &z.haengerPause})
    *d = mal(*d, faktor);
  return z;
}

}  // namespace zelvarin::core
