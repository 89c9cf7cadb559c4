#include "core/run/Warten.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zelvarin::core {
namespace {

Wecker& allgemein() {
  static Wecker w;
  return w;
}

// The waiters' own wake-ups that a general notification must reach too.
struct Eigene {
  std::mutex mutex;
  std::vector<Wecker*> liste;
};

Eigene& eigene() {
  static Eigene e;
  return e;
}

struct Angemeldet {
  Wecker& w;
  explicit Angemeldet(Wecker& wecker) : w(wecker) {
    std::lock_guard lock(eigene().mutex);
    eigene().liste.push_back(&w);
  }
  ~Angemeldet() {
    std::lock_guard lock(eigene().mutex);
    auto& l = eigene().liste;
    l.erase(std::find(l.begin(), l.end(), &w));
  }
};

}  // namespace

void Wecker::wecken() {
  {
    std::lock_guard lock(mutex_);
    ++runde_;
  }
  cv_.notify_all();
}

void benachrichtigen() {
  allgemein().wecken();
  std::lock_guard lock(eigene().mutex);
  for (Wecker* w : eigene().liste) w->wecken();
}

// The condition runs without the lock, so it may take other locks (a row's,
// say) in any order.
bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit, Wecker& w) {
  const auto frist = std::chrono::steady_clock::now() + zeitLimit;
  std::optional<Angemeldet> anmeldung;
  if (&w != &allgemein()) anmeldung.emplace(w);
  for (;;) {
    std::uint64_t gesehen;
    {
      std::lock_guard lock(w.mutex_);
      gesehen = w.runde_;
    }
    if (bedingung()) return true;
    std::unique_lock lock(w.mutex_);
    if (!w.cv_.wait_until(lock, frist, [&] { return w.runde_ != gesehen; })) {
      lock.unlock();
      return bedingung();
    }
  }
}

bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds zeitLimit) {
  return warteBis(bedingung, zeitLimit, allgemein());
}

}  // namespace zelvarin::core
