#pragma once
// One worker thread that runs the dialog's jobs one after the other (the
// tariff and line queries take turns anyway). Jobs are handed over under a
// mutex, so the thread checker sees every hand-over.
//
// Owned by the dialog or the main window; `auftrag` and `ersetzen` are
// called on the GUI thread. The destructor
// drops the jobs still waiting, lets the running one end (the queries are
// bounded by their time-outs) and joins the thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zelvarin::app::settings {

class Hintergrund {
 public:
  Hintergrund();
  ~Hintergrund();
  Hintergrund(const Hintergrund&) = delete;
  Hintergrund& operator=(const Hintergrund&) = delete;

  void auftrag(std::function<void()> job);
  // Drops the jobs still waiting and queues `job`: for jobs that do all the
  // work of the older ones, so only the newest waits.
  void ersetzen(std::function<void()> job);

 private:
  void laufen();

  std::mutex m_;
  std::condition_variable neu_;
  std::deque<std::function<void()>> auftraege_;
  bool ende_ = false;
  std::thread thread_;
};

}  // namespace zelvarin::app::settings
