#include "core/run/Engine.h"

#include "core/base/Hilfsfunktionen.h"
#include "core/queue/Auftragsdatei.h"
#include "core/queue/NzbImport.h"
#include "core/queue/SilentDownload.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"

namespace zelvarin::core {

namespace fs = std::filesystem;

std::vector<ImportDatei> ImportBericht::fehlgeschlagen() const {
  std::vector<ImportDatei> f;
  for (const auto& d : dateien)
    if (!d.uebernommen) f.push_back(d);
  return f;
}

Engine::Engine(std::shared_ptr<Ereignisse> ereignisse, std::unique_ptr<LeitungsPool> pool, LaufUmgebung umgebung)
    : ereignisse_(ereignisse ? std::move(ereignisse) : std::make_shared<Ereignisse>()),
      pool_(std::move(pool)),
      bearbeitung_(liste_, [this] { return schutz(); }) {
  if (!umgebung.automatischSpeichern) umgebung.automatischSpeichern = [this] { automatischSpeichern(); };
  if (!umgebung.automatischSpeichernBeenden)
    umgebung.automatischSpeichernBeenden = [this] { automatischSpeichernBeenden(); };
  if (!umgebung.tarifAktualisieren)
    umgebung.tarifAktualisieren = [this](const Einstellungen& konto) {
      std::function<void(const Einstellungen&)> tarif;
      {
        std::lock_guard lock(tarifMutex_);
        tarif = tarif_;
      }
      if (tarif) tarif(konto);
    };
  if (!umgebung.herunterfahren) umgebung.herunterfahren = [] { WindowsBeenden(true); };
  const FreierPlatz freierPlatz = umgebung.freierPlatz;
  center_ = std::make_unique<DownloadCenter>(liste_, *pool_, std::move(umgebung), ereignisse_);
  festplatte_ = std::make_unique<FestplattenWache>(liste_, center_->statusleiste(), center_->laufzustand(),
                                                   freierPlatz, [this] { center_->StatistikAktualisieren(); },
                                                   ereignisse_);
  import_ = std::thread([this] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
    importSchleife();
  });
}

Engine::~Engine() {
  if (laeuft()) abbrechen();
  laufAbwarten();
  {
    std::lock_guard lock(importMutex_);
    importEnde_ = true;
  }
  importCv_.notify_all();
  import_.join();
  festplatte_.reset();
  center_.reset();
}

void Engine::setzeTarifAktualisieren(std::function<void(const Einstellungen&)> tarif) {
  std::lock_guard lock(tarifMutex_);
  tarif_ = std::move(tarif);
}

bool Engine::laufStarten(bool pruefung, LaufFertig fertig) {
  if (laeuft_.exchange(true)) return false;
  std::lock_guard lock(laufMutex_);
  if (lauf_.joinable()) lauf_.join();
  lauf_ = std::thread([this, pruefung, fertig = std::move(fertig)] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
    const Laufende ende = pruefung ? center_->PruefungStarten() : center_->DownloadStarten();
    {
      std::lock_guard l(laufMutex_);
      ende_ = ende;
    }
    laeuft_ = false;
    if (fertig) fertig(ende);
  });
  return true;
}

bool Engine::downloadStarten(LaufFertig fertig) { return laufStarten(false, std::move(fertig)); }
bool Engine::pruefungStarten(LaufFertig fertig) { return laufStarten(true, std::move(fertig)); }
void Engine::abbrechen() { center_->DownloadAbbrechen(); }
void Engine::standby() { laufzustand().stoppen(kDownloadStandby); }

Laufende Engine::laufAbwarten() {
  std::thread t;
  {
    std::lock_guard lock(laufMutex_);
    t = std::move(lauf_);
  }
  if (t.joinable()) t.join();
  std::lock_guard lock(laufMutex_);
  return ende_;
}

LaufSchutz Engine::schutz() const {
  return {laeuft(), center_->aktuellesItem()};
}

void Engine::einreihen(std::function<void()> arbeit) {
  {
    std::lock_guard lock(importMutex_);
    importe_.push_back(std::move(arbeit));
  }
  importCv_.notify_all();
}

void Engine::importSchleife() {
  std::unique_lock lock(importMutex_);
  for (;;) {
    importCv_.wait(lock, [this] { return importEnde_ || !importe_.empty(); });
    if (importe_.empty()) return;  // the end, with nothing left to do
    auto arbeit = std::move(importe_.front());
    importe_.pop_front();
    importAktiv_ = true;
    lock.unlock();
    arbeit();
    lock.lock();
    importAktiv_ = false;
    importCv_.notify_all();
  }
}

void Engine::importAbwarten() {
  std::unique_lock lock(importMutex_);
  importCv_.wait(lock, [this] { return importe_.empty() && !importAktiv_; });
}

ImportDatei Engine::eineImportieren(const fs::path& datei, ImportArt art, bool mitPfad) {
  ImportDatei d{datei, false, false, 0, {}};
  if (art == ImportArt::NachEndung) {
    std::string ende = datei.string().substr(datei.string().size() - std::min<std::size_t>(3, datei.string().size()));
    for (char& c : ende) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (ende == "NZB") art = ImportArt::Nzb;
    else if (ende == "ZVR") art = ImportArt::Auftrag;
    else return {datei, true, true, 0, {}};  // not a file of ours: skipped, as before
  }
  if (art == ImportArt::Nzb) {
    const auto r = mitPfad ? NZBLaden(liste_, datei) : NZBLaden(liste_, std::vector<fs::path>{datei}).front();
    d.neueZeilen = r.neueZeilen;
    d.gelesen = r.gelesen;
    if (!r.gelesen) d.grund = r.fehler;
    else if (r.dateien == 0) d.grund = "Die Datei enthält keine Dateieinträge.";
    d.uebernommen = r.gelesen && r.dateien > 0;
  } else {
    const auto r = DownloadauftragLaden(liste_, datei);
    d.neueZeilen = r.neueZeilen;
    d.gelesen = d.uebernommen = r.ok();
    if (!r.ok()) d.grund = r.fehler.empty() ? "Die Datei ist kein Downloadauftrag dieses Programms." : r.fehler;
  }
  return d;
}

void Engine::importieren(std::vector<fs::path> dateien, ImportArt art, bool mitPfad, ImportFertig fertig) {
  einreihen([this, dateien = std::move(dateien), art, mitPfad, fertig = std::move(fertig)] {
    ImportBericht bericht;
    for (const auto& datei : dateien) {
      if (datei.empty()) continue;
      bericht.dateien.push_back(eineImportieren(datei, art, mitPfad));
    }
    ereignisse_->listeGeaendert();
    if (fertig) fertig(bericht);
  });
}

void Engine::silentDownloadTick(fs::path ordner, platform::Uhrzeit von, platform::Uhrzeit bis,
                                platform::Uhrzeit jetzt, std::function<void(bool)> fertig) {
  einreihen([this, ordner = std::move(ordner), von, bis, jetzt, fertig = std::move(fertig)] {
    const int vorher = liste_.Count();
    const bool starten = SilentDownloadTick(liste_, ordner, von, bis, jetzt, laeuft());
    if (liste_.Count() != vorher) ereignisse_->listeGeaendert();
    if (fertig) fertig(starten);
  });
}

bool Engine::auftragSpeichern(const fs::path& datei) const { return DownloadauftragSpeichern(liste_, datei); }
void Engine::automatischSpeichern() const { AutomatischSpeichern(liste_); }
bool Engine::automatischSpeichernBeenden() const { return AutomatischSpeichernBeenden(liste_); }
void Engine::festplattePruefen() { festplatte_->FestplattePruefen(); }
void Engine::statistikAktualisieren() { center_->StatistikAktualisieren(); }

}  // namespace zelvarin::core
