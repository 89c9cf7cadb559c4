#pragma once
// Turns the status code of a line's last reply into what the article download
// does next.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Einstellungen.h"

namespace zelvarin::lines {

// The classes of a reply's status code (their numbers are the ones the
// line logs have always shown).
enum class StatusKlasse : int {
  Unbekannt = 0,       // unrecognised status, stop the run
  NeuVerbinden = 3,    // reconnect the line, requeue the article
  Leitungsfehler = 4,  // a reply that makes no sense here
  Fehlt = 5,           // article not available, skip it
  Erfolg = 10,         // head or body follows
  Limit = 99,          // download limit exhausted, stop the run
};
inline constexpr StatusKlasse kKlasseErfolg = StatusKlasse::Erfolg;
inline constexpr StatusKlasse kKlasseNeuVerbinden = StatusKlasse::NeuVerbinden;
inline constexpr StatusKlasse kKlasseLeitungsfehler = StatusKlasse::Leitungsfehler;
inline constexpr StatusKlasse kKlasseFehlt = StatusKlasse::Fehlt;
inline constexpr StatusKlasse kKlasseLimit = StatusKlasse::Limit;
inline constexpr StatusKlasse kKlasseUnbekannt = StatusKlasse::Unbekannt;

// `eigeneHosts` are the provider's own news hosts; on them a 502 is a passing
// refusal, elsewhere it means the download limit is used up. The host is
// compared exactly, letter case included.
StatusKlasse StatusAuswerten(int code, std::string_view hostName, const std::vector<std::string>& eigeneHosts);

// The same with the news host and host list of `e` (a run's settings value),
// or of the current settings.
StatusKlasse StatusAuswerten(int code, const core::Einstellungen& e);
StatusKlasse StatusAuswerten(int code);

}  // namespace zelvarin::lines
