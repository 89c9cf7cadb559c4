#include "app/protocol/LogsSichern.h"

#include "core/base/Logging.h"

namespace zelvarin::app {

const std::array<int, 22> kLogReihenfolge = {core::kHauptLog, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                             11,              12, 13, 14, 15, 16, 17, 18, 19, 20, core::kFehlerLog};

namespace {
// stat does not open: it never waits on a FIFO.
bool keineDatei(const std::filesystem::path& ziel) {
  std::error_code ec;
  const auto art = std::filesystem::status(ziel, ec);
  return std::filesystem::exists(art) && !std::filesystem::is_regular_file(art);
}
}  // namespace

LogsSichernErgebnis alleLogsSichern(const std::filesystem::path& ziel) {
  if (keineDatei(ziel)) return LogsSichernErgebnis::KeineDatei;
  for (int nummer : kLogReihenfolge)
    if (!core::LogsSpeichern(ziel, nummer))
      // Also one put there since the check: the append refuses it alike.
      return keineDatei(ziel) ? LogsSichernErgebnis::KeineDatei : LogsSichernErgebnis::Fehler;
  return LogsSichernErgebnis::Gesichert;
}

std::string LogsSichernFehlertext(LogsSichernErgebnis ergebnis, const std::string& ziel) {
  if (ergebnis == LogsSichernErgebnis::KeineDatei)
    return "Die Logs wurden nicht gespeichert: " + ziel +
           " ist keine gewöhnliche Datei (etwa eine Pipe, ein Gerät oder ein Ordner). Bitte eine andere Datei "
           "wählen.";
  return "Die Logs konnten nicht in die Datei " + ziel + " geschrieben werden.";
}

}  // namespace zelvarin::app
