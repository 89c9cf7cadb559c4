/*
 * Plays a pool of lines in memory. uebergeben marks a line busy, records the hand-out and starts a
 * worker, on which arbeiten runs the script, frees the line and reports the result. The flag
 * neuVerbinden ties the parts together: an abort or the result Zurueck sets it, uebergeben refuses
 * a line that has it, and the watchdog clears it while connecting is allowed. mutex_ guards the
 * line table, the script and the records; the counters and watchdog flags are atomics.
 */
#include "support/FakeLeitungsPool.h"

#include <fstream>
#include <stdexcept>

#include "core/run/ArtikelAblage.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/prioritaet.h"

namespace zelvarin::test {

using core::ArtikelErgebnis;

FakeLeitungsPool::FakeLeitungsPool()
    : lauf_(std::make_shared<core::Laufzustand>()), verhalten_(standardVerhalten) {}

void FakeLeitungsPool::laufzustandSetzen(std::shared_ptr<core::Laufzustand> lauf) {
  if (!lauf) return;
  std::lock_guard lock(mutex_);
  lauf_ = std::move(lauf);
}

std::shared_ptr<core::Laufzustand> FakeLeitungsPool::laufzustand() const {
  std::lock_guard lock(mutex_);
  return lauf_;
}

FakeLeitungsPool::~FakeLeitungsPool() {
  // Both kinds of thread use the members through `this`, so they are joined before any member is
  // destroyed.
  hilfsthreadsBeenden();
  workerAbwarten();
}

ArtikelErgebnis FakeLeitungsPool::standardVerhalten(int leitung, const core::ArtikelAuftrag& auftrag) {
  // With an ablage the body goes through its sink, and a failed uebernehmen becomes Zurueck, which
  // makes arbeiten flag the line for reconnecting.
  if (auftrag.funktion == core::Funktion::Download && auftrag.ablage) {
    auto senke = auftrag.ablage->oeffnen(auftrag, leitung, {});
    senke->schreiben(auftrag.messageId.data(), auftrag.messageId.size());
    return senke->uebernehmen() ? ArtikelErgebnis::Fertig : ArtikelErgebnis::Zurueck;
  }
  if (auftrag.funktion == core::Funktion::Download) {
    // Written under a temporary name and renamed, as a cache file must be.
    auto tmp = auftrag.cacheDatei;
    tmp += ".tmp";
    std::ofstream(tmp, std::ios::binary) << auftrag.messageId;
    std::filesystem::rename(tmp, auftrag.cacheDatei);
  }
  return ArtikelErgebnis::Fertig;
}

void FakeLeitungsPool::setzeVerhalten(Verhalten v) {
  std::lock_guard lock(mutex_);
  // An empty function selects the default; calling it would throw, and arbeiten would turn that
  // into Zurueck.
  verhalten_ = v ? std::move(v) : Verhalten(standardVerhalten);
}

void FakeLeitungsPool::setzeVerbindbar(bool verbindbar) {
  std::lock_guard lock(mutex_);
  verbindbar_ = verbindbar;
}

void FakeLeitungsPool::setzeStand(int leitung, const core::LeitungsStand& stand) {
  if (!gueltig(leitung)) return;
  std::lock_guard lock(mutex_);
  leitungen_[leitung] = stand;
}

void FakeLeitungsPool::setzeUebergabeFehler(int mal, std::string text) {
  std::lock_guard lock(mutex_);
  uebergabeFehler_ = mal;
  uebergabeFehlerText_ = std::move(text);
}

void FakeLeitungsPool::leitungenBereit(int anzahl) {
  std::lock_guard lock(mutex_);
  for (int n = 1; n <= core::kMaxLeitungen; ++n) {
    leitungen_[n].vorhanden = n <= anzahl;
    leitungen_[n].neuVerbinden = n > anzahl;
  }
}

// Takes the threads out under the lock but joins them without it, because arbeiten needs mutex_ to
// finish and would otherwise deadlock. Not to be called from a worker, for instance out of its
// rueckmeldung: it would join itself.
void FakeLeitungsPool::workerAbwarten() {
  std::vector<std::thread> worker;
  {
    std::lock_guard lock(mutex_);
    worker.swap(worker_);
  }
  for (auto& t : worker) t.join();
}

std::vector<FakeLeitungsPool::Uebergabe> FakeLeitungsPool::uebergaben() const {
  std::lock_guard lock(mutex_);
  return uebergaben_;
}

void FakeLeitungsPool::alleFreigeben() {
  workerAbwarten();  // no client goes while a worker may use it
  std::lock_guard lock(mutex_);
  for (auto& l : leitungen_) l = core::LeitungsStand{};
  freigegeben_.fetch_add(1);
}

void FakeLeitungsPool::erstellen(int leitung) {
  if (!gueltig(leitung)) return;
  std::lock_guard lock(mutex_);
  leitungen_[leitung] = core::LeitungsStand{};
  leitungen_[leitung].vorhanden = true;
  erstellt_.fetch_add(1);
}

bool FakeLeitungsPool::verbinden(int leitung) {
  if (!gueltig(leitung)) return false;
  std::lock_guard lock(mutex_);
  // Failed attempts count too. The line's neuVerbinden flag is left as it is.
  verbunden_.fetch_add(1);
  return leitungen_[leitung].vorhanden && verbindbar_;
}

void FakeLeitungsPool::watchdogStarten(std::function<void()> keineLeitung) {
  // An earlier watchdog has to be joined first, since assigning to a running std::thread ends the
  // process. watchdogLaeuft_ is set before the thread starts, so pauseBestaetigungAbwarten cannot
  // take a starting watchdog for an ended one.
  hilfsthreadsBeenden();
  watchdogStop_ = false;
  watchdogLaeuft_ = true;
  watchdog_ = std::thread([this, lauf = laufzustand(), k = std::move(keineLeitung)] { watchdog(lauf, k); });
}

void FakeLeitungsPool::watchdog(const std::shared_ptr<core::Laufzustand>& lauf,
                                const std::function<void()>& keineLeitung) {
  const auto takt = core::zeitvorgaben().wachdogTakt;
  lauf->StartLeitungenStop = false;
  while (!lauf->StartLeitungenStop.load() && !watchdogStop_.load() && !lauf->DownloadGestoppt()) {
    core::warteBis([&] { return lauf->StartLeitungenStop.load() || watchdogStop_.load(); }, takt);
    // No line is connected during a pause. The confirmation is set again on each pass, because
    // pauseBestaetigungAbwarten clears it before waiting.
    if (lauf->LeitungenPause.load()) {
      lauf->LeitungenPauseBestaetigt = true;
      continue;
    }
    bool alleGetrennt = true;
    bool uebersprungen = false;
    {
      std::lock_guard lock(mutex_);
      for (int n = 1; n <= core::kMaxLeitungen; ++n) {
        auto& l = leitungen_[n];
        if (l.vorhanden && l.neuVerbinden) {
          // As the real watchdog: a line whose worker is still returning is
          // not tried in this pass, so it does not count as unconnectable.
          if (l.belegt) uebersprungen = true;
          else if (verbindbar_) l.neuVerbinden = false;
        }
        alleGetrennt = alleGetrennt && l.neuVerbinden;
      }
    }
    if (alleGetrennt && !uebersprungen) {
      // Called without mutex_, so the callback may use the pool, but not hilfsthreadsBeenden,
      // which would join this very thread.
      if (keineLeitung) keineLeitung();
      break;
    }
  }
  watchdogLaeuft_ = false;
  core::benachrichtigen();
}

void FakeLeitungsPool::verbindungswacheStarten() { wachenGestartet_.fetch_add(1); }

void FakeLeitungsPool::hilfsthreadsBeenden() {
  // The flag is set before the notification, so the woken watchdog finds it. The joinable test
  // lets this be called repeatedly or without a watchdog.
  watchdogStop_ = true;
  core::benachrichtigen();
  if (watchdog_.joinable()) watchdog_.join();
}

void FakeLeitungsPool::pausieren(bool pause) { laufzustand()->LeitungenPause = pause; }

bool FakeLeitungsPool::pauseBestaetigungAbwarten() {
  const auto lauf = laufzustand();
  // Cleared first, so that a confirmation left from an earlier pause does not count. The wait also
  // ends when the download stops or no watchdog runs, and the result is then false unless a
  // confirmation came as well.
  lauf->LeitungenPauseBestaetigt = false;
  const auto takt = core::zeitvorgaben().pauseTakt;
  for (;;) {
    const auto fertig = [&] {
      return lauf->LeitungenPauseBestaetigt.load() || lauf->DownloadGestoppt() || !watchdogLaeuft_.load();
    };
    if (core::warteBis(fertig, takt))
      return lauf->LeitungenPauseBestaetigt.load();
  }
}

void FakeLeitungsPool::leitungsstatusZuruecksetzen(core::LeitungsMenge verbunden) {
  std::lock_guard lock(mutex_);
  for (int n = 1; n <= core::kMaxLeitungen; ++n) {
    auto& l = leitungen_[n];
    l.neuVerbinden = !verbunden.test(static_cast<std::size_t>(n - 1));
    l.geschwindigkeit = 0;
    l.aktiv = 0;
  }
}

void FakeLeitungsPool::fehlerzaehlerZuruecksetzen() {
  std::lock_guard lock(mutex_);
  for (auto& l : leitungen_) l.fehler = 0;
}

core::LeitungsStand FakeLeitungsPool::stand(int leitung) const {
  if (!gueltig(leitung)) return {};
  std::lock_guard lock(mutex_);
  return leitungen_[leitung];
}

void FakeLeitungsPool::geschwindigkeitNullen(int leitung) {
  if (!gueltig(leitung)) return;
  std::lock_guard lock(mutex_);
  leitungen_[leitung].geschwindigkeit = 0;
}

bool FakeLeitungsPool::frei(int leitung) const {
  if (!gueltig(leitung)) return false;
  std::lock_guard lock(mutex_);
  const auto& l = leitungen_[leitung];
  return l.vorhanden && !l.neuVerbinden && !l.belegt;
}

bool FakeLeitungsPool::uebergeben(int leitung, core::ArtikelAuftrag auftrag) {
  if (!gueltig(leitung)) return false;
  std::lock_guard lock(mutex_);
  auto& l = leitungen_[leitung];
  if (!l.vorhanden || l.neuVerbinden || l.belegt) return false;
  // Tested after the refusals, so a refused hand-out uses up no scripted failure, and before
  // belegt is set, so the line stays free after the throw.
  if (uebergabeFehler_ > 0) {
    --uebergabeFehler_;
    throw std::runtime_error(uebergabeFehlerText_);
  }
  l.belegt = true;
  ++l.aktiv;
  // The record copies the message-ID before the next statement moves the order into the worker.
  uebergaben_.push_back(
      {leitung, auftrag.messageId, auftrag.durchgang, auftrag.funktion, platform::niceVon(platform::threadId())});
  worker_.emplace_back([this, leitung, a = std::move(auftrag)]() mutable { arbeiten(leitung, std::move(a)); });
  return true;
}

void FakeLeitungsPool::arbeiten(int leitung, core::ArtikelAuftrag auftrag) {
  Verhalten verhalten;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy, so the script runs without the lock and may call the pool, and
    // setzeVerhalten can replace it meanwhile.
    verhalten = verhalten_;
  }
  // Stays in force when the script throws; an exception leaving the thread would end the process.
  ArtikelErgebnis ergebnis = ArtikelErgebnis::Zurueck;
  try {
    ergebnis = verhalten(leitung, auftrag);
  } catch (...) {
  }
  {
    std::lock_guard lock(mutex_);
    auto& l = leitungen_[leitung];
    l.belegt = false;
    // alleAbbrechen may have set the count to 0 while this worker ran; 0 - 1 is then held at 0.
    l.aktiv = std::max(0, l.aktiv - 1);
    l.geschwindigkeit = 100;
    ++l.artikel;
    if (ergebnis == ArtikelErgebnis::Zurueck) l.neuVerbinden = true;
    if (ergebnis == ArtikelErgebnis::KopfFehlt) ++l.fehler;
  }
  // Reported after the line is freed and the lock released, so the receiver can query the pool or
  // hand out again from here.
  if (auftrag.rueckmeldung) auftrag.rueckmeldung->artikelBeendet(leitung, auftrag, ergebnis);
}

void FakeLeitungsPool::verbindungVerloren() {
  alleAbbrechen();
  laufzustand()->Verbindungsabbruch = true;
}

// Running workers are not stopped: belegt stays set until arbeiten ends, and the watchdog skips
// the line until then.
void FakeLeitungsPool::alleAbbrechen() {
  std::lock_guard lock(mutex_);
  for (int n = 1; n <= core::kMaxLeitungen; ++n) {
    leitungen_[n].neuVerbinden = true;
    leitungen_[n].aktiv = 0;
  }
}

}  // namespace zelvarin::test
