#pragma once
// Where a download or check run stands, as far as the controls of its user
// care. The run announces each phase when it reaches it (`Ereignisse`); the
// user decides which of its controls each phase locks or frees.
namespace zelvarin::core {

enum class LaufPhase {
  // Past the start checks: the run can be stopped from now on (the window's
  // stop button on).
  Gestartet,
  // At the (re)start point, before the rows: the job and the account must
  // not change (job commands and user, password and host fields locked).
  // Announced again at every restart.
  Arbeitet,
  // A download run whose rows get par/rar work afterwards (the par/rar toggle
  // may be used). Announced after `Arbeitet` when that setting is on.
  ParRarFolgt,
  // The run is stopping or ending: a stop is no longer possible (the stop
  // button off). Comes with the stop command, a stop by the disk watch and
  // every ending, so it may come more than once.
  Stoppt,
  // The lines are let go: the account may change again (user, password and
  // host fields free). Not after a standby, whose lines are taken up again.
  KontoFrei,
  // The run's work is over: the job may change again (job commands free).
  // The run's last phase; its outcome follows (`Ereignisse::laufEnde`).
  Frei,
};

}  // namespace zelvarin::core
