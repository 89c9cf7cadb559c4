#pragma once
// A keyring in memory for tests: present or missing as the test says, every
// password kept in `werte` by its name. Its calls may come from the
// program's keyring workers; a test reads `werte` once they are done.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secrets.h"

namespace zelvarin::test {

class SpeicherSchluesselbund : public platform::Schluesselbund {
 public:
  explicit SpeicherSchluesselbund(bool da = true) : da_(da) {}
  bool verfuegbar() override { return da_; }
  std::optional<std::string> lesen(const std::string& n) override {
    std::lock_guard lock(m_);
    auto it = werte.find(n);
    return it == werte.end() ? std::nullopt : std::optional(it->second);
  }
  bool speichern(const std::string& n, const std::string& p) override {
    std::lock_guard lock(m_);
    werte[n] = p;
    return true;
  }
  bool loeschen(const std::string& n) override {
    std::lock_guard lock(m_);
    return werte.erase(n) > 0;
  }
  std::map<std::string, std::string> werte;

 private:
  std::mutex m_;
  bool da_;
};

}  // namespace zelvarin::test
