#include "lines/StatusAuswerten.h"

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "core/base/Einstellungen.h"

namespace zelvarin::lines {
namespace {

struct Regel {
  std::initializer_list<int> codes;
  StatusKlasse klasse;
};

// Applied in order; every matching rule overwrites the result, so the later
// rule wins (503 ends up as 3, not 4).
constexpr Regel kRegeln[] = {
    {{100, 111, 199, 503}, kKlasseLeitungsfehler},
    {{0}, kKlasseNeuVerbinden},
    {{100, 199}, kKlasseLeitungsfehler},
    {{200, 201, 202, 203, 205, 211, 215, 218, 223, 224, 230, 231, 235, 239, 240, 250, 281, 282, 288},
     kKlasseLeitungsfehler},
    {{220, 221, 222}, kKlasseErfolg},
    {{335, 340, 381}, kKlasseLeitungsfehler},
    {{435, 438, 440, 441, 450, 452, 480}, kKlasseLeitungsfehler},
    {{400, 411, 412, 420, 436, 437}, kKlasseNeuVerbinden},
    {{421, 422, 423, 430}, kKlasseFehlt},
    {{500, 501, 503}, kKlasseNeuVerbinden},
    {{502}, kKlasseLimit},
};

}  // namespace

StatusKlasse StatusAuswerten(int code, std::string_view hostName, const std::vector<std::string>& eigeneHosts) {
  StatusKlasse klasse = kKlasseUnbekannt;
  for (const Regel& regel : kRegeln)
    if (std::find(regel.codes.begin(), regel.codes.end(), code) != regel.codes.end()) klasse = regel.klasse;
  if (code == 502 && std::find(eigeneHosts.begin(), eigeneHosts.end(), hostName) != eigeneHosts.end())
    klasse = kKlasseNeuVerbinden;
  return klasse;
}

StatusKlasse StatusAuswerten(int code, const core::Einstellungen& e) {
  if (code != 502) return StatusAuswerten(code, e.HostName, {});
  std::vector<std::string> hosts;
  std::istringstream liste(e.EigeneNewsHosts);
  for (std::string host; liste >> host;) hosts.push_back(host);
  return StatusAuswerten(code, e.HostName, hosts);
}

StatusKlasse StatusAuswerten(int code) { return StatusAuswerten(code, *core::einstellungen()); }

}  // namespace zelvarin::lines
