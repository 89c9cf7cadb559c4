/*
 * Turns the client's reply events into a line's timing, byte count and speed. A reply runs through
 * nachrichtBeginn, nachrichtZeile for its data lines and nachrichtEnde; anfrageFertig has to come
 * after them, because a body's speed is divided by the duration that nachrichtEnde stored.
 */
#include "lines/LeitungsZustand.h"

#include <cmath>

namespace zelvarin::lines {

void nachrichtBeginn(LeitungsZustand& z) {
  z.artikelBytes = 0.0;
  z.startzeit = std::chrono::steady_clock::now();
  z.zeilen = 0;
}

void nachrichtZeile(LeitungsZustand& z, std::size_t bytes) {
  z.zeilen.fetch_add(1);
  // The line end the client stripped counts as received too.
  z.bytesEmpfangen.fetch_add(bytes + 2);
}

void nachrichtEnde(LeitungsZustand& z) {
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - z.startzeit;
  z.dauer = std::isfinite(d.count()) ? d.count() : 0.0;
  z.zeilen = 0;
}

void anfrageFertig(LeitungsZustand& z, Anfrage art, std::optional<std::uint64_t> cacheGroesse) {
  switch (art) {
    case Anfrage::Verbinden:
    case Anfrage::Anmelden:
    case Anfrage::Beenden:
    case Anfrage::Kopf:
      z.anfrageLaeuft = false;
      break;
    case Anfrage::Koerper: {
      if (cacheGroesse) z.artikelBytes = static_cast<double>(*cacheGroesse);
      const double dauer = z.dauer.load();
      // A body of 1048576 bytes in 2 s gives 1048576 / 1024 / 2 = 512 KB/s. A zero duration skips
      // the division and keeps the previous speed.
      if (dauer > 0) {
        const double kbs = z.artikelBytes.load() / 1024.0 / dauer;
        z.geschwindigkeit = std::isfinite(kbs) ? kbs : 0.0;
      }
      z.anfrageLaeuft = false;
      break;
    }
    case Anfrage::Abbruch:
      // An aborted request does not complete the request that was running.
      break;
  }
}

}  // namespace zelvarin::lines
