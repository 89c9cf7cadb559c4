#pragma once
// The one way the engine reaches its user: what changed (rows, the list, the
// run's phase and outcome, the job's figures, tray, status text and log
// memos), and questions that block until answered.
//
// The engine (core::Engine) is handed its user at construction and gives it
// to its runs and its disk watch; the logs keep their own sink on the logging
// unit (`setzeLogZiel`), which the program fills with the same object (its
// `LogZiel` part). The app implements it with queued calls into the GUI
// thread; tests and the download driver implement it with a recorder.
//
// Threads: every call may come from any engine thread (the run, the
// dispatcher's line workers, the speed and disk-watch threads, any log
// writer), also from several at once. Every call but `dialog` must return
// without waiting for the GUI thread: the log writers call `statusSetzen`,
// `memoZeile` and `memoLeeren` while they hold their lock, so each memo gets
// its lines in the order written. `dialog` blocks its caller until the user
// has answered; it is never called under an engine lock.
//
// Every call has a default that shows nothing (and answers a dialog with its
// default button), so an implementer overrides what it shows.
#include <memory>
#include <string>

#include "core/base/LogZiel.h"
#include "core/base/Logging.h"
#include "core/queue/TransferListeItem.h"
#include "core/run/LaufPhase.h"
#include "core/run/Laufende.h"
#include "core/run/Statistik.h"

namespace zelvarin::core {

class Ereignisse : public LogZiel {
 public:

  // A row's status, progress or texts changed (redraw it). The row is
  // shared: it may be read, and changes on meanwhile.
  virtual void zeileGeaendert(const TransferItemPtr& /*zeile*/) {}
  // Rows were removed from or reset in the transfer list (rebuild the view).
  virtual void listeGeaendert() {}

  // The running job reached `phase` (see LaufPhase for which controls).
  virtual void phase(LaufPhase /*phase*/) {}
  // A started run has ended with `ende` (what DownloadStarten and
  // PruefungStarten return), after its last phase. A run that fails its
  // start checks ends with its dialog only. A dispatcher still letting go of
  // its lines after a stop may report its row once more afterwards.
  virtual void laufEnde(const Laufende& /*ende*/) {}

  // The job's figures are now `stand`; `felder` (Statistik::Feld bits) are
  // the ones this change set (shown again even when equal).
  virtual void statistik(const Statistik& /*stand*/, unsigned /*felder*/) {}
  virtual void trayHinweis(const TrayHinweis& /*hinweis*/) {}
  virtual void trayAnimation(bool /*an*/) {}

  // The status text, the log memos and the dialogs: see LogZiel.
};

// Installs a user on the logging unit as the logs' sink and as the user of
// runs built without one (tests that build a run or a disk watch alone);
// nullptr installs one that shows nothing and answers every dialog with its
// default.
void setzeEreignisse(std::shared_ptr<Ereignisse> ziel);
// The installed user; never null. Any thread.
std::shared_ptr<Ereignisse> ereignisse();

}  // namespace zelvarin::core
