/*
 * Condenses the worker's shared run state into a plain copy for the view and decides from it which
 * rows an edit must leave alone.
 */
#include "app/transfer/LaufZustand.h"

namespace zelvarin::app {

LaufZustand EngineLaufZustand(const core::Laufzustand& lauf) {
  LaufZustand z;
  // Loaded once, so both status tests below look at the same row even if the run moves on
  // meanwhile.
  z.aktuell = lauf.AktuellesItem.load();
  z.fortschrittAnzeigen = lauf.FortschrittAnzeigen.load();
  z.gestoppt = lauf.DownloadGestoppt();
  z.laeuft = z.aktuell && !z.gestoppt &&
             (z.aktuell->HatStatus(core::kBeginneMitDownload) || z.aktuell->HatStatus(core::kDecodiereDownload));
  return z;
}

bool ZeileGeschuetzt(const core::TTransferListeItem& row, const LaufZustand& lauf) {
  if (row.HatStatus(core::kBeginneMitDownload) || row.HatStatus(core::kDecodiereDownload)) return true;
  // The status test above protects a row even when the run was stopped; this one covers the
  // current row whose status has changed since `lauf` was read.
  return lauf.laeuft && lauf.aktuell.get() == &row;
}

}  // namespace zelvarin::app
