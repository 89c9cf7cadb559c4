#pragma once
// Runs a check as a user without special rights: in a forked child that drops
// to "nobody" when the test runs as root (the tests do), with RLIMIT_NICE 0,
// so the kernel refuses what it refuses an ordinary user. The child is ended
// by its pid when it outlives its time.
#include <chrono>
#include <functional>
#include <string>

namespace zelvarin::test {

struct OhneRechteErgebnis {
  // False when no child could run as such a user; `bericht` says why.
  bool gelaufen = false;
  // What the check returned (empty: everything held), or why it did not run.
  std::string bericht;
};

// `pruefung` runs in the child and returns its failures as text, empty when
// all held; the child must not use the test framework's assertions.
OhneRechteErgebnis alsNutzerOhneRechte(const std::function<std::string()>& pruefung,
                                       std::chrono::milliseconds frist = std::chrono::seconds(30));

}  // namespace zelvarin::test
