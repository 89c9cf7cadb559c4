#pragma once
// The state of one run: the flags through which the run, its dispatcher, the
// line pool's threads (watchdog, connection watch, article workers), the
// speed thread and the disk watch coordinate, and the entry in work.
//
// The run (DownloadCenter) owns it and hands it to the dispatcher, the line
// pool (`LeitungsPool::laufzustandSetzen`), the speed thread and the disk
// watch. Every member may be read and written from any thread; every change
// wakes the threads in `warteBis`.
//
// Who writes what: the download state is set to "running" by the start of a
// run only; its stop values come from the run itself (the stop command, a
// line's report of a stopping reply, the watchdog's report that no line
// could be connected, a failed write, the disk watch). The pool writes only
// its pause acknowledgement, its helper threads' stop flags and the
// connection watch's `Verbindungsabbruch`.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/base/Einstellungen.h"
#include "core/run/ItemVerweis.h"
#include "core/run/Laufsignal.h"

namespace zelvarin::core {

class TTransferListeItem;

// The download state of a run: running, or one of the reasons it stops (all
// three mean "stop now"; the reason decides how the run ends).
enum class DownloadZustand : std::uint8_t {
  Laeuft = 0,
  Stopp = 1,         // the stop command, a reply that stops, the disk
  Standby = 3,       // the computer goes to sleep
  KeineLeitung = 4,  // no line could be connected
};
inline constexpr DownloadZustand kDownloadLaeuft = DownloadZustand::Laeuft;
inline constexpr DownloadZustand kDownloadStopp = DownloadZustand::Stopp;
inline constexpr DownloadZustand kDownloadStandby = DownloadZustand::Standby;
inline constexpr DownloadZustand kDownloadKeineLeitung = DownloadZustand::KeineLeitung;

class Laufzustand {
 public:
  Laufzustand() = default;
  Laufzustand(const Laufzustand&) = delete;
  Laufzustand& operator=(const Laufzustand&) = delete;

  Laufsignal<DownloadZustand> DownloadStatus{kDownloadLaeuft};
  bool DownloadGestoppt() const { return DownloadStatus.load() != kDownloadLaeuft; }

  Laufsignal<bool> LeitungenPause;             // the watchdog reconnects no line
  Laufsignal<bool> LeitungenPauseBestaetigt;   // the watchdog has seen the pause
  Laufsignal<bool> DispatcherFertig;           // the dispatcher has ended
  Laufsignal<bool> AuftragNeuStarten;          // the run restarts the current entry
  Laufsignal<bool> DispatcherStop;             // loop condition of the dispatcher
  Laufsignal<bool> Verbindungsabbruch;         // the connection watch aborted all lines
  Laufsignal<bool> StartLeitungenStop;         // stops the line watchdog
  Laufsignal<bool> DownloadPruefStop;          // stops the connection watch
  Laufsignal<bool> ZeitRechnungStop;           // stops the speed thread
  Laufsignal<bool> Pruefmodus;                 // a check run, not a download run
  Laufsignal<bool> HerunterfahrenNachDownload; // forced shutdown after the run
  Laufsignal<bool> FortschrittAnzeigen;        // the current entry shows its progress
  Laufsignal<bool> FestplatteVoll;             // the disk watch stopped the run
  Laufsignal<bool> SchreibenFehlgeschlagen;    // a failed write stopped the run

  ItemVerweis AktuellesItem;

  // The settings the run took at its start (folders, account, ports, line
  // count, clean-up): the run, its dispatcher, its lines and the disk watch
  // read these, never the settings of the moment. Set by the run's start,
  // cleared at its end; outside a run, the current settings.
  void einstellungenSetzen(std::shared_ptr<const Einstellungen> e);
  std::shared_ptr<const Einstellungen> einstellungen() const;
  // The port the run's lines connect to: the value's port, moved on by the
  // reconnection's rotation (`portSetzen`).
  int port() const;
  void portSetzen(int port) const { Port_ = port; }

  // A stop value, unless the run is stopped already: the first reason
  // stands (one atomic step).
  void stoppen(DownloadZustand wert = kDownloadStopp);
  // Every member back to its first value (0, false, no entry).
  void zuruecksetzen();

 private:
  mutable std::mutex einstellungenMutex_;  // guards einstellungen_
  std::shared_ptr<const Einstellungen> einstellungen_;
  // 0: the settings' port. Moved by the lines, which see the run read-only.
  mutable Laufsignal<int> Port_{0};
};

}  // namespace zelvarin::core
