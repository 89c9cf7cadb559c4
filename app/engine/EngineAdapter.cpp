#include "app/engine/EngineAdapter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <ctime>

#include "app/shell/Shellhelfer.h"
#include "app/transfer/Rueckfragen.h"
#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/queue/Auftragsdatei.h"
#include "core/queue/NzbImport.h"
#include "core/queue/SilentDownload.h"
#include "core/run/DownloadCenter.h"
#include "core/run/Ereignisse.h"
#include "core/run/FestplattenWache.h"
#include "core/run/LaufUmgebung.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/ParRarEinstellungen.h"
#include "services/ParRarUmschalten.h"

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
  void laufZustand(core::LaufPhase phase) override {
    mitAdapter([phase](EngineAdapter& a) { a.posten([&a, phase] { emit a.laufPhaseErreicht(phase); }); });
  }
  void panel(int nummer, const std::string& text) override {
    const QString t = qs(text);
    mitAdapter([nummer, t](EngineAdapter& a) { a.posten([&a, nummer, t] { emit a.panelGesetzt(nummer, t); }); });
  }
  void gauge(int minimum, int maximum, int position) override {
    mitAdapter([=](EngineAdapter& a) { a.gaugeVormerken(minimum, maximum, position); });
  }
  void trayHinweis(const std::string& text) override {
    const QString t = qs(text);
    mitAdapter([t](EngineAdapter& a) { a.posten([&a, t] { emit a.trayHinweisGesetzt(t); }); });
  }
  void trayAnimation(bool an) override {
    mitAdapter([an](EngineAdapter& a) { a.posten([&a, an] { emit a.trayAnimationGeschaltet(an); }); });
  }
  void statusSetzen(const std::string& text) override { melden({Meldung::Art::Status, 0, text}); }
  void memoZeile(int memo, const std::string& zeile) override { melden({Meldung::Art::Zeile, memo, zeile}); }
  void memoLeeren(int memo) override { melden({Meldung::Art::Leeren, memo, {}}); }
  core::Knopf dialog(const core::Dialog& d) override {
    QPointer<EngineAdapter> ziel;
    {
      std::lock_guard lock(mutex_);
      ziel = adapter_;
    }
    if (!ziel) return d.standard;
    if (aufGuiThread(ziel)) return ziel->dialogBeantworten(d);
    core::Knopf antwort = d.standard;
    QMetaObject::invokeMethod(
        ziel, [&] { antwort = ziel->dialogBeantworten(d); }, Qt::BlockingQueuedConnection);
    return antwort;
  }

 private:
  template <typename F>
  void mitAdapter(F&& f) {
    std::lock_guard lock(mutex_);
    if (adapter_) f(*adapter_);
  }
  void melden(Meldung m) {
    mitAdapter([&](EngineAdapter& a) { a.melden(std::move(m)); });
  }
  std::mutex mutex_;  // guards adapter_, so no call reaches a destroyed adapter
  EngineAdapter* adapter_;
};

EngineAdapter::EngineAdapter(lines::LeitungenOptionen leitungen, QObject* eltern)
    : QObject(eltern),
      leitungen_(std::move(leitungen)),
      dialogAntwort_([](const core::Dialog& d) { return Meldungsfenster{}.frage(d, nullptr); }) {
  einstellungen_ = std::make_unique<core::EinstellungenBeobachtung>(
      [this](const std::shared_ptr<const core::Einstellungen>&) { posten([this] { emit einstellungenGeaendert(); }); });
  // The runs take the event interface when they are built: install it first.
  ereignisse_ = std::make_shared<Ereignisziel>(this);
  core::setzeEreignisse(ereignisse_);
  core::LaufUmgebung u;
  u.automatischSpeichern = [this] { core::AutomatischSpeichern(liste_); };
  u.automatischSpeichernBeenden = [this] { core::AutomatischSpeichernBeenden(liste_); };
  u.ordnerOeffnen = [this](const fs::path& ordner) {
    const QString o = qs(ordner.string());
    posten([this, o] { emit ordnerOeffnenVerlangt(o); });
  };
  u.tarifAktualisieren = [this] {
    std::function<void()> tarif;
    {
      std::lock_guard lock(tarifMutex_);
      tarif = tarif_;
    }
    if (tarif) tarif();
  };
  u.herunterfahren = [] { core::WindowsBeenden(true); };
  // The window's timer checks the disk every period, during runs too.
  u.festplattenWache = false;
  center_ = std::make_unique<core::DownloadCenter>(liste_, leitungen_, u);
  festplatte_ = std::make_unique<core::FestplattenWache>(liste_, center_->statusleiste(), center_->laufzustand(),
                                                         core::FreierPlatz{},
                                                         [this] { center_->StatistikAktualisieren(); });
}

void EngineAdapter::setzeTarifAktualisieren(std::function<void()> tarif) {
  std::lock_guard lock(tarifMutex_);
  tarif_ = std::move(tarif);
}

void EngineAdapter::posten(std::function<void()> arbeit) {
  QMetaObject::invokeMethod(this, std::move(arbeit), Qt::QueuedConnection);
}

void EngineAdapter::vormerken(bool& merker) {
  std::lock_guard lock(mutex_);
  merker = true;
  zustellen();
}

void EngineAdapter::gaugeVormerken(int minimum, int maximum, int position) {
  std::lock_guard lock(mutex_);
  gauge_ = true;
  gaugeWerte_[0] = minimum, gaugeWerte_[1] = maximum, gaugeWerte_[2] = position;
  zustellen();
}

EngineAdapter::~EngineAdapter() {
  // A question of the run is answered with its default from now on; one the
  // run has already asked is served by the events processed below.
  dialogAntwort_ = nullptr;
  if (laeuft()) abbrechen();
  while (laeuft()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ereignisse_->abkoppeln();
  laufAbwarten();
  if (parRarArbeit_.joinable()) parRarArbeit_.join();
  core::setzeEreignisse(nullptr);
  festplatte_.reset();
  center_.reset();
}

void EngineAdapter::melden(Meldung m) {
  std::lock_guard lock(mutex_);
  meldungen_.push_back(std::move(m));
  zustellen();
}

void EngineAdapter::zustellen() {
  if (zustellungAussteht_) return;
  zustellungAussteht_ = true;
  QMetaObject::invokeMethod(this, "ausstehendeZustellen", Qt::QueuedConnection);
}

void EngineAdapter::ausstehendeZustellen() {
  std::vector<Meldung> meldungen;
  bool zeilen, liste, gauge;
  int g[3];
  {
    std::lock_guard lock(mutex_);
    meldungen.swap(meldungen_);
    zeilen = std::exchange(zeilen_, false);
    liste = std::exchange(liste_geaendert_, false);
    gauge = std::exchange(gauge_, false);
    std::copy(std::begin(gaugeWerte_), std::end(gaugeWerte_), g);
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
      for (; j < meldungen.size() && meldungen[j].art == Meldung::Art::Zeile && meldungen[j].memo == m.memo; ++j)
        block += "\n" + meldungen[j].text;
      emit memoZeileAngehaengt(m.memo, qs(block));
      i = j;
    }
  }
  if (liste) emit listeGeaendert();
  if (zeilen || liste) emit zeilenGeaendert();
  if (gauge) emit gaugeGesetzt(g[0], g[1], g[2]);
}

core::Knopf EngineAdapter::dialogBeantworten(const core::Dialog& d) {
  // Whatever the engine reported before its question is on the screen first.
  ausstehendeZustellen();
  return dialogAntwort_ ? dialogAntwort_(d) : d.standard;
}

bool EngineAdapter::laufStarten(bool pruefung) {
  if (laeuft_.exchange(true)) return false;
  if (lauf_.joinable()) lauf_.join();
  emit laufGestartet();
  lauf_ = std::thread([this, pruefung] {
    pruefung ? center_->PruefungStarten() : center_->DownloadStarten();
    laeuft_ = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
          ausstehendeZustellen();
          emit laufBeendet();
        },
        Qt::QueuedConnection);
  });
  return true;
}

bool EngineAdapter::downloadStarten() { return laufStarten(false); }
bool EngineAdapter::pruefungStarten() { return laufStarten(true); }
void EngineAdapter::abbrechen() { center_->DownloadAbbrechen(); }
void EngineAdapter::standbyAnfordern() { laufzustand().stoppen(core::kDownloadStandby); }
core::Laufzustand& EngineAdapter::laufzustand() { return center_->laufzustand(); }
void EngineAdapter::herunterfahrenSetzen(bool an) { laufzustand().HerunterfahrenNachDownload = an; }
bool EngineAdapter::herunterfahrenAngefordert() { return laufzustand().HerunterfahrenNachDownload.load(); }

void EngineAdapter::hilfsthreadsStoppen() {
  auto& z = laufzustand();
  z.DownloadPruefStop = true;
  z.ZeitRechnungStop = true;
  z.StartLeitungenStop = true;
}

void EngineAdapter::laufAbwarten() {
  if (lauf_.joinable()) lauf_.join();
}

void EngineAdapter::nzbDateienLaden(const std::vector<fs::path>& dateien) {
  core::NZBLaden(liste_, dateien);
  emit listeGeaendert();
}

void EngineAdapter::nzbLaden(const fs::path& datei) {
  core::NZBLaden(liste_, datei);
  emit listeGeaendert();
}

void EngineAdapter::auftragLaden(const fs::path& datei) {
  core::DownloadauftragLaden(liste_, datei);
  emit listeGeaendert();
}

bool EngineAdapter::auftragSpeichern(const fs::path& datei) { return core::DownloadauftragSpeichern(liste_, datei); }
void EngineAdapter::automatischSpeichern() { core::AutomatischSpeichern(liste_); }
void EngineAdapter::automatischSpeichernBeenden() { core::AutomatischSpeichernBeenden(liste_); }
bool EngineAdapter::wartenderAuftrag() const { return liste_.PruefenObWartenderDownloadAuftrag(); }
void EngineAdapter::festplattePruefen() { festplatte_->FestplattePruefen(); }
void EngineAdapter::statistikAktualisieren() { center_->StatistikAktualisieren(); }

bool EngineAdapter::silentDownloadTick() {
  const auto e = core::einstellungen();
  const int vorher = liste_.Count();
  const bool starten = core::SilentDownloadTick(liste_, e->SilentDownloadVerzeichnis, e->SilentDownloadVon,
                                                e->SilentDownloadBis, platform::uhrzeitAus(std::time(nullptr)), laeuft());
  if (liste_.Count() != vorher) emit listeGeaendert();
  return starten;
}

void EngineAdapter::parRarAusfuehren(std::function<core::ParRarSteuerung::Ergebnis()> arbeit) {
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
  parRarAusfuehren([this, gedrueckt] { return services::ParRarUmschalten(gedrueckt, parRar_); });
}

void EngineAdapter::cacheLeeren() {
  const auto e = core::einstellungen();
  CacheOrdnerLeeren(e->CacheVerzeichnis, e->DownloadVerzeichnis, platform::heimOrdner());
}

}  // namespace zelvarin::app
