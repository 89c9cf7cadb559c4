#pragma once
// Questions of the transfer tab answered by a test: every dialog is recorded
// and answered from a queue (each dialog's default once it is empty); the
// folder-name dialog returns the queued names (cancel once empty).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/transfer/Rueckfragen.h"

namespace zelvarin::test {

class FragenRecorder final : public app::Rueckfragen {
 public:
  core::Knopf frage(const core::Dialog& d, QWidget*) override {
    dialoge.push_back(d);
    if (antworten.empty()) return d.standard;
    const core::Knopf k = antworten.front();
    antworten.pop_front();
    return k;
  }
  std::optional<std::string> verzeichnisname(const std::string& vorschlag, QWidget*) override {
    vorschlaege.push_back(vorschlag);
    if (namen.empty()) return std::nullopt;
    auto n = namen.front();
    namen.pop_front();
    return n;
  }
  std::vector<std::string> texte() const {
    std::vector<std::string> t;
    for (const auto& d : dialoge) t.push_back(d.text);
    return t;
  }

  std::deque<core::Knopf> antworten;
  std::deque<std::optional<std::string>> namen;
  std::vector<core::Dialog> dialoge;
  std::vector<std::string> vorschlaege;
};

}  // namespace zelvarin::test
