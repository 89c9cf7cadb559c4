#include "core/run/Dispatcher.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/run/Cacheablage.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Zeitvorgaben.h"

namespace zelvarin::core {

std::uint64_t ArtikelGroesseGrenze(const TTransferListeItem& zeile) {
  constexpr std::uint64_t kFaktor = 4;
  constexpr std::uint64_t kUntergrenze = std::uint64_t{32} << 20;
  constexpr std::uint64_t kObergrenze = std::uint64_t{256} << 20;
  const auto summe = static_cast<std::uint64_t>(std::max<std::int64_t>(zeile.Groesse(), 0));
  const auto teile = zeile.Teile().value_or(0);
  const auto anzahl = teile > 0 ? static_cast<std::uint64_t>(teile)
                                : static_cast<std::uint64_t>(std::max(zeile.GetArticleCount(), 1));
  return std::clamp(std::min(summe / anzahl, kObergrenze) * kFaktor, kUntergrenze, kObergrenze);
}

// Takes the reports of the lines for one pass of one row. It outlives the
// dispatcher when a line reports late; the row's pass number then no longer
// matches and the report changes nothing.
class Dispatcher::Melder final : public ArtikelRueckmeldung {
 public:
  Melder(std::shared_ptr<Laufzustand> lauf, TransferItemPtr item, std::uint64_t durchgang)
      : lauf_(std::move(lauf)), item_(std::move(item)), durchgang_(durchgang) {}

  void artikelBeendet(int leitung, const ArtikelAuftrag& auftrag, ArtikelErgebnis ergebnis) override {
    // A reply that stops the run stops it whichever pass it came from; the
    // article itself is done.
    if (StopptLauf(ergebnis)) {
      lauf_->DownloadStatus = kDownloadStopp;
      ergebnis = ArtikelErgebnis::Fertig;
    }
    if (auftrag.durchgang == durchgang_) {
      if (ergebnis == ArtikelErgebnis::Zurueck && zuOftZurueck(auftrag.artikelIndex)) {
        // Another try would fail the same way, and each costs the server a
        // login: the article counts as missing.
        ThreadLogMelden(leitung <= 0 ? Logkanal::FehlerLog : LeitungsKanal(leitung),
                        "Artikel " + auftrag.messageId + " ist " + std::to_string(kFehlversucheJeArtikel) +
                            " mal in Folge fehlgeschlagen und wird übersprungen !");
        ergebnis = auftrag.funktion == Funktion::Pruefung ? ArtikelErgebnis::KopfFehlt : ArtikelErgebnis::Fertig;
      }
      if (ergebnis == ArtikelErgebnis::Zurueck)
        item_->ArtikelZuruecklegen(auftrag.artikelIndex, durchgang_);
      else
        item_->ArtikelBeenden(auftrag.artikelIndex, durchgang_);
      if (ergebnis == ArtikelErgebnis::KopfFehlt) fehler_.fetch_add(1);
    }
    offen_.fetch_sub(1);
    wecker_.wecken();
  }

  std::uint64_t durchgang() const { return durchgang_; }
  void ausgegeben() { offen_.fetch_add(1); }
  void zurueckgenommen() { offen_.fetch_sub(1); }
  int offen() const { return offen_.load(); }
  int fehler() const { return fehler_.load(); }
  // Reports wake the dispatcher alone, not every waiting thread.
  Wecker& wecker() { return wecker_; }

 private:
  bool zuOftZurueck(int artikelIndex) {
    std::lock_guard lock(zurueckMutex_);
    return ++zurueck_[artikelIndex] >= kFehlversucheJeArtikel;
  }

  const std::shared_ptr<Laufzustand> lauf_;
  Wecker wecker_;
  std::mutex zurueckMutex_;  // guards zurueck_
  std::map<int, int> zurueck_;  // times each article (by index) came back in this pass
  TransferItemPtr item_;
  const std::uint64_t durchgang_;
  std::atomic<int> offen_{0};
  std::atomic<int> fehler_{0};
};

Dispatcher::Dispatcher(LeitungsPool& pool, std::shared_ptr<Laufzustand> lauf, TransferItemPtr item,
                       Funktion funktion, std::filesystem::path cacheVerzeichnis, std::shared_ptr<Direktausgabe> direkt,
                       std::function<void()> zeileGeaendert)
    : pool_(pool),
      lauf_(std::move(lauf)),
      item_(std::move(item)),
      funktion_(funktion),
      cache_(std::move(cacheVerzeichnis)),
      direkt_(funktion != Funktion::Download ? nullptr
              : direkt                        ? std::move(direkt)
                                              : Direktausgabe::fuerZeile(cache_, *item_, lauf_)),
      ablage_(funktion == Funktion::Download ? std::make_shared<Cacheablage>(direkt_, lauf_) : nullptr),
      zeileGeaendert_(std::move(zeileGeaendert)),
      grenze_(ArtikelGroesseGrenze(*item_)) {}

Dispatcher::~Dispatcher() { beenden(); }

void Dispatcher::starten() {
  thread_ = std::thread([this] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
    ausfuehren();
  });
}

void Dispatcher::beenden() {
  if (thread_.joinable()) thread_.join();
}

int Dispatcher::pruefFehler() const { return melder_ ? melder_->fehler() : 0; }

void Dispatcher::ausfuehren() {
  try {
    verteilen();
  } catch (const std::exception& e) {
    lauf_->DispatcherStop = true;
    lauf_->AuftragNeuStarten = true;  // the run starts the row again
    ThreadLogMelden(Logkanal::FehlerLog,
                    std::string("DownloadDispatcherInstanz wurde abgebrochen wegen folgendem Fehler : ") + e.what());
  }
  lauf_->DispatcherStop = true;
  beendet_ = true;
  lauf_->DispatcherFertig = true;
}

void Dispatcher::verteilen() {
  const Zeitvorgaben zeiten = zeitvorgaben();
  lauf_->DispatcherStop = false;
  melder_ = std::make_shared<Melder>(lauf_, item_, item_->AddDownloadArticle());

  bool ersterDurchgang = true;
  for (;;) {
    // Between passes: the pass time-out, cut short when a line reports back
    // or the run changes state.
    if (!ersterDurchgang) {
      const int offenVorher = melder_->offen();
      warteBis(
          [&] {
            return melder_->offen() != offenVorher || lauf_->DownloadGestoppt() || lauf_->Verbindungsabbruch.load();
          },
          zeiten.dispatcherTakt, melder_->wecker());
    }
    ersterDurchgang = false;

    if (lauf_->DownloadGestoppt()) {
      // Let the lines finish what they hold, so none of them still works on
      // the row once it is waiting again. A worker gives up a hung request
      // after the reply time-out; one that takes longer is disowned.
      const auto grenze = std::chrono::steady_clock::now() + 2 * zeiten.antwortFrist + zeiten.stillstand;
      while (melder_->offen() > 0 && std::chrono::steady_clock::now() < grenze)
        warteBis([&] { return melder_->offen() <= 0; }, zeiten.stopTakt, melder_->wecker());
      item_->SetStatus(kWarteAufDownload);
      item_->SetFortschrittPosition(0);
      if (zeileGeaendert_) zeileGeaendert_();
      return;
    }

    durchgang();

    const bool alleFertig = item_->CheckDownloadAlleBeendet();
    lauf_->DispatcherStop = alleFertig;
    const int fertig = item_->GetDownloadFertigCount();
    if (item_->FortschrittPosition() != fertig) {
      item_->SetFortschrittPosition(fertig);
      if (zeileGeaendert_) zeileGeaendert_();
    }

    if (lauf_->Verbindungsabbruch.exchange(false)) {
      lauf_->AuftragNeuStarten = true;
      return;
    }
    if (alleFertig) return;
  }
}

bool Dispatcher::durchgang() {
  for (int leitung = 1; leitung <= kMaxLeitungen; ++leitung) {
    if (!pool_.frei(leitung)) continue;
    // Cached articles are done at once; the line takes the next one.
    for (;;) {
      std::optional<ArtikelAusgabe> artikel = item_->ArtikelAusgeben();
      if (!artikel) {
        pool_.geschwindigkeitNullen(leitung);
        return false;
      }
      auto datei = cache_ / CacheDateiname(artikel->messageId);
      std::error_code fehler;
      if (std::filesystem::exists(datei, fehler) || (direkt_ && direkt_->enthaelt(artikel->messageId))) {
        item_->ArtikelBeenden(artikel->index, melder_->durchgang());
        ausCache_.fetch_add(1);
        continue;
      }
      ArtikelAuftrag auftrag;
      auftrag.messageId = std::move(artikel->messageId);
      auftrag.artikelIndex = artikel->index;
      auftrag.gruppen = {item_->Gruppe(), item_->Gruppe2(), item_->Gruppe3()};
      auftrag.cacheDatei = std::move(datei);
      auftrag.ablage = ablage_;
      auftrag.funktion = funktion_;
      auftrag.hoechstGroesse = grenze_;
      auftrag.durchgang = melder_->durchgang();
      auftrag.rueckmeldung = melder_;
      melder_->ausgegeben();
      if (pool_.uebergeben(leitung, std::move(auftrag))) {
        uebergaben_.fetch_add(1);
      } else {
        melder_->zurueckgenommen();
        item_->ArtikelZuruecklegen(artikel->index, melder_->durchgang());
      }
      break;
    }
  }
  return true;
}

}  // namespace zelvarin::core
