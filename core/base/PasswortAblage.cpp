#include "core/base/PasswortAblage.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "platform/secrets.h"

namespace zelvarin::core {
namespace {

// What this process knows of the keyring installed now; starts afresh when
// another one was installed (tests do).
struct BundStand {
  std::mutex m;
  std::shared_ptr<platform::Schluesselbund> bund;
  std::optional<bool> verfuegbar;      // decided by the worker's first call
  std::optional<std::string> bekannt;  // what the keyring holds, as far as known
  bool gewarnt = false;                // the missing keyring was reported
};

// Never destroyed: a keyring call may still return on the worker while the
// process ends.
BundStand& bundStand(std::unique_lock<std::mutex>& lock) {
  static BundStand* const s = new BundStand;
  lock = std::unique_lock(s->m);
  auto bund = platform::schluesselbund();
  if (s->bund != bund) {
    s->bund = std::move(bund);
    s->verfuegbar.reset();
    s->bekannt.reset();
    s->gewarnt = false;
  }
  return *s;
}

// Set when the process ends: a job whose keyring call returns then touches
// nothing more (the settings, the store and the logs are going away).
std::atomic<bool> prozessEndet{false};

// The installed keyring and whether it answers; asks it the first time, so
// only the worker calls this.
std::shared_ptr<platform::Schluesselbund> bundFragen(bool& verfuegbar) {
  std::shared_ptr<platform::Schluesselbund> bund;
  {
    std::unique_lock<std::mutex> lock;
    bund = bundStand(lock).bund;
  }
  verfuegbar = bund->verfuegbar();  // may take the keyring's whole check time
  std::unique_lock<std::mutex> lock;
  BundStand& s = bundStand(lock);
  if (s.bund == bund) s.verfuegbar = verfuegbar;
  return bund;
}

void merken(const std::shared_ptr<platform::Schluesselbund>& bund, std::optional<std::string> wert) {
  std::unique_lock<std::mutex> lock;
  BundStand& s = bundStand(lock);
  if (s.bund == bund) s.bekannt = std::move(wert);
}

void lesen() {
  bool da = false;
  const auto bund = bundFragen(da);
  if (!da || prozessEndet) return;
  auto wert = bund->lesen(kPasswortImSchluesselbund);
  if (!wert || prozessEndet) return;
  merken(bund, wert);
  aendereEinstellungen([&](Einstellungen& e) {
    if (e.Password.empty()) e.Password = *wert;
  });
}

// Puts the current password into the keyring; true when it is kept there
// (an empty password needs no place).
bool ablegen(const std::string& passwort) {
  bool da = false;
  const auto bund = bundFragen(da);
  if (prozessEndet) return false;
  bool ok = passwort.empty();
  if (da) {
    {
      std::unique_lock<std::mutex> lock;
      const BundStand& s = bundStand(lock);
      if (s.bund == bund && s.bekannt && *s.bekannt == passwort) return true;
    }
    const bool erledigt = passwort.empty() ? bund->loeschen(kPasswortImSchluesselbund)
                                           : bund->speichern(kPasswortImSchluesselbund, passwort);
    if (prozessEndet) return false;
    if (erledigt) merken(bund, passwort);
    ok = ok || erledigt;
  }
  if (!ok) {
    bool melden = false;
    {
      std::unique_lock<std::mutex> lock;
      BundStand& s = bundStand(lock);
      melden = !s.gewarnt;
      s.gewarnt = true;
    }
    if (melden)
      HauptLogZeile(
          "Kein Schlüsselbund (Secret Service) erreichbar: das Passwort wird nur verwürfelt in den "
          "Einstellungen gespeichert.");
  }
  return ok;
}

// The one worker: jobs in order; a store request waiting is not queued
// again. Left to the end of the process (never destroyed), so a keyring that
// hangs at exit cannot hold the exit up.
class Arbeiter {
 public:
  Arbeiter() : thread_([this] { laufen(); }) {}

  void lesen() { einreihen([] { core::lesen(); }); }

  void ablegen(std::string passwort, PasswortFeld feld) {
    std::lock_guard lock(m_);
    passwort_ = std::move(passwort);
    feld_ = std::move(feld);
    if (ablageWartet_) return;
    ablageWartet_ = true;
    auftraege_.push_back([this] {
      std::string passwort;
      PasswortFeld f;
      {
        std::lock_guard l(m_);
        passwort = std::move(passwort_);
        f = std::move(feld_);
        ablageWartet_ = false;
      }
      if (einstellungen()->Password != passwort) return;
      const bool imBund = core::ablegen(passwort);
      if (f && !prozessEndet) f(passwort, imBund);
    });
    neu_.notify_all();
  }

  bool abwarten(std::chrono::milliseconds frist) {
    std::unique_lock lock(m_);
    return fertig_.wait_for(lock, frist, [this] { return auftraege_.empty() && !beschaeftigt_; });
  }

  // At the process's end: no further job starts, and the running one is
  // given a moment to finish.
  void beenden() {
    std::unique_lock lock(m_);
    auftraege_.clear();
    fertig_.wait_for(lock, std::chrono::seconds(2), [this] { return !beschaeftigt_; });
  }

 private:
  void einreihen(std::function<void()> job) {
    std::lock_guard lock(m_);
    auftraege_.push_back(std::move(job));
    neu_.notify_all();
  }

  void laufen() {
    std::unique_lock lock(m_);
    for (;;) {
      neu_.wait(lock, [this] { return !auftraege_.empty(); });
      if (prozessEndet) {
        auftraege_.clear();
        continue;
      }
      auto job = std::move(auftraege_.front());
      auftraege_.pop_front();
      beschaeftigt_ = true;
      lock.unlock();
      job();
      lock.lock();
      beschaeftigt_ = false;
      fertig_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable neu_, fertig_;
  std::deque<std::function<void()>> auftraege_;
  std::string passwort_;
  PasswortFeld feld_;
  bool ablageWartet_ = false;
  bool beschaeftigt_ = false;
  std::thread thread_;
};

// Made at the first keyring work, and never destroyed. What its jobs use is
// made before it, so the end of the process (which destroys such objects in
// the reverse order of their making) stops the worker before any of them.
Arbeiter& arbeiter() {
  static Arbeiter* const a = [] {
    {
      std::unique_lock<std::mutex> lock;
      bundStand(lock);
    }
    einstellungen();
    logZiel();
    LogVerzeichnis();
    auto* neu = new Arbeiter;
    std::atexit([] {
      prozessEndet = true;
      arbeiter().beenden();
    });
    return neu;
  }();
  return *a;
}

}  // namespace

PasswortPlatz bekannterPasswortPlatz(const std::string& passwort) {
  if (passwort.empty()) return PasswortPlatz::Schluesselbund;
  std::unique_lock<std::mutex> lock;
  const BundStand& s = bundStand(lock);
  if (!s.verfuegbar) return PasswortPlatz::Unbekannt;
  if (!*s.verfuegbar) return PasswortPlatz::Store;
  return s.bekannt && *s.bekannt == passwort ? PasswortPlatz::Schluesselbund : PasswortPlatz::Unbekannt;
}

std::optional<std::string> bekanntesPasswort() {
  std::unique_lock<std::mutex> lock;
  return bundStand(lock).bekannt;
}

void PasswortLesenLassen() { arbeiter().lesen(); }
void PasswortAblegenLassen(std::string passwort, PasswortFeld feldSchreiben) {
  arbeiter().ablegen(std::move(passwort), std::move(feldSchreiben));
}
bool PasswortAbwarten(std::chrono::milliseconds frist) { return arbeiter().abwarten(frist); }

}  // namespace zelvarin::core
