#pragma once
// The part of the engine's user that the logs and the lower layers need: the
// status text, the log memos, and questions that block until answered.
//
// The user of the engine (`Ereignisse`, core/run/Ereignisse.h) extends it
// with what the runs report; the program hands that object to the engine and
// installs it on the logging unit (core/base/Logging.h) as the logs' sink.
// So the logs, the job files and the import reach the user without knowing
// rows or runs.
//
// Threads: as for `Ereignisse`. Every call may come from any engine thread,
// also from several at once; `statusSetzen`, `memoZeile` and `memoLeeren`
// are called under the log writers' lock and must return without waiting for
// the GUI thread. `dialog` blocks its caller until the user has answered; it
// is never called under an engine lock.
//
// Every call has a default that shows nothing (and answers a dialog with its
// default button).
#include <string>

#include "core/base/Dialog.h"

namespace zelvarin::core {

class LogZiel {
 public:
  virtual ~LogZiel() = default;

  // The last panel of the status bar.
  virtual void statusSetzen(const std::string& /*text*/) {}
  // Appends a finished log line (date and time already in front) to memo
  // `memo` (1..20 the line logs, kHauptLog, kFehlerLog).
  virtual void memoZeile(int /*memo*/, const std::string& /*zeile*/) {}
  virtual void memoLeeren(int /*memo*/) {}

  // Shows `d` and returns the button chosen. Blocks until answered.
  virtual Knopf dialog(const Dialog& d) { return d.standard; }
};

}  // namespace zelvarin::core
