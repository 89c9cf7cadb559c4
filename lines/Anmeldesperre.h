#pragma once
// A login the server refused (a wrong user name or password, say). Trying it
// again on the other lines only earns more refusals, so once one line's
// login is refused no line of the run tries it again; the run's ending then
// says why nothing connected. One per line pool, lifted at the start of
// every run; any thread.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/Einstellungen.h"

namespace zelvarin::lines {

class Anmeldesperre {
 public:
  // True when `code`, the server's reply `antwort` to AUTHINFO, refuses the
  // login itself: 481 and 482, and a 502 that the status classes take for
  // more than a passing refusal (not on the provider's own hosts, and not
  // "Too many connections" or "No accountsharing", which the reconnect waits
  // out).
  static bool lehntAb(int code, std::string_view antwort, const core::Einstellungen& konto);
  static bool lehntAb(int code, std::string_view antwort) { return lehntAb(code, antwort, *core::einstellungen()); }

  // Records the refusal of line `leitung` with the server's reply. The first
  // of the run goes to the error log and the status bar ("Anmeldung
  // abgelehnt: " + reply); the password never does.
  void sperren(int leitung, std::string antwort);
  bool gesperrt() const { return gesperrt_.load(); }
  // The server's reply of the first refusal; none without one.
  std::optional<std::string> antwort() const;
  void aufheben();

 private:
  mutable std::mutex mutex_;  // guards antwort_
  std::optional<std::string> antwort_;
  std::atomic<bool> gesperrt_{false};
};

}  // namespace zelvarin::lines
