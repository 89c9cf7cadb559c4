/*
 * Carries engine reports to the GUI thread along two paths. Memo text, status, row changes and
 * figures are stored under `mutex_` and flushed together by one queued call; phases, tray changes
 * and completions are queued one by one. `Ereignisziel` is the object the engine holds, and it
 * forwards under its own lock until the destructor detaches it. Completions of runs and imports
 * flush the stored reports before they tell their listener, which so finds the view up to date.
 * Par/rar jobs run on a separate worker thread, one at a time.
 */
#include "app/engine/EngineAdapter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <ctime>
#include <set>

#include "app/shell/Shellhelfer.h"
#include "app/transfer/Rueckfragen.h"
#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/run/CacheBedarf.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/ParRarEinstellungen.h"
#include "services/ParRarUmschalten.h"
#include "services/Statistiktexte.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
bool aufGuiThread(const QObject* o) { return QThread::currentThread() == o->thread(); }

}  // namespace

// The engine's event interface: every call is turned into a delivery of the
// adapter on the GUI thread (queued, bursts gathered); a question waits for
// the GUI thread's answer.
class EngineAdapter::Ereignisziel final : public core::Ereignisse {
 public:
  explicit Ereignisziel(EngineAdapter* adapter) : adapter_(adapter) {}
  // Taking the lock waits for a report that is just being forwarded. Afterwards reports are
  // dropped and new questions get their default answer.
  void abkoppeln() {
    std::lock_guard lock(mutex_);
    adapter_ = nullptr;
  }
  void zeileGeaendert(const core::TransferItemPtr&) override {
    mitAdapter([](EngineAdapter& a) { a.vormerken(a.zeilen_); });
  }
  void listeGeaendert() override {
    mitAdapter([](EngineAdapter& a) { a.vormerken(a.liste_geaendert_); });
  }
  void phase(core::LaufPhase phase) override {
    // Posted singly, so no phase is swallowed by a later one. Text reported after a phase can
    // still arrive before it, when a gathered delivery was already queued ahead of the phase.
    mitAdapter([phase](EngineAdapter& a) { a.posten([&a, phase] { emit a.laufPhaseErreicht(phase); }); });
  }
  void statistik(const core::Statistik& stand, unsigned felder) override {
    mitAdapter([&](EngineAdapter& a) { a.statistikVormerken(stand, felder); });
  }
  void trayHinweis(const core::TrayHinweis& hinweis) override {
    const QString t = qs(services::TrayText(hinweis));
    mitAdapter([t](EngineAdapter& a) { a.posten([&a, t] { emit a.trayHinweisGesetzt(t); }); });
  }
  void trayAnimation(bool an) override {
    mitAdapter([an](EngineAdapter& a) { a.posten([&a, an] { emit a.trayAnimationGeschaltet(an); }); });
  }
  void statusSetzen(const std::string& text) override { melden({Meldung::Art::Status, 0, text}); }
  void memoZeile(int memo, const std::string& zeile) override { melden({Meldung::Art::Zeile, memo, zeile}); }
  void memoLeeren(int memo) override { melden({Meldung::Art::Leeren, memo, {}}); }
  core::Knopf dialog(const core::Dialog& d) override {
    // Only the pointer is copied under the lock. Holding the lock while the user decides would
    // stall the other reporting threads, and the GUI thread too as soon as it reported something
    // itself.
    QPointer<EngineAdapter> ziel;
    {
      std::lock_guard lock(mutex_);
      ziel = adapter_;
    }
    if (!ziel) return d.standard;
    // A blocking queued call to the caller's own thread would deadlock.
    if (aufGuiThread(ziel)) return ziel->dialogBeantworten(d);
    core::Knopf antwort = d.standard;
    QMetaObject::invokeMethod(
        ziel, [&] { antwort = ziel->dialogBeantworten(d); }, Qt::BlockingQueuedConnection);
    return antwort;
  }

 private:
  template <typename F>
  void mitAdapter(F&& f) {
    // The callables passed in store or queue and emit nothing directly, so the lock is held
    // briefly. The order is this mutex first, then the adapter's.
    std::lock_guard lock(mutex_);
    if (adapter_) f(*adapter_);
  }
  void melden(Meldung m) {
    mitAdapter([&](EngineAdapter& a) { a.melden(std::move(m)); });
  }
  std::mutex mutex_;  // guards adapter_, so no call reaches a destroyed adapter
  EngineAdapter* adapter_;
};

EngineAdapter::EngineAdapter(EngineBau bauen, QObject* eltern)
    : QObject(eltern),
      dialogAntwort_([](const core::Dialog& d) { return Meldungsfenster{}.frage(d, nullptr); }) {
  einstellungen_ = std::make_unique<core::EinstellungenBeobachtung>(
      [this](const std::shared_ptr<const core::Einstellungen>&) { posten([this] { emit einstellungenGeaendert(); }); });
  ereignisse_ = std::make_shared<Ereignisziel>(this);
  // The logs reach the window through the same object, as their own sink.
  core::setzeLogZiel(ereignisse_);
  core::LaufUmgebung u;
  u.ordnerOeffnen = [this](const fs::path& ordner) {
    const QString o = qs(ordner.string());
    posten([this, o] { emit ordnerOeffnenVerlangt(o); });
  };
  // The window's timer checks the disk every period, during runs too.
  u.festplattenWache = false;
  engine_ = bauen(ereignisse_, std::move(u));
}

EngineAdapter::EngineAdapter(lines::LeitungenOptionen leitungen, QObject* eltern)
    : EngineAdapter(
          [leitungen = std::move(leitungen)](std::shared_ptr<core::Ereignisse> e, core::LaufUmgebung u) {
            return std::make_unique<core::Engine>(std::move(e), std::make_unique<lines::Leitungen>(leitungen),
                                                  std::move(u));
          },
          eltern) {}

void EngineAdapter::posten(std::function<void()> arbeit) {
  QMetaObject::invokeMethod(this, std::move(arbeit), Qt::QueuedConnection);
}

// `merker` must be one of the flags `mutex_` guards; as a reference it is not read or written
// before the lock is held.
void EngineAdapter::vormerken(bool& merker) {
  std::lock_guard lock(mutex_);
  merker = true;
  zustellen();
}

void EngineAdapter::statistikVormerken(const core::Statistik& stand, unsigned felder) {
  // The newest figures, and every figure changed since the last delivery.
  std::lock_guard lock(mutex_);
  statistik_ = stand;
  // Two reports with field bits 1 and 4 leave 5 here, and one delivery brings both fields with the
  // second report's figures.
  statistikFelder_ |= felder;
  zustellen();
}

EngineAdapter::~EngineAdapter() {
  // A question of the run is answered with its default from now on; one the
  // run has already asked is served by the events processed below.
  dialogAntwort_ = nullptr;
  // The run's thread may be blocked in a question that needs this thread's event loop, so a plain
  // wait for the run could hang.
  if (laeuft()) abbrechen();
  while (laeuft()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Detached only once the run has ended. An import may still be reporting, and its reports are
  // dropped from here on.
  ereignisse_->abkoppeln();
  laufAbwarten();
  if (parRarArbeit_.joinable()) parRarArbeit_.join();
  engine_.reset();  // waits for an import in progress
  core::setzeLogZiel(nullptr);
}

void EngineAdapter::melden(Meldung m) {
  std::lock_guard lock(mutex_);
  meldungen_.push_back(std::move(m));
  zustellen();
}

// Call with `mutex_` held, since it tests and sets the flag that the delivery clears. A hundred
// reports before the next delivery thus cost one event.
void EngineAdapter::zustellen() {
  if (zustellungAussteht_) return;
  zustellungAussteht_ = true;
  QMetaObject::invokeMethod(this, "ausstehendeZustellen", Qt::QueuedConnection);
}

void EngineAdapter::ausstehendeZustellen() {
  std::vector<Meldung> meldungen;
  bool zeilen, liste;
  core::Statistik statistik;
  unsigned statistikFelder;
  {
    // State is taken out under the lock and emitted without it: a slot that makes the engine
    // report again would otherwise lock the same mutex twice. With the flag cleared, such a report
    // queues a fresh delivery.
    std::lock_guard lock(mutex_);
    meldungen.swap(meldungen_);
    zeilen = std::exchange(zeilen_, false);
    liste = std::exchange(liste_geaendert_, false);
    statistik = statistik_;
    statistikFelder = std::exchange(statistikFelder_, 0u);
    zustellungAussteht_ = false;
  }
  // Lines for the same memo in a row go to it as one block.
  for (std::size_t i = 0; i < meldungen.size();) {
    const auto& m = meldungen[i];
    if (m.art == Meldung::Art::Status) {
      emit statusGesetzt(qs(m.text));
      ++i;
    } else if (m.art == Meldung::Art::Leeren) {
      emit memoGeleert(m.memo);
      ++i;
    } else {
      std::string block = m.text;
      std::size_t j = i + 1;
      // Lines a and b for memo 1, then c for memo 2, give one block of a and b and a second with
      // c. A status or a clearing in between ends the block, so the reported order holds.
      for (; j < meldungen.size() && meldungen[j].art == Meldung::Art::Zeile && meldungen[j].memo == m.memo; ++j)
        block += "\n" + meldungen[j].text;
      emit memoZeileAngehaengt(m.memo, qs(block));
      i = j;
    }
  }
  if (liste) emit listeGeaendert();
  // A changed list refreshes the rows as well, even when no single row was reported.
  if (zeilen || liste) emit zeilenGeaendert();
  for (const auto& [nummer, text] : services::PanelTexte(statistik, statistikFelder)) emit panelGesetzt(nummer, qs(text));
  if (statistikFelder & core::Statistik::Gauge) emit gaugeGesetzt(0, statistik.gaugeMaximum, statistik.gaugePosition);
}

core::Knopf EngineAdapter::dialogBeantworten(const core::Dialog& d) {
  // Whatever the engine reported before its question is on the screen first.
  ausstehendeZustellen();
  // The destructor empties this function, so late questions of the run take their default without
  // a window.
  return dialogAntwort_ ? dialogAntwort_(d) : d.standard;
}

bool EngineAdapter::laufStarten(bool pruefung) {
  auto fertig = [this](const core::Laufende&) {
    posten([this] {
      ausstehendeZustellen();
      emit laufBeendet();
    });
  };
  const bool gestartet = pruefung ? engine_->pruefungStarten(fertig) : engine_->downloadStarten(fertig);
  // Even a run that ends at once is announced in order: `laufBeendet` is queued and cannot
  // overtake this emit on the GUI thread.
  if (gestartet) emit laufGestartet();
  return gestartet;
}

bool EngineAdapter::downloadStarten() { return laufStarten(false); }
bool EngineAdapter::pruefungStarten() { return laufStarten(true); }
void EngineAdapter::herunterfahrenSetzen(bool an) { laufzustand().HerunterfahrenNachDownload = an; }
bool EngineAdapter::herunterfahrenAngefordert() { return laufzustand().HerunterfahrenNachDownload.load(); }

// Raises the flags and returns; it waits for no thread.
void EngineAdapter::hilfsthreadsStoppen() {
  auto& z = laufzustand();
  z.DownloadPruefStop = true;
  z.ZeitRechnungStop = true;
  z.StartLeitungenStop = true;
}

// The report is copied into the queued call, because the reference may be gone when that call
// runs. An empty `fertig` is allowed and still causes the flush.
core::Engine::ImportFertig EngineAdapter::gemeldetAufGui(ImportFertig fertig) {
  return [this, fertig = std::move(fertig)](const core::ImportBericht& bericht) {
    posten([this, fertig, bericht] {
      ausstehendeZustellen();  // the view has the new rows first
      if (fertig) fertig(bericht);
    });
  };
}

void EngineAdapter::nzbDateienLaden(const std::vector<fs::path>& dateien, ImportFertig fertig) {
  engine_->importieren(dateien, core::ImportArt::Nzb, false, gemeldetAufGui(std::move(fertig)));
}

void EngineAdapter::nzbLaden(const fs::path& datei, ImportFertig fertig) {
  engine_->importieren({datei}, core::ImportArt::Nzb, true, gemeldetAufGui(std::move(fertig)));
}

void EngineAdapter::auftragLaden(const fs::path& datei, ImportFertig fertig) {
  engine_->importieren({datei}, core::ImportArt::Auftrag, true, gemeldetAufGui(std::move(fertig)));
}

void EngineAdapter::dateienLaden(const std::vector<fs::path>& dateien, ImportFertig fertig) {
  engine_->importieren(dateien, core::ImportArt::NachEndung, true, gemeldetAufGui(std::move(fertig)));
}

// An import without files serves as a marker behind the earlier ones. `danach` has to hold a
// function, as it is called without a test.
void EngineAdapter::nachImporten(std::function<void()> danach) {
  engine_->importieren({}, core::ImportArt::NachEndung, true,
                       gemeldetAufGui([danach = std::move(danach)](const core::ImportBericht&) { danach(); }));
}

void EngineAdapter::silentDownloadTick(std::function<void(bool)> starten) {
  // One settings snapshot supplies the folder and both times, so a change in between cannot mix
  // old and new values.
  const auto e = core::einstellungen();
  engine_->silentDownloadTick(e->SilentDownloadVerzeichnis, e->SilentDownloadVon, e->SilentDownloadBis,
                              platform::uhrzeitAus(std::time(nullptr)), [this, starten = std::move(starten)](bool s) {
                                posten([this, starten, s] {
                                  ausstehendeZustellen();
                                  if (starten) starten(s);
                                });
                              });
}

void EngineAdapter::parRarAusfuehren(std::function<core::ParRarSteuerung::Ergebnis()> arbeit) {
  // Assigning to a joinable thread would terminate the program. The join also keeps jobs from
  // overlapping on `parRar_`, at the price that the caller waits for the earlier one.
  if (parRarArbeit_.joinable()) parRarArbeit_.join();
  parRarArbeit_ = std::thread([this, arbeit = std::move(arbeit)] {
    const auto r = arbeit();
    if (r.art != core::ParRarSteuerung::Art::Fehler) return;
    const QString text = qs(r.fehler);
    posten([this, text] { emit parRarFehler(text); });
  });
}

void EngineAdapter::parRarBeimStart() {
  parRarAusfuehren([this] {
    // Both ways out of this job return `NichtsZuTun`, so a failure at start-up does not reach
    // `parRarFehler`.
    const auto frueher = parRar_.FruehereBeenden();
    std::error_code ec;
    if (!fs::exists(services::ParRarEinstellungenDatei(), ec))
      services::ParRarStandardEinstellungen(core::einstellungen()->DownloadVerzeichnis);
    // An old instance that would not end keeps running; no second one.
    if (frueher.art == core::ParRarSteuerung::Art::Fehler) return core::ParRarSteuerung::Ergebnis{core::ParRarSteuerung::Art::NichtsZuTun, {}};
    parRar_.ParRarStarten();  // a failure to start is not reported here
    return core::ParRarSteuerung::Ergebnis{core::ParRarSteuerung::Art::NichtsZuTun, {}};
  });
}

void EngineAdapter::parRarUmschalten(bool gedrueckt) {
  // Here the result is passed through, so a failed toggle does emit `parRarFehler`.
  parRarAusfuehren([this, gedrueckt] { return services::ParRarUmschalten(gedrueckt, parRar_); });
}

void EngineAdapter::cacheLeeren(bool auftragGespeichert) {
  const auto e = core::einstellungen();
  // Without a saved job the set is empty, and no file is named as still needed.
  const std::set<std::string> behalten =
      auftragGespeichert ? core::BenoetigteCacheDateien(engine_->liste()) : std::set<std::string>{};
  CacheOrdnerLeeren(e->CacheVerzeichnis, e->DownloadVerzeichnis, platform::heimOrdner(), behalten);
}

}  // namespace zelvarin::app
