#pragma once
// The connection watch: once a minute it samples every line that is
// receiving a reply; when one of them has received nothing more after the
// stall time, the connection counts as lost and all lines are aborted.
#include <functional>

#include "lines/LeitungsWaechter.h"

namespace zelvarin::lines {

// Returns when `DownloadPruefStop` is set. `alleAbbrechen` aborts every line
// and returns when no article download of the aborted pass runs any more.
void VerbindungPruefen(const LeitungsTabelle& leitungen, const std::function<void()>& alleAbbrechen);

}  // namespace zelvarin::lines
