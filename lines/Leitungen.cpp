#include "lines/Leitungen.h"

#include "core/base/Einstellungen.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/ArtikelDownload.h"
#include "lines/VerbindungsWache.h"

namespace zelvarin::lines {
namespace {

// Longer than any wait an article download can be in after its connection
// was aborted.
core::Millis abbruchFrist() {
  const auto zv = core::zeitvorgaben();
  return zv.antwortFrist + 4 * zv.haengerPause;
}

}  // namespace

Leitungen::Leitungen(LeitungenOptionen optionen)
    : optionen_(std::move(optionen)), lauf_(std::make_shared<core::Laufzustand>()) {
  auto tls = optionen_.tls ? optionen_.tls : std::make_shared<platform::TlsKontext>();
  for (int n = 1; n <= core::kMaxLeitungen; ++n) leitungen_[index(n)] = std::make_unique<Leitung>(n, tls);
  for (int n = 1; n <= core::kMaxLeitungen; ++n) arbeiter_[index(n)].thread = std::thread([this, n] { arbeiten(n); });
  stoppWache_ = std::thread([this] { stoppWache(); });
}

Leitungen::~Leitungen() {
  hilfsthreadsBeenden();
  {
    std::lock_guard lock(mutex_);
    ende_ = true;
  }
  for (auto& a : arbeiter_) a.cv.notify_one();
  core::benachrichtigen();
  for (auto& l : leitungen_) l->abbrechen();
  for (auto& a : arbeiter_) a.thread.join();
  stoppWache_.join();
}

void Leitungen::laufzustandSetzen(std::shared_ptr<core::Laufzustand> lauf) {
  if (!lauf) return;
  {
    std::lock_guard lock(mutex_);
    lauf_ = std::move(lauf);
  }
  anmeldesperre_.aufheben();
  laufWechsel_.fetch_add(1);
  core::benachrichtigen();
}

std::shared_ptr<core::Laufzustand> Leitungen::lauf() const {
  std::lock_guard lock(mutex_);
  return lauf_;
}

void Leitungen::arbeiten(int n) {
  const platform::PrioritaetsGruppe::Mitglied prioritaet(core::downloadPrioritaet());
  Leitung& l = leitung(n);
  Arbeiter& a = arbeiter_[index(n)];
  std::unique_lock lock(mutex_);
  for (;;) {
    a.cv.wait(lock, [&] { return ende_ || a.auftrag.has_value(); });
    if (!a.auftrag) return;
    core::ArtikelAuftrag auftrag = std::move(*a.auftrag);
    const std::uint64_t epoche = a.epoche;
    const std::shared_ptr<core::Laufzustand> lauf = lauf_;
    a.auftrag.reset();
    a.arbeitet = true;
    l.zustand().arbeitet = true;
    const bool ende = ende_;
    lock.unlock();

    const core::ArtikelErgebnis ergebnis =
        ende ? core::ArtikelErgebnis::Zurueck : DownloadArtikel(l, auftrag, server_, *lauf);
    // A line reset in the meantime has disowned this download: its count
    // belongs to the new pass.
    if (epoche == epoche_.load()) l.zustand().aktiv.fetch_sub(1);
    l.zustand().artikel.fetch_add(1);
    if (auftrag.rueckmeldung) auftrag.rueckmeldung->artikelBeendet(n, auftrag, ergebnis);

    lock.lock();
    a.arbeitet = false;
    l.zustand().arbeitet = false;
    leerlauf_.notify_all();
    // A line flagged meanwhile can be reconnected now.
    if (l.zustand().neuVerbinden.load()) core::benachrichtigen();
  }
}

void Leitungen::stoppWache() {
  const platform::PrioritaetsGruppe::Mitglied prioritaet(core::downloadPrioritaet());
  const auto ewig = core::Millis(3600000);
  while (!ende_.load()) {
    // A new run state starts the watch over.
    const std::uint64_t wechsel = laufWechsel_.load();
    const std::shared_ptr<core::Laufzustand> lauf = this->lauf();
    const auto anders = [&] { return ende_.load() || laufWechsel_.load() != wechsel; };
    core::warteBis([&] { return anders() || lauf->DownloadGestoppt(); }, ewig);
    if (anders() || !lauf->DownloadGestoppt()) continue;
    // A stop ends every running request at once instead of after its reply;
    // a request that starts later sees the stop itself.
    for (auto& l : leitungen_)
      if (l->zustand().anfrageLaeuft.load()) l->abbrechen();
    core::warteBis([&] { return anders() || !lauf->DownloadGestoppt(); }, ewig);
  }
}

bool Leitungen::leerlaufAbwarten(core::Millis hoechstens, int nur) {
  std::unique_lock lock(mutex_);
  return leerlauf_.wait_for(lock, hoechstens, [this, nur] {
    for (int n = 1; n <= core::kMaxLeitungen; ++n) {
      const Arbeiter& a = arbeiter_[index(n)];
      if ((nur == 0 || nur == n) && (a.auftrag || a.arbeitet)) return false;
    }
    return true;
  });
}

void Leitungen::alleFreigeben() {
  for (auto& l : leitungen_) {
    l->zustand().neuVerbinden = true;
    l->abbrechen();
  }
  leerlaufAbwarten(abbruchFrist());
  for (auto& l : leitungen_) l->freigeben();
}

void Leitungen::erstellen(int n) {
  // A download of an earlier run that still holds the old client is ended
  // first, so the QUIT never runs beside it.
  if (!leerlaufAbwarten(core::Millis(0), n)) {
    leitung(n).abbrechen();
    leerlaufAbwarten(abbruchFrist(), n);
  }
  leitung(n).erstellen();
}

bool Leitungen::verbinden(int n) {
  Leitung& l = leitung(n);
  if (anmeldesperre_.gesperrt() || !leerlaufAbwarten(abbruchFrist(), n)) return false;
  // The run's value; outside a run, the current settings.
  const auto lauf = this->lauf();
  const auto e = lauf ? lauf->einstellungen() : core::einstellungen();
  l.verbinden(lauf ? lauf->port() : e->Port, optionen_.ports, *e);
  if (l.anmeldungAbgelehnt()) anmeldesperre_.sperren(n, l.letzteAntwort());
  const int code = l.statusCode();
  return code == 250 || code == 281;
}

void Leitungen::watchdogStarten(std::function<void()> keineLeitung) {
  if (watchdog_.joinable()) {
    watchdogLauf_->StartLeitungenStop = true;
    watchdog_.join();
  }
  const auto lauf = this->lauf();
  watchdogLauf_ = lauf;
  lauf->StartLeitungenStop = false;
  watchdogLaeuft_ = true;
  watchdog_ = std::thread([this, lauf, keineLeitung = std::move(keineLeitung)] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(core::downloadPrioritaet());
    if (LeitungenUeberwachen(leitungen_, optionen_.ports, *lauf, &anmeldesperre_) == WaechterEnde::KeineLeitung &&
        keineLeitung)
      keineLeitung();
    watchdogLaeuft_ = false;
    core::benachrichtigen();
  });
}

void Leitungen::verbindungswacheStarten() {
  if (wache_.joinable()) {
    wacheLauf_->DownloadPruefStop = true;
    wache_.join();
  }
  const auto lauf = this->lauf();
  wacheLauf_ = lauf;
  lauf->DownloadPruefStop = false;
  wache_ = std::thread([this, lauf] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(core::downloadPrioritaet());
    VerbindungPruefen(leitungen_, *lauf, [this] { alleAbbrechen(); });
  });
}

void Leitungen::hilfsthreadsBeenden() {
  // Each thread is stopped through the state it was started with.
  if (watchdogLauf_) watchdogLauf_->StartLeitungenStop = true;
  if (wacheLauf_) wacheLauf_->DownloadPruefStop = true;
  const auto lauf = this->lauf();
  lauf->StartLeitungenStop = true;
  lauf->DownloadPruefStop = true;
  // A connection attempt of the watchdog would hold the join up to its
  // connect time-out: it is aborted (also one that starts meanwhile), and its
  // line stays flagged.
  if (watchdog_.joinable()) {
    const auto takt = core::zeitvorgaben().wachdogTakt;
    do {
      for (auto& l : leitungen_)
        if (l->zustand().anfrageLaeuft.load() && !l->zustand().arbeitet.load()) l->abbrechen();
    } while (!core::warteBis([this] { return !watchdogLaeuft_.load(); }, takt));
  }
  if (watchdog_.joinable()) watchdog_.join();
  if (wache_.joinable()) wache_.join();
  watchdogLauf_.reset();
  wacheLauf_.reset();
}

void Leitungen::pausieren(bool pause) { lauf()->LeitungenPause = pause; }

bool Leitungen::pauseBestaetigungAbwarten() {
  const auto lauf = this->lauf();
  lauf->LeitungenPauseBestaetigt = false;
  const auto fertig = [&] {
    return lauf->LeitungenPauseBestaetigt.load() || lauf->DownloadGestoppt() || !watchdogLaeuft_.load();
  };
  while (!core::warteBis(fertig, core::Millis(3600000))) {
  }
  return lauf->LeitungenPauseBestaetigt.load();
}

void Leitungen::leitungsstatusZuruecksetzen(core::LeitungsMenge verbunden) {
  epoche_.fetch_add(1);
  server_.ohneKopf = false;
  for (std::size_t i = 0; i < leitungen_.size(); ++i) {
    LeitungsZustand& z = leitungen_[i]->zustand();
    z.neuVerbinden = !verbunden.test(i);
    z.belegt = false;
    z.geschwindigkeit = 0.0;
    z.aktiv = 0;
  }
}

void Leitungen::fehlerzaehlerZuruecksetzen() {
  for (auto& l : leitungen_) l->zustand().fehler = 0;
}

core::LeitungsStand Leitungen::stand(int n) const {
  const Leitung& l = *leitungen_[index(n)];
  const LeitungsZustand& z = l.zustand();
  core::LeitungsStand s;
  s.vorhanden = l.hatKlient();
  s.neuVerbinden = z.neuVerbinden.load();
  s.belegt = z.belegt.load();
  s.aktiv = z.aktiv.load();
  s.geschwindigkeit = z.geschwindigkeit.load();
  s.artikel = z.artikel.load();
  s.bytes = z.bytesEmpfangen.load();
  s.fehler = z.fehler.load();
  return s;
}

void Leitungen::geschwindigkeitNullen(int n) { leitung(n).zustand().geschwindigkeit = 0.0; }

bool Leitungen::frei(int n) const {
  const Leitung& l = *leitungen_[index(n)];
  if (l.zustand().neuVerbinden.load() || l.zustand().belegt.load()) return false;
  // An abort closes an idle line's connection at once, before it is flagged.
  const auto k = l.klient();
  return k && k->State() == TNntpState::nntpReady;
}

bool Leitungen::uebergeben(int n, core::ArtikelAuftrag auftrag) {
  {
    std::lock_guard lock(mutex_);
    Arbeiter& a = arbeiter_[index(n)];
    if (ende_ || a.auftrag || !frei(n)) return false;
    LeitungsZustand& z = leitung(n).zustand();
    z.belegt = true;
    z.aktiv.fetch_add(1);
    a.auftrag = std::move(auftrag);
    a.epoche = epoche_.load();
  }
  arbeiter_[index(n)].cv.notify_one();
  return true;
}

void Leitungen::alleAbbrechen() {
  // Each line's connection goes, then the line asks to be connected again;
  // the downloads of the aborted pass return at once, drop their partial
  // files and free their lines. In this order the watchdog, which connects a
  // line as soon as it asks, never has a new connection closed under it: a
  // line that asked first and was aborted after its reconnect would pass for
  // connected, and every article handed to it would fail at once.
  for (auto& l : leitungen_) {
    l->abbrechen();
    l->zustand().neuVerbinden.getrennt();
  }
  leerlaufAbwarten(abbruchFrist());
  epoche_.fetch_add(1);
  for (auto& l : leitungen_) l->zustand().aktiv = 0;
}

}  // namespace zelvarin::lines
