#pragma once
// A flag of a run's state: a shared word that every thread may read and
// write whole. The interface is that of std::atomic; each write wakes the
// threads in `warteBis`.
#include <atomic>

#include "core/run/Warten.h"

namespace zelvarin::core {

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

}  // namespace zelvarin::core
