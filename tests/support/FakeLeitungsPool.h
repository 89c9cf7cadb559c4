#pragma once
// Lines without a network for the tests of the dispatcher and the runs. Each
// hand-out runs the scripted behaviour on a thread of its own; a small
// watchdog connects flagged lines, acknowledges pauses and sets the download
// state to "no line" when none can be connected.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"

namespace zelvarin::test {

class FakeLeitungsPool final : public core::LeitungsPool {
 public:
  struct Uebergabe {
    int leitung;
    std::string messageId;
    std::uint64_t durchgang;
    core::Funktion funktion;
    int nice;  // of the thread that handed it out
  };
  // What line `leitung` does with an article, on its worker thread. The
  // default streams the message-ID as the body into the hand-out's sink
  // (the cache file's text is the message-ID) and reports Fertig; in a
  // check run it only reports Fertig.
  using Verhalten = std::function<core::ArtikelErgebnis(int leitung, const core::ArtikelAuftrag&)>;

  FakeLeitungsPool();
  ~FakeLeitungsPool() override;

  void setzeVerhalten(Verhalten v);
  void setzeVerbindbar(bool verbindbar);
  // Lines 1..n exist and are connected at once (dispatcher tests, no watchdog).
  void leitungenBereit(int anzahl);
  // What the displays read of line n from now on, as the line would report it.
  void setzeStand(int leitung, const core::LeitungsStand& stand);
  // The next `mal` hand-outs throw `text`, as a broken line pool would.
  void setzeUebergabeFehler(int mal, std::string text);
  // What the connection watch does on a stalled line.
  void verbindungVerloren();
  // Waits until every worker has ended.
  void workerAbwarten();
  // The run state the pool works for (its own until a run hands it one).
  std::shared_ptr<core::Laufzustand> laufzustand() const;

  std::vector<Uebergabe> uebergaben() const;
  int erstellt() const { return erstellt_.load(); }
  int verbunden() const { return verbunden_.load(); }
  int freigegeben() const { return freigegeben_.load(); }
  int wachenGestartet() const { return wachenGestartet_.load(); }

  // core::LeitungsPool
  void laufzustandSetzen(std::shared_ptr<core::Laufzustand> lauf) override;
  void alleFreigeben() override;
  void erstellen(int leitung) override;
  bool verbinden(int leitung) override;
  void watchdogStarten(std::function<void()> keineLeitung = {}) override;
  void verbindungswacheStarten() override;
  void hilfsthreadsBeenden() override;
  void pausieren(bool pause) override;
  bool pauseBestaetigungAbwarten() override;
  void leitungsstatusZuruecksetzen(core::LeitungsMenge verbunden = {}) override;
  void fehlerzaehlerZuruecksetzen() override;
  core::LeitungsStand stand(int leitung) const override;
  void geschwindigkeitNullen(int leitung) override;
  bool frei(int leitung) const override;
  bool uebergeben(int leitung, core::ArtikelAuftrag auftrag) override;
  void alleAbbrechen() override;

 private:
  static core::ArtikelErgebnis standardVerhalten(int leitung, const core::ArtikelAuftrag& auftrag);
  void arbeiten(int leitung, core::ArtikelAuftrag auftrag);
  void watchdog(const std::shared_ptr<core::Laufzustand>& lauf, const std::function<void()>& keineLeitung);
  static bool gueltig(int leitung) { return leitung >= 1 && leitung <= core::kMaxLeitungen; }

  mutable std::mutex mutex_;
  std::shared_ptr<core::Laufzustand> lauf_;
  std::array<core::LeitungsStand, core::kMaxLeitungen + 1> leitungen_{};
  Verhalten verhalten_;
  bool verbindbar_ = true;
  int uebergabeFehler_ = 0;
  std::string uebergabeFehlerText_;
  std::vector<Uebergabe> uebergaben_;
  std::vector<std::thread> worker_;
  std::thread watchdog_;
  std::atomic<bool> watchdogLaeuft_{false};
  std::atomic<bool> watchdogStop_{false};
  std::atomic<int> erstellt_{0}, verbunden_{0}, freigegeben_{0}, wachenGestartet_{0};
};

}  // namespace zelvarin::test
