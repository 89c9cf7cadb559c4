#pragma once
// Runs one outside program (par2, lsar, unar) from an argument list, never
// through a shell, and waits for it. Its standard input is /dev/null, its
// errors are dropped; its output is collected when asked for. A readable
// `abbruchFd` (the tool's signalfd for SIGTERM and SIGINT) ends the program
// with SIGTERM and reports the run as cut short.
//
// Called from the tool's one thread; the environment is inherited
// (OMP_WAIT_POLICY=PASSIVE for par2 among it).
#include <optional>
#include <string>
#include <vector>

namespace zelvarin::parnrar {

struct ProzessErgebnis {
  std::optional<int> code;  // exit code; empty: could not start, killed, or cut short
  bool abgebrochen = false; // `abbruchFd` became readable
  std::string fehler;       // German, when it could not start
};

ProzessErgebnis ProzessAusfuehren(const std::vector<std::string>& argumente, int abbruchFd,
                                  std::string* ausgabe = nullptr);

}  // namespace zelvarin::parnrar
