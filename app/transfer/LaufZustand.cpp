/*
 * Copies a run's state by separate reads, so its fields can stem from slightly different moments.
 */
#include "app/transfer/LaufZustand.h"

namespace zelvarin::app {

LaufZustand EngineLaufZustand(const core::Laufzustand& lauf, bool aktiv) {
  LaufZustand z;
  z.aktuell = lauf.AktuellesItem.load();
  z.fortschrittAnzeigen = lauf.FortschrittAnzeigen.load();
  z.gestoppt = lauf.DownloadGestoppt();
  z.laeuft = aktiv;
  return z;
}

}  // namespace zelvarin::app
