#pragma once
// Turns the status code of a line's last reply into what the article download
// does next.
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::lines {

inline constexpr int kKlasseErfolg = 10;         // head or body follows
inline constexpr int kKlasseNeuVerbinden = 3;    // reconnect the line, requeue the article
inline constexpr int kKlasseLeitungsfehler = 4;  // a reply that makes no sense here
inline constexpr int kKlasseFehlt = 5;           // article not available, skip it
inline constexpr int kKlasseLimit = 99;          // download limit exhausted, stop the run
inline constexpr int kKlasseUnbekannt = 0;       // unrecognised status, stop the run

// `eigeneHosts` are the provider's own news hosts; on them a 502 is a passing
// refusal, elsewhere it means the download limit is used up. The host is
// compared exactly, letter case included.
int StatusAuswerten(int code, std::string_view hostName, const std::vector<std::string>& eigeneHosts);

// The same with the configured news host and host list.
int StatusAuswerten(int code);

}  // namespace zelvarin::lines
