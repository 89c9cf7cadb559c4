#pragma once
// A thread that belongs to a priority group until the object goes, for the
// tests of thread priorities: it joins, tells its id, and waits.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/prioritaet.h"

namespace zelvarin::test {

class GruppenThread {
 public:
  explicit GruppenThread(platform::PrioritaetsGruppe& gruppe)
      : thread_([this, &gruppe] {
          const platform::PrioritaetsGruppe::Mitglied mitglied(gruppe);
          std::unique_lock lock(m_);
          tid_ = platform::threadId();
          cv_.notify_all();
          cv_.wait(lock, [this] { return ende_; });
        }) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return tid_ != 0; });
  }
  ~GruppenThread() {
    {
      std::lock_guard lock(m_);
      ende_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  GruppenThread(const GruppenThread&) = delete;
  GruppenThread& operator=(const GruppenThread&) = delete;

  int nice() const { return platform::niceVon(tid_); }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int tid_ = 0;
  bool ende_ = false;
  std::thread thread_;
};

}  // namespace zelvarin::test
