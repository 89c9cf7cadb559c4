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

bool ZeileGeschuetzt(const core::TTransferListeItem& row, const LaufZustand& lauf) {
  if (!lauf.laeuft) return false;
  return row.HatStatus(core::kBeginneMitDownload) || row.HatStatus(core::kDecodiereDownload) ||
         lauf.aktuell.get() == &row;
}

}  // namespace zelvarin::app
