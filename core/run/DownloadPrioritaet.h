#pragma once
// The priority of the download work: every work thread of the engine (the
// run's own thread, which also decodes, the import thread, the dispatcher,
// the speed thread, the disk watch, the connecting and cleaning helpers) and
// of the lines (article workers, stop guard, watchdog, connection watch)
// belongs to this group while it runs; a new one joins first thing. The
// settings' priority choice sets it; the GUI thread is not in it, so the
// window stays as responsive as it was and a later choice stays possible.
#include "platform/prioritaet.h"

namespace zelvarin::core {

platform::PrioritaetsGruppe& downloadPrioritaet();

}  // namespace zelvarin::core
