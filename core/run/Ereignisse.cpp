#include "core/run/Ereignisse.h"

#include "core/base/Logging.h"

namespace zelvarin::core {

void setzeEreignisse(std::shared_ptr<Ereignisse> ziel) {
  setzeLogZiel(ziel ? std::move(ziel) : std::make_shared<Ereignisse>());
}

std::shared_ptr<Ereignisse> ereignisse() {
  // The logging unit holds the one installed object; before the program has
  // installed its own, that is the base that shows nothing.
  if (auto ziel = std::dynamic_pointer_cast<Ereignisse>(logZiel())) return ziel;
  static const auto keiner = std::make_shared<Ereignisse>();
  return keiner;
}

}  // namespace zelvarin::core
