#pragma once
// The failures of one line in a row and the pause they earn before the
// line's next reconnect. A failure is a reconnect that did not connect, or
// an article the line gave back after a fault of the server or the
// connection; a line that logs in fine but fails every article keeps
// failing. The pause doubles with each failure (`wiederholPause` of the
// durations, up to `wiederholPauseHoechstens`), so a server that breaks
// every request gets few logins, not a stream of them.
//
// Threads: the line's worker counts its articles, the watchdog its
// reconnects and reads the pause; a mutex guards the count and the time.
#include <chrono>
#include <mutex>

#include "core/run/Zeitvorgaben.h"

namespace zelvarin::lines {

class Fehlerfolge {
 public:
  using Uhr = std::chrono::steady_clock;

  // One more failure, now.
  void fehlschlag();
  // Ends the run: the line fetched an article, or it has a new client.
  void zuruecksetzen();
  int anzahl() const;
  // From when the line may be reconnected: at once without failures, else
  // the last failure plus the pause its run has earned.
  Uhr::time_point faelligAb() const;
  // The line failed again after the longest pause: it makes no progress,
  // and the watchdog may count it among the lines that cannot be connected.
  bool ohneFortschritt() const;

  // The pause after `anzahl` failures in a row (0 for none).
  static core::Millis pause(int anzahl, const core::Zeitvorgaben& zv);

 private:
  mutable std::mutex mutex_;
  int anzahl_ = 0;
  Uhr::time_point zuletzt_{};
};

}  // namespace zelvarin::lines
