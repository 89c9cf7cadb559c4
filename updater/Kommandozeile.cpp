/*
 * Derives the mode from the argument count alone, except that a single argument must also match
 * one of two words.
 */
#include "updater/Kommandozeile.h"

namespace zelvarin::updater {

int UpdaterModusAus(const std::vector<std::string>& argumente) {
  switch (argumente.size()) {
    case 0: return 0;
    case 4: return 1;
    case 6: return 6;
    case 1:
      if (argumente[0] == "ParundRar") return 4;
      if (argumente[0] == "TinyZelv") return 5;
      return kModusRefused;
    default: return kModusRefused;
  }
}

}  // namespace zelvarin::updater
