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
  bool gestoppt = false;             // `DownloadStatus` is a stop reason
};

using LaufZustandQuelle = std::function<LaufZustand()>;

// Reads a run's state (any thread may change it meanwhile); `aktiv`: a
// download or check run has started and not yet ended (its stop included).
LaufZustand EngineLaufZustand(const core::Laufzustand& lauf, bool aktiv);

}  // namespace zelvarin::app
