#pragma once
// What the transfer-list view needs to know of the run: the row being
// fetched, checked or decoded, whether a run is active, whether that row
// shows its progress bar, and whether a stop was asked for. Read on the GUI
// thread whenever the view draws or edits; the main window hands in the state
// of its run object (`EngineLaufZustand(dc.laufzustand(), aktiv)`), tests a
// fixed one; without a source no run is known.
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

// Reads a run's state (any thread may change it meanwhile); `aktiv`: a
// download or check run has started and not yet ended (its stop included).
LaufZustand EngineLaufZustand(const core::Laufzustand& lauf, bool aktiv);

// True when `row` belongs to the worker of an active run and must not be
// removed or changed by an edit: a run is active, and the row's status is
// "Beginne mit Download" or "Decodiere Download", or it is the run's current
// row. Without an active run no row is protected, whatever its status (a job
// file may hold such a status from a run that ended by a crash).
bool ZeileGeschuetzt(const core::TTransferListeItem& row, const LaufZustand& lauf);

}  // namespace zelvarin::app
