#pragma once
// The state file the INN fixture script (tests/lines/inn_interop.sh) writes
// for the interop suites: one KEY=value a line.
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace zelvarin::test {

struct InnZustand {
  std::map<std::string, std::string> wert;
  // Why the suite cannot run here; none: the server is up.
  std::optional<std::string> skipGrund;
};

// `weitere`: further keys whose presence stops the suite too (their value is the reason).
inline InnZustand innZustandLesen(const std::string& pfad, std::initializer_list<const char*> weitere = {}) {
  InnZustand z;
  std::ifstream f(pfad);
  if (!f) {
    z.skipGrund = "Kein INN-Testserver (" + pfad + " fehlt): Interop-Test übersprungen";
    return z;
  }
  for (std::string zeile; std::getline(f, zeile);) {
    const auto gleich = zeile.find('=');
    if (gleich != std::string::npos) z.wert[zeile.substr(0, gleich)] = zeile.substr(gleich + 1);
  }
  for (const char* schluessel : weitere)
    if (z.wert.count(schluessel)) z.skipGrund = z.wert[schluessel] + ": Interop-Test übersprungen";
  if (z.wert.count("SKIP")) z.skipGrund = z.wert["SKIP"] + ": Interop-Test übersprungen";
  return z;
}

}  // namespace zelvarin::test
