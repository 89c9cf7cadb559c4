#pragma once
// The connection watch: once a minute it samples every line that is
// receiving a reply; when one of them has received nothing more after the
// stall time, the connection counts as lost and all lines are aborted.
#include <functional>

#include "core/run/Laufzustand.h"
#include "lines/LeitungsWaechter.h"

namespace zelvarin::lines {

// Returns when the run's `DownloadPruefStop` is set. `alleAbbrechen` aborts
// every line and returns when no article download of the aborted pass runs
// any more; then the run's `Verbindungsabbruch` is set.
void VerbindungPruefen(const LeitungsTabelle& leitungen, core::Laufzustand& lauf,
                       const std::function<void()>& alleAbbrechen);

}  // namespace zelvarin::lines
