#include "core/run/DownloadPrioritaet.h"

namespace zelvarin::core {

platform::PrioritaetsGruppe& downloadPrioritaet() {
  static platform::PrioritaetsGruppe gruppe;
  return gruppe;
}

}  // namespace zelvarin::core
