/*
 * Walks a fixed list of log numbers and appends each log to the target until one fails.
 */
#include "app/protocol/LogsSichern.h"

#include "core/base/Logging.h"

namespace zelvarin::app {

const std::array<int, 22> kLogReihenfolge = {core::kHauptLog, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                             11,              12, 13, 14, 15, 16, 17, 18, 19, 20, core::kFehlerLog};

bool alleLogsSichern(const std::filesystem::path& ziel) {
  for (int nummer : kLogReihenfolge)
    if (!core::LogsSpeichern(ziel, nummer)) return false;
  return true;
}

}  // namespace zelvarin::app
