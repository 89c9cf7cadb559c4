#include "app/transfer/LaufZustand.h"

#include "core/run/Downloadstatus.h"

namespace zelvarin::app {

LaufZustand EngineLaufZustand() {
  LaufZustand z;
  z.aktuell = core::AktuellesItem.load();
  z.fortschrittAnzeigen = core::FortschrittAnzeigen.load();
  z.gestoppt = core::DownloadGestoppt();
  z.laeuft = z.aktuell && !z.gestoppt &&
             (z.aktuell->HatStatus(core::kBeginneMitDownload) || z.aktuell->HatStatus(core::kDecodiereDownload));
  return z;
}

bool ZeileGeschuetzt(const core::TTransferListeItem& row, const LaufZustand& lauf) {
  if (row.HatStatus(core::kBeginneMitDownload) || row.HatStatus(core::kDecodiereDownload)) return true;
  return lauf.laeuft && lauf.aktuell.get() == &row;
}

}  // namespace zelvarin::app
