#pragma once
// SIGINT and SIGTERM for the download driver, taken without a signal handler.
// The constructor blocks both (and SIGUSR1, which ends its own thread) in the
// calling thread, so every thread started afterwards has them blocked too;
// one thread of its own takes them with sigwait and acts in plain code.
//
// The first signal runs the stop action, which ends the run on its normal stop
// path, after which the driver reports and cleans up as at any end and passes
// the signal on (`weitergeben`). A second signal runs the `sofort` action: the
// user does not want to wait for the stop.
#include <signal.h>

#include <functional>
#include <mutex>
#include <thread>

class Signalwache {
 public:
  // Construct before any other thread starts. `sofort` gets the signal.
  explicit Signalwache(std::function<void(int)> sofort);
  ~Signalwache();
  Signalwache(const Signalwache&) = delete;
  Signalwache& operator=(const Signalwache&) = delete;

  // What the first signal does; run at once when one came already. Runs on
  // the watch's thread, under its lock: once `beimSignal({})` returns, the
  // former action is not running and never runs again.
  void beimSignal(std::function<void()> stopp);
  // The first signal that came, 0 while none came.
  int signal() const;

  // Ends the process as `sig` ends it by default (its exit status shows the
  // signal). Any thread.
  [[noreturn]] static void weitergeben(int sig);

 private:
  void warten();

  sigset_t menge_{};
  std::function<void(int)> sofort_;
  mutable std::mutex mutex_;
  std::function<void()> stopp_;
  int signal_ = 0;
  bool ende_ = false;
  std::thread thread_;
};
