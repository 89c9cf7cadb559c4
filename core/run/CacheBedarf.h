#pragma once
// What the cache still holds for the rows of a job: called at the close,
// when the cache is cleared, so that a saved job goes on where it stopped.
#include <set>
#include <string>

#include "core/queue/TransferListe.h"

namespace zelvarin::core {

// The names, within the cache folder, of the files that the rows of `liste`
// still need: the cache file of every article and the working files of every
// row that has not been decoded ("Download erfolgreich" rows need nothing).
// Any thread while no run changes the list.
std::set<std::string> BenoetigteCacheDateien(const TTransferListe& liste);

}  // namespace zelvarin::core
