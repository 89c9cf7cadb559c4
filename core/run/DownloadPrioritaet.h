#pragma once
// The priority of the download work: every thread of the runs (the run's own
// thread, the dispatcher, the speed thread, the disk watch, the connecting
// and decoding helpers) and of the lines (article workers, stop guard,
// watchdog, connection watch) belongs to this group while it runs. The
// settings' priority choice sets it; the GUI thread is not in it, so the
// window stays as responsive as it was and a later choice stays possible.
#include "platform/prioritaet.h"

namespace zelvarin::core {

platform::PrioritaetsGruppe& downloadPrioritaet();

}  // namespace zelvarin::core
