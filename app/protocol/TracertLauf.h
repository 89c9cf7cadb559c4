#pragma once
// The trace route to the news host as a process of its own (`dcdTracert`):
// the header lines go to the main log at the start, the program's output
// (standard output and errors together) is collected in the hidden memo, and
// when the process has ended its non-empty lines go to the main log, all
// together. The program gets an argument list, never a shell, and the host
// only after "--" and only when it is a host name or an IP address. There is
// no time limit: traceroute ends by itself.
//
// GUI thread only; owned by the protocol tab. A running trace is killed when
// this object is destroyed.
#include <QByteArray>
#include <QObject>
#include <QProcess>

#include <string>

#include "services/TracertBefehl.h"

namespace zelvarin::app {

class LogMemo;

class TracertLauf : public QObject {
  Q_OBJECT
 public:
  // `ausgabe` is the hidden memo that collects the output lines; it must
  // outlive this object.
  TracertLauf(LogMemo* ausgabe, QObject* eltern = nullptr);
  ~TracertLauf() override;

  // Where the program is looked for (tests hand a fake one).
  void setzeProgrammSuche(services::ProgrammSuche suche) { suche_ = std::move(suche); }
  bool laeuft() const { return prozess_->state() != QProcess::NotRunning; }

  // Empties the hidden memo, writes the three header lines and starts the
  // trace to `host`. False when nothing was started (a running trace, a
  // refused host, no program found); every such case but the first is
  // logged. When true, `beendet` follows.
  bool starten(const std::string& host);

 signals:
  // The process has ended and its lines are in the main log, or it could
  // not be started (logged).
  void beendet();

 private:
  void ausgabeLesen();
  void zeileSammeln(QByteArray zeile);
  void prozessBeendet();
  void prozessFehler(QProcess::ProcessError fehler);

  LogMemo* ausgabe_;
  QProcess* prozess_;
  QByteArray rest_;  // output after the last line break
  services::ProgrammSuche suche_ = services::ProgrammSuchen;
};

}  // namespace zelvarin::app
