#pragma once
// A keyring in memory for tests: present or missing as the test says, every
// password kept in `werte` by its name. Not thread-safe; tests use it from
// one thread.
#include <map>
#include <optional>
#include <string>

#include "platform/secrets.h"

namespace zelvarin::test {

class SpeicherSchluesselbund : public platform::Schluesselbund {
 public:
  explicit SpeicherSchluesselbund(bool da = true) : da_(da) {}
  bool verfuegbar() override { return da_; }
  std::optional<std::string> lesen(const std::string& n) override {
    auto it = werte.find(n);
    return it == werte.end() ? std::nullopt : std::optional(it->second);
  }
  bool speichern(const std::string& n, const std::string& p) override {
    werte[n] = p;
    return true;
  }
  bool loeschen(const std::string& n) override { return werte.erase(n) > 0; }
  std::map<std::string, std::string> werte;

 private:
  bool da_;
};

}  // namespace zelvarin::test
