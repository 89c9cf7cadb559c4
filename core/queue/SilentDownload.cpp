/*
 * Scans a watch folder, hands each file to the loader its extension selects, and archives it
 * whether or not the load worked. A tick scans first, so a row imported in that scan can already
 * count as waiting when the same tick decides about a start. The start itself is left to the
 * caller, who gets true. File-system calls in the scan report through error codes.
 */
#include "core/queue/SilentDownload.h"

#include <algorithm>
#include <vector>

#include "core/base/Logging.h"
#include "core/queue/Auftragsdatei.h"
#include "core/queue/NzbImport.h"

namespace zelvarin::core {

namespace fs = std::filesystem;

namespace {

enum class Art { Andere, Nzb, Zvr };

Art artVon(const fs::path& datei) {
  // Only the last extension counts: "a.nzb.txt" is Andere, and so is a file named just ".nzb",
  // which has no extension for std::filesystem.
  const std::string endung = platform::asciiUpper(datei.extension().string());
  if (endung == ".NZB") return Art::Nzb;
  if (endung == ".ZVR") return Art::Zvr;
  return Art::Andere;
}

// Copies the file into "erledigt" (replacing one of that name) and removes it
// from the watch folder once the copy is there.
bool archivieren(const fs::path& datei, const fs::path& erledigt) {
  std::error_code ec;
  fs::create_directories(erledigt, ec);
  // This call overwrites the error code of the folder creation, so a folder that could not be made
  // shows up as a failed copy.
  fs::copy_file(datei, erledigt / datei.filename(), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    HauptLogZeile("Die Datei " + datei.string() + " kann nicht nach " + erledigt.string() +
                  " kopiert werden: " + ec.message());
    return false;
  }
  fs::remove(datei, ec);  // a file that cannot be removed is archived anyway
  return true;
}

}  // namespace

SilentErgebnis SilentDownloadPruefen(TTransferListe& liste, const fs::path& ordner) {
  SilentErgebnis r;
  if (ordner.empty()) return r;
  // The paths are gathered before any file is handled, because archiving removes files from the
  // folder and an iterator does not promise what it sees after that.
  std::vector<fs::path> dateien;
  std::error_code ec;
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    std::error_code typ;
    // An entry whose type cannot be read counts as no directory and is kept.
    if (!it->is_directory(typ) && artVon(it->path()) != Art::Andere) dateien.push_back(it->path());
  }
  std::sort(dateien.begin(), dateien.end());

  const fs::path erledigt = ordner / kErledigtOrdner;
  for (const auto& datei : dateien) {
    const bool gelesen = artVon(datei) == Art::Nzb ? NZBLaden(liste, datei).gelesen
                                                   : DownloadauftragLaden(liste, datei).ok();
    if (!gelesen)
      HauptLogZeile("Die Datei " + datei.string() +
                    " konnte nicht übernommen werden und wird nach \"" + kErledigtOrdner +
                    "\" verschoben");
    // A file that could not be copied counts in neither total.
    if (!archivieren(datei, erledigt)) continue;
    ++(gelesen ? r.importiert : r.fehlgeschlagen);
  }
  return r;
}

bool ImZeitfenster(platform::Uhrzeit von, platform::Uhrzeit bis, platform::Uhrzeit jetzt) {
  const int t = jetzt.sekundenSeitMitternacht();
  // From 08:00 to 10:00 the bounds are 28800 and 36000, so 36000 is still inside and 36001 is not.
  return von.sekundenSeitMitternacht() <= t && t <= bis.sekundenSeitMitternacht();
}

bool SilentDownloadTick(TTransferListe& liste, const fs::path& ordner, platform::Uhrzeit von,
                        platform::Uhrzeit bis, platform::Uhrzeit jetzt, bool laufAktiv) {
  SilentDownloadPruefen(liste, ordner);
  if (!ImZeitfenster(von, bis, jetzt) || laufAktiv || !liste.PruefenObWartenderDownloadAuftrag())
    return false;
  StatusMelden("Der Download wird gestartet !");
  StatusMelden("");
  return true;
}

}  // namespace zelvarin::core
