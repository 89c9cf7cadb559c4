#pragma once
// The engine's user for tests: it records every event (rows with the status
// they had, list changes, run phases and outcomes, the job's figures with the
// panel and tray texts the app makes of them, gauge, status texts, memo lines and clears, dialogs), and answers dialogs from a scripted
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

#include "core/run/Ereignisse.h"

namespace zelvarin::test {

class UiRecorder final : public core::Ereignisse {
 public:
  using Dauer = std::chrono::milliseconds;
  static constexpr Dauer kWarteGrenze{5000};
  struct Gauge {
    int minimum, maximum, position;
    bool operator==(const Gauge&) const = default;
  };

  void zeileGeaendert(const core::TransferItemPtr& zeile) override;
  void listeGeaendert() override;
  void phase(core::LaufPhase phase) override;
  void laufEnde(const core::Laufende& ende) override;
  void statistik(const core::Statistik& stand, unsigned felder) override;
  void trayHinweis(const core::TrayHinweis& hinweis) override;
  void trayAnimation(bool an) override;
  void statusSetzen(const std::string& text) override;
  void memoZeile(int memo, const std::string& zeile) override;
  void memoLeeren(int memo) override;
  core::Knopf dialog(const core::Dialog& d) override;

  // The next dialogs get these answers, in order.
  void antworten(std::vector<core::Knopf> antworten);

  // Every status row `name` was shown with, in order.
  std::vector<core::ItemStatus> zeilenStatus(const std::string& name) const;
  int listenAenderungen() const;
  std::vector<core::LaufPhase> phasen() const;
  std::vector<core::Laufende> enden() const;
  // Every text panel `nummer` was given, in order (services/Statistiktexte).
  std::vector<std::string> panelTexte(int nummer) const;
  std::vector<Gauge> gauges() const;
  std::vector<std::string> trayHinweise() const;  // as texts
  std::vector<bool> trayAnimationen() const;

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
  // Runs `eintragen` under the lock and wakes the waiters.
  template <typename F>
  void aufnehmen(F eintragen) {
    std::lock_guard lock(mutex_);
    eintragen();
    neu_.notify_all();
  }
  // A copy of `feld`, taken under the lock.
  template <typename T>
  T kopie(const T& feld) const {
    std::lock_guard lock(mutex_);
    return feld;
  }
  struct Memo {
    std::vector<std::string> inhalt, verlauf;
    int leerungen = 0;
  };
  mutable std::mutex mutex_;
  mutable std::condition_variable neu_;
  std::map<std::string, std::vector<core::ItemStatus>> zeilen_;
  int listenAenderungen_ = 0;
  std::vector<core::LaufPhase> phasen_;
  std::vector<core::Laufende> enden_;
  std::map<int, std::vector<std::string>> panels_;
  std::vector<Gauge> gauges_;
  std::vector<std::string> hinweise_;
  std::vector<bool> animationen_;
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
