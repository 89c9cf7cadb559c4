#pragma once
// What the pool and link-list operations tell their user while they run on a
// worker thread: status texts, information boxes, result rows and the
// progress of a transfer. The app forwards each call to its GUI thread; tests
// record them. Called on the operation's thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "services/NzbPoolFormate.h"

namespace zelvarin::services {

class PoolRueckmeldung {
 public:
  virtual ~PoolRueckmeldung() = default;
  // Status bar and main log; the empty text clears the status panel.
  virtual void status(const std::string& text) = 0;
  // The main log only.
  virtual void hauptLog(const std::string& text) { (void)text; }
  // An information box; the operation does not wait for it.
  virtual void meldung(const std::string& text) = 0;
  // Result rows of one folder, in listing order, appended to those before.
  virtual void ergebnisse(std::vector<PoolErgebnis> zeilen) { (void)zeilen; }
  // A fetched file's transfer: bytes so far of `gesamt` (the row's size; 0
  // when unknown). (0, 0) ends it.
  virtual void fortschritt(std::int64_t bisher, std::int64_t gesamt) { (void)bisher, (void)gesamt; }
};

}  // namespace zelvarin::services
