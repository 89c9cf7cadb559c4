#pragma once
// The download state and the run flags through which the run, the dispatcher,
// the line threads, the watchdog, the connection watch and the speed thread
// coordinate. Every change wakes the threads waiting in `warteBis`, so a wait
// for a flag ends as soon as the flag is set, and at the latest at its
// time-out, as a poll with the same time-out would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvarin::core {

class TTransferListeItem;

// Values of `DownloadStatus`. 2 is never used; 1, 3 and 4 all mean "stop now".
inline constexpr int kDownloadLaeuft = 0;
inline constexpr int kDownloadStopp = 1;
inline constexpr int kDownloadStandby = 3;
inline constexpr int kDownloadKeineLeitung = 4;

// A wake-up of one waiter's own. Every notification counts up `runde_`; a
// waiter notes the count before it checks its condition and sleeps only while
// the count is unchanged, so a change made after the check cannot be missed.
class Wecker {
 public:
  // Wakes the threads waiting on this one only.
  void wecken();

 private:
  friend bool warteBis(const std::function<bool()>&, std::chrono::milliseconds, Wecker&);
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t runde_ = 0;
};

// Wakes every thread in `warteBis`. The flags call it themselves; code whose
// wait depends on other shared state calls it after changing that state.
void benachrichtigen();

// Waits until `bedingung` holds or `zeitLimit` has passed; returns the last
// value of `bedingung`. The condition is checked at once, then after every
// notification, so nothing set before the wait began is missed. It runs
// without any lock of this unit held and may take locks of its own.
bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit);
// The same, woken also by `eigener.wecken()`: a state that changes often
// (a count of reports, say) wakes its one waiter instead of every thread.
bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit, Wecker& eigener);

// A shared word that every thread may read and write whole. The interface is
// that of std::atomic; each write notifies the waiting threads.
template <typename T>
class Laufsignal {
 public:
  constexpr explicit Laufsignal(T anfang = T{}) noexcept : wert_(anfang) {}
  Laufsignal(const Laufsignal&) = delete;
  Laufsignal& operator=(const Laufsignal&) = delete;

  T load() const noexcept { return wert_.load(); }
  operator T() const noexcept { return load(); }

  void store(T neu) noexcept {
    wert_.store(neu);
    benachrichtigen();
  }
  Laufsignal& operator=(T neu) noexcept {
    store(neu);
    return *this;
  }
  T exchange(T neu) noexcept {
    const T alt = wert_.exchange(neu);
    benachrichtigen();
    return alt;
  }
  bool compare_exchange_strong(T& erwartet, T neu) noexcept {
    if (!wert_.compare_exchange_strong(erwartet, neu)) return false;
    benachrichtigen();
    return true;
  }

 private:
  std::atomic<T> wert_;
};

// 0 running, 1 stop, 3 standby, 4 no line could be connected. Every writer
// but the start of a run writes a stop value.
extern Laufsignal<int> DownloadStatus;
inline bool DownloadGestoppt() { return DownloadStatus.load() != kDownloadLaeuft; }

extern Laufsignal<bool> LeitungenPause;             // the watchdog reconnects no line
extern Laufsignal<bool> LeitungenPauseBestaetigt;   // the watchdog has seen the pause
extern Laufsignal<bool> DispatcherFertig;           // the dispatcher has ended
extern Laufsignal<bool> AuftragNeuStarten;          // the run restarts the current entry
extern Laufsignal<bool> DispatcherStop;             // loop condition of the dispatcher
extern Laufsignal<bool> Verbindungsabbruch;         // the connection watch aborted all lines
extern Laufsignal<bool> StartLeitungenStop;         // stops the line watchdog
extern Laufsignal<bool> DownloadPruefStop;          // stops the connection watch
extern Laufsignal<bool> ZeitRechnungStop;           // stops the speed thread
extern Laufsignal<bool> Pruefmodus;                 // a check run, not a download run
extern Laufsignal<bool> HerunterfahrenNachDownload; // forced shutdown after the run
extern Laufsignal<bool> FortschrittAnzeigen;        // the current entry shows its progress
extern Laufsignal<bool> FestplatteVoll;             // the disk watch stopped the run
extern Laufsignal<bool> SchreibenFehlgeschlagen;    // a failed write stopped the run

// The entry being fetched, checked or decoded. Readers get their own
// reference, so a row removed from the list stays valid while it is in use.
class ItemVerweis {
 public:
  std::shared_ptr<TTransferListeItem> load() const;
  void store(std::shared_ptr<TTransferListeItem> item);
  void reset() { store(nullptr); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TTransferListeItem> item_;
};
extern ItemVerweis AktuellesItem;

// Every variable back to its value at program start (0, false, no entry).
void LaufzustandZuruecksetzen();

}  // namespace zelvarin::core
