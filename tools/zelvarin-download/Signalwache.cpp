/*
 * One thread loops in sigwait and shares the stop action, the first signal and the end flag with
 * callers under one mutex.
 */
#include "Signalwache.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

Signalwache::Signalwache(std::function<void(int)> sofort) : sofort_(std::move(sofort)) {
  sigemptyset(&menge_);
  sigaddset(&menge_, SIGINT);
  sigaddset(&menge_, SIGTERM);
  sigaddset(&menge_, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &menge_, nullptr);
  thread_ = std::thread([this] { warten(); });
}

Signalwache::~Signalwache() {
  {
    // Set before SIGUSR1 is sent, so the woken thread sees it; the lock ends before the join
    // because that thread needs it to return.
    std::lock_guard lock(mutex_);
    ende_ = true;
  }
  pthread_kill(thread_.native_handle(), SIGUSR1);
  thread_.join();
}

void Signalwache::beimSignal(std::function<void()> stopp) {
  std::lock_guard lock(mutex_);
  stopp_ = std::move(stopp);
  if (signal_ != 0 && stopp_) stopp_();
}

int Signalwache::signal() const {
  std::lock_guard lock(mutex_);
  return signal_;
}

void Signalwache::warten() {
  for (;;) {
    int sig = 0;
    if (sigwait(&menge_, &sig) != 0) continue;
    std::unique_lock lock(mutex_);
    if (sig == SIGUSR1) {
      if (ende_) return;
      continue;  // not ours
    }
    if (signal_ == 0) {
      signal_ = sig;
      if (stopp_) stopp_();
      continue;
    }
    // Unlocked first, so the action may call signal() without deadlock.
    lock.unlock();
    if (sofort_) sofort_(sig);
  }
}

void Signalwache::weitergeben(int sig) {
  std::signal(sig, SIG_DFL);
  sigset_t nur;
  sigemptyset(&nur);
  sigaddset(&nur, sig);
  // raise targets the calling thread, so unblocking `sig` in this thread alone lets it arrive.
  pthread_sigmask(SIG_UNBLOCK, &nur, nullptr);
  raise(sig);
  _exit(128 + sig);  // a signal whose default does not end the process
}
