/*
 * Runs jobs one after another on a single thread, in the order they were queued under the mutex
 * m_.
 */
#include "app/settings/Hintergrund.h"

namespace zelvarin::app::settings {

Hintergrund::Hintergrund() : thread_([this] { laufen(); }) {}

Hintergrund::~Hintergrund() {
  {
    std::lock_guard lock(m_);
    ende_ = true;
    auftraege_.clear();
  }
  neu_.notify_all();
  // Waiting jobs are dropped, but a running one is waited for.
  thread_.join();
}

void Hintergrund::auftrag(std::function<void()> job) {
  {
    std::lock_guard lock(m_);
    auftraege_.push_back(std::move(job));
  }
  neu_.notify_one();
}

void Hintergrund::ersetzen(std::function<void()> job) {
  {
    std::lock_guard lock(m_);
    // Removes only waiting jobs; one already taken by laufen still finishes.
    auftraege_.clear();
    auftraege_.push_back(std::move(job));
  }
  neu_.notify_one();
}

void Hintergrund::laufen() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_);
      neu_.wait(lock, [this] { return ende_ || !auftraege_.empty(); });
      if (ende_) return;
      job = std::move(auftraege_.front());
      auftraege_.pop_front();
    }
    // Runs without the lock, so new jobs can be queued meanwhile.
    job();
  }
}

}  // namespace zelvarin::app::settings
