#pragma once
// The watch folder of the silent download: NZB and job files found there are
// imported and archived into its subfolder "erledigt"; waiting rows are
// started inside a daily time window. The app's timers only call these.
#include <filesystem>

#include "core/queue/TransferListe.h"
#include "platform/text.h"

namespace zelvarin::core {

inline constexpr const char* kErledigtOrdner = "erledigt";

struct SilentErgebnis {
  int importiert = 0;      // files taken over and archived
  int fehlgeschlagen = 0;  // files that failed to import, archived as well
};

// One scan of `ordner`: every ".nzb" file (any letter case) goes through the
// NZB import, every ".zvr" file through the job-file load, in name order;
// each is then copied to "erledigt" (created when missing) and removed. A file
// that fails to import is archived too, with a log line, so it neither comes
// back every tick nor blocks the others. An empty `ordner` scans nothing.
SilentErgebnis SilentDownloadPruefen(TTransferListe& liste, const std::filesystem::path& ordner);

// True when `jetzt` lies in [von, bis], both ends included; the window does
// not wrap past midnight.
bool ImZeitfenster(platform::Uhrzeit von, platform::Uhrzeit bis, platform::Uhrzeit jetzt);

// One tick of the watch-folder timer: the scan, then whether a download run
// is to start now (inside the window, no run active, a row waiting), which is
// also announced in the status.
bool SilentDownloadTick(TTransferListe& liste, const std::filesystem::path& ordner,
                        platform::Uhrzeit von, platform::Uhrzeit bis, platform::Uhrzeit jetzt,
                        bool laufAktiv);

}  // namespace zelvarin::core
