#pragma once
// A user interface for tests and the headless driver: it records every status
// text, memo line, memo clear and dialog, and answers dialogs from a scripted
// queue, or with each dialog's default once the queue is empty. Safe to call
// from any thread; the wait helpers end as soon as the awaited entry arrives,
// or give false at their time-out.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Oberflaeche.h"

namespace zelvarin::test {

class UiRecorder final : public core::Oberflaeche {
 public:
  using Dauer = std::chrono::milliseconds;
  static constexpr Dauer kWarteGrenze{5000};

  void statusSetzen(const std::string& text) override;
  void memoZeile(int memo, const std::string& zeile) override;
  void memoLeeren(int memo) override;
  core::Knopf dialog(const core::Dialog& d) override;

  // The next dialogs get these answers, in order.
  void antworten(std::vector<core::Knopf> antworten);

  std::vector<std::string> statusTexte() const;
  std::string letzterStatus() const;
  // What memo `memo` holds now (lines since its last clear).
  std::vector<std::string> memo(int memo) const;
  // Every line memo `memo` ever received, clears ignored.
  std::vector<std::string> memoVerlauf(int memo) const;
  int memoLeerungen(int memo) const;
  std::vector<core::Dialog> dialoge() const;
  void vergessen();  // drops everything recorded and the scripted answers

  // True once memo `memo` has received a line containing `text`.
  bool warteAufZeile(int memo, std::string_view text, Dauer grenze = kWarteGrenze) const;
  // True once a status text containing `text` was set.
  bool warteAufStatus(std::string_view text, Dauer grenze = kWarteGrenze) const;
  // True once at least `anzahl` dialogs were shown.
  bool warteAufDialoge(std::size_t anzahl, Dauer grenze = kWarteGrenze) const;

 private:
  struct Memo {
    std::vector<std::string> inhalt, verlauf;
    int leerungen = 0;
  };
  mutable std::mutex mutex_;
  mutable std::condition_variable neu_;
  std::vector<std::string> status_;
  std::map<int, Memo> memos_;
  std::vector<core::Dialog> dialoge_;
  std::deque<core::Knopf> antworten_;
};

// Installs a fresh recorder as the program's interface for its lifetime.
class ScopedUiRecorder {
 public:
  ScopedUiRecorder();
  ~ScopedUiRecorder();
  ScopedUiRecorder(const ScopedUiRecorder&) = delete;
  ScopedUiRecorder& operator=(const ScopedUiRecorder&) = delete;
  UiRecorder& operator*() const { return *ui_; }
  UiRecorder* operator->() const { return ui_.get(); }

 private:
  std::shared_ptr<UiRecorder> ui_;
};

}  // namespace zelvarin::test
