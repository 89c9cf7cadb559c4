#pragma once
// The download lines behind the runs' line pool: one client and one
// long-lived article worker per line, the watchdog, the connection watch, and
// a stop guard that ends every running request as soon as the run stops.
// All of them work for the run whose state the pool was given last.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/Anmeldesperre.h"
#include "lines/ArtikelDownload.h"
#include "lines/LeitungsWaechter.h"

namespace zelvarin::lines {

struct LeitungenOptionen {
  Portzyklus ports = kStandardPortzyklus;
  // Trust of TLS connections; none: the system's CAs.
  std::shared_ptr<platform::TlsKontext> tls;
};

class Leitungen final : public core::LeitungsPool {
 public:
  explicit Leitungen(LeitungenOptionen optionen = {});
  ~Leitungen() override;
  Leitungen(const Leitungen&) = delete;
  Leitungen& operator=(const Leitungen&) = delete;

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
  std::optional<std::string> anmeldungAbgelehnt() const override { return anmeldesperre_.antwort(); }

  // The line itself (1..20), for the watch and for tests.
  Leitung& leitung(int n) { return *leitungen_[index(n)]; }

 private:
  struct Arbeiter {
    std::optional<core::ArtikelAuftrag> auftrag;  // handed out, not yet taken
    std::uint64_t epoche = 0;                     // line reset count at the hand-out
    bool arbeitet = false;                        // taken, not yet reported
    // Each worker waits on its own: a hand-out wakes only its line.
    std::condition_variable cv;
    std::thread thread;
  };

  static std::size_t index(int n) { return static_cast<std::size_t>(n - 1); }
  std::shared_ptr<core::Laufzustand> lauf() const;
  void arbeiten(int n);
  void stoppWache();
  // Waits until no line (or only line `nur`) has an article in hand; false
  // after `hoechstens`.
  bool leerlaufAbwarten(core::Millis hoechstens, int nur = 0);

  const LeitungenOptionen optionen_;
  LeitungsTabelle leitungen_;

  mutable std::mutex mutex_;  // guards arbeiter_, ende_ and lauf_
  std::shared_ptr<core::Laufzustand> lauf_;
  std::atomic<std::uint64_t> laufWechsel_{0};  // counts the calls of laufzustandSetzen
  std::condition_variable leerlauf_;  // a worker has reported its article
  std::array<Arbeiter, core::kMaxLeitungen> arbeiter_;
  std::atomic<bool> ende_{false};
  // Raised by every line reset and abort; a download handed out before it
  // no longer counts for its line.
  std::atomic<std::uint64_t> epoche_{0};
  // Learned anew in every pass: the settings may name another server.
  ServerWissen server_;
  // A refused login holds for the rest of the run.
  Anmeldesperre anmeldesperre_;

  std::thread stoppWache_;
  std::thread watchdog_;
  std::thread wache_;
  // The run states the watchdog and the connection watch were started with;
  // used by the run's thread only (it starts and stops them).
  std::shared_ptr<core::Laufzustand> watchdogLauf_, wacheLauf_;
  std::atomic<bool> watchdogLaeuft_{false};
};

}  // namespace zelvarin::lines
