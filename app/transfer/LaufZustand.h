#pragma once
// What the transfer-list view needs to know of the run: the row being
// fetched, checked or decoded, whether a run is active, whether that row
// shows its progress bar, and whether a stop was asked for. Read on the GUI
// thread whenever the view draws or edits; the main window hands in the state
// of its run object (`EngineLaufZustand(dc.laufzustand())`), tests a fixed
// one; without a source no run is known.
#include <functional>

#include "core/queue/TransferListeItem.h"
#include "core/run/Laufzustand.h"

namespace zelvarin::app {

struct LaufZustand {
  core::TransferItemPtr aktuell;     // `AktuellesItem`, none between runs
  bool laeuft = false;               // a download or check run is active
  bool fortschrittAnzeigen = false;  // `FortschrittAnzeigen`
  bool gestoppt = false;             // `DownloadStatus` is 1, 3 or 4
};

using LaufZustandQuelle = std::function<LaufZustand()>;

// Reads a run's state (any thread may change it meanwhile): a run counts as
// active while the current row is being fetched, checked or decoded.
LaufZustand EngineLaufZustand(const core::Laufzustand& lauf);

// True when `row` belongs to the worker of a run and must not be removed or
// changed by an edit: its status is "Beginne mit Download" or "Decodiere
// Download", or it is the current row of an active run.
bool ZeileGeschuetzt(const core::TTransferListeItem& row, const LaufZustand& lauf);

}  // namespace zelvarin::app
