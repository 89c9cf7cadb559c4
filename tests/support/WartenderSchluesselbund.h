#pragma once
// A keyring that holds every call until the test lets it go, as a locked
// keyring does while its unlock prompt waits. So a test never hangs on a
// fault, a held call also ends by itself after `frist`. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secrets.h"

namespace zelvarin::test {

class WartenderSchluesselbund : public platform::Schluesselbund {
 public:
  explicit WartenderSchluesselbund(std::map<std::string, std::string> werte,
                                   std::chrono::milliseconds frist = std::chrono::seconds(10))
      : werte_(std::move(werte)), frist_(frist) {}

  // Lets every held call and every later one through.
  void freigeben() {
    std::lock_guard lock(m_);
    frei_ = true;
    cv_.notify_all();
  }
  // Calls held right now.
  int wartende() {
    std::lock_guard lock(m_);
    return wartende_;
  }
  std::optional<std::string> wert(const std::string& name) {
    std::lock_guard lock(m_);
    auto it = werte_.find(name);
    return it == werte_.end() ? std::nullopt : std::optional(it->second);
  }

  bool verfuegbar() override {
    std::unique_lock lock(m_);
    halten(lock);
    return true;
  }
  std::optional<std::string> lesen(const std::string& name) override {
    std::unique_lock lock(m_);
    halten(lock);
    auto it = werte_.find(name);
    return it == werte_.end() ? std::nullopt : std::optional(it->second);
  }
  bool speichern(const std::string& name, const std::string& passwort) override {
    std::unique_lock lock(m_);
    halten(lock);
    werte_[name] = passwort;
    return true;
  }
  bool loeschen(const std::string& name) override {
    std::unique_lock lock(m_);
    halten(lock);
    return werte_.erase(name) > 0;
  }

 private:
  void halten(std::unique_lock<std::mutex>& lock) {
    ++wartende_;
    cv_.wait_for(lock, frist_, [this] { return frei_; });
    --wartende_;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, std::string> werte_;
  std::chrono::milliseconds frist_;
  bool frei_ = false;
  int wartende_ = 0;
};

}  // namespace zelvarin::test
