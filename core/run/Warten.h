#pragma once
// Waiting for shared state. Every change of a run's state (and of any other
// state a wait depends on) wakes the threads waiting in `warteBis`, so a wait
// for a flag ends as soon as the flag is set, and at the latest at its
// time-out, as a poll with the same time-out would.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zelvarin::core {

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

// Wakes every thread in `warteBis`. The run state's flags call it
// themselves; code whose wait depends on other shared state calls it after
// changing that state.
void benachrichtigen();

// Waits until `bedingung` holds or `zeitLimit` has passed; returns the last
// value of `bedingung`. The condition is checked at once, then after every
// notification, so nothing set before the wait began is missed. It runs
// without any lock of this unit held and may take locks of its own.
bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit);
// The same, woken also by `eigener.wecken()`: a state that changes often
// (a count of reports, say) wakes its one waiter instead of every thread.
bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit, Wecker& eigener);

}  // namespace zelvarin::core
