/*
 * Collects file names from a snapshot of the list into one set, so a name shared by several
 * articles or rows appears once.
 */
#include "core/run/CacheBedarf.h"

#include "core/base/Hilfsfunktionen.h"
#include "core/run/Direktausgabe.h"

namespace zelvarin::core {

std::set<std::string> BenoetigteCacheDateien(const TTransferListe& liste) {
  std::set<std::string> namen;
  for (const TransferItemPtr& zeile : liste.Items()) {
    // A name that a finished row shares with an unfinished one still gets in through the latter.
    if (!zeile || zeile->HatStatus(kDownloadErfolgreich)) continue;
    for (const std::string& id : zeile->Articles()) namen.insert(CacheDateiname(id));
    for (std::string& name : Direktausgabe::dateinamen(*zeile)) namen.insert(std::move(name));
  }
  return namen;
}

}  // namespace zelvarin::core
