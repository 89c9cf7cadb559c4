#include "core/run/DownloadCenter.h"

#include <unistd.h>

#include <array>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/base/PasswortAblage.h"
#include "core/run/DateiDecodieren.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/secrets.h"
#include "platform/system.h"

namespace zelvarin::core {
namespace {

bool ordnerAnlegen(const std::string& ordner) {
  std::error_code fehler;
  if (std::filesystem::is_directory(ordner, fehler)) return true;
  std::filesystem::create_directories(ordner, fehler);
  return std::filesystem::is_directory(ordner, fehler);
}

// A folder that exists may still take no file (read-only, no permission):
// the run would then fetch articles it cannot keep.
bool ordnerBeschreibbar(const std::string& ordner) {
  std::filesystem::path probe;
  const int fd = platform::NeueTempDatei(ordner, probe);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

DownloadCenter::DownloadCenter(TTransferListe& liste, LeitungsPool& pool, LaufUmgebung umgebung,
                               std::shared_ptr<Ereignisse> ereignisse)
    : liste_(liste),
      pool_(pool),
      umgebung_(std::move(umgebung)),
      ui_(ereignisse ? std::move(ereignisse) : core::ereignisse()),
      lauf_(std::make_shared<Laufzustand>()),
      zeit_(pool, liste, leiste_, *lauf_),
      festplatte_(liste, leiste_, *lauf_, umgebung_.freierPlatz, [this] { StatistikAktualisieren(); }, ui_) {
  leiste_.setzeZiel(ui_);
}

DownloadCenter::~DownloadCenter() {
  hilfsthreadsBeenden();
  dispatcher_.reset();
}

Laufende DownloadCenter::DownloadStarten() { return lauf(Funktion::Download); }
Laufende DownloadCenter::PruefungStarten() { return lauf(Funktion::Pruefung); }

std::shared_ptr<TTransferListeItem> DownloadCenter::aktuellesItem() const { return lauf_->AktuellesItem.load(); }

void DownloadCenter::DownloadAbbrechen() {
  lauf_->DownloadStatus = kDownloadStopp;
  phase(LaufPhase::Stoppt);
}

std::string DownloadCenter::PruefErgebnis() const {
  std::lock_guard lock(mutex_);
  return pruefErgebnis_;
}

int DownloadCenter::PruefFehlerGesamt() const {
  std::lock_guard lock(mutex_);
  return pruefFehlerGesamt_;
}

void DownloadCenter::dialog(const std::string& text, bool warnung) {
  Dialog d;
  d.art = warnung ? Dialog::Art::Warnung : Dialog::Art::Information;
  d.text = text;
  ui_->dialog(d);
}

bool DownloadCenter::startFehler(const std::string& text) {
  ende_ = {Laufende::Art::NichtGestartet, text};
  dialog(text);
  return false;
}

void DownloadCenter::zeileNeuZeichnen(const TransferItemPtr& item) { ui_->zeileGeaendert(item); }

void DownloadCenter::phase(LaufPhase p) { ui_->phase(p); }

std::string DownloadCenter::teileRest() const {
  try {
    return liste_.GesamtTeileAnzahlRest();
  } catch (const std::invalid_argument&) {
    return "0";  // a row with a broken part count
  }
}

std::string DownloadCenter::pruefErgebnisBilden() {
  const std::string rest = teileRest();
  std::lock_guard lock(mutex_);
  pruefErgebnis_ = "Prüfen: " + rest + " / Fehler: " + std::to_string(pruefFehlerGesamt_) +
                   " / Gesamt: " + pruefTeileGesamt_;
  return pruefErgebnis_;
}

void DownloadCenter::StatistikAktualisieren() {
  leiste_.groesse(liste_.GesamtDownloadGroesse());
  if (lauf_->Pruefmodus.load()) {
    TrayHinweis hinweis;
    hinweis.art = TrayHinweis::Art::Pruefung;
    hinweis.pruefErgebnis = pruefErgebnisBilden();
    leiste_.trayHinweis(hinweis);
  }
}

void DownloadCenter::StatusanzeigeZuruecksetzen() {
  leiste_.gaugePosition(0);
  {
    std::lock_guard lock(mutex_);
    pruefFehlerGesamt_ = 0;
  }
  leiste_.groesse(0);
  leiste_.tempo(std::nullopt, std::nullopt);
  leiste_.trayHinweis(TrayHinweis{});
}

void DownloadCenter::StatusNachPruefungZuruecksetzen() {
  liste_.SetDownListeAufStatusNachPruefung();
  ui_->listeGeaendert();
}

bool DownloadCenter::startPruefungen(bool pruefung) {
  if (liste_.Count() == 0) return startFehler("Kein Downloadauftrag vorhanden.");
  if (!pruefung) rufe(umgebung_.automatischSpeichern);
  if (!liste_.PruefenObWartenderDownloadAuftrag()) return startFehler("Kein wartender Downloadauftrag vorhanden.");
  const auto e = lauf_->einstellungen();
  if (e->DownloadVerzeichnis.empty())
    return startFehler("Kein Download Verzeichnis gewählt. Bitte unter Einstellungen ein Verzeichnis wählen !");
  if (!ordnerAnlegen(e->DownloadVerzeichnis))
    return startFehler("Das Download Verzeichnis konnte nicht angelegt werden !");
  if (!ordnerAnlegen(e->CacheVerzeichnis)) return startFehler("Das Cache Verzeichnis konnte nicht angelegt werden !");
  // A check run writes nothing.
  if (pruefung) return true;
  if (!ordnerBeschreibbar(e->DownloadVerzeichnis))
    return startFehler("In das Download Verzeichnis kann nicht geschrieben werden !");
  if (!ordnerBeschreibbar(e->CacheVerzeichnis))
    return startFehler("In das Cache Verzeichnis kann nicht geschrieben werden !");
  return true;
}

void DownloadCenter::gaugeSetzen() {
  const bool aufraeumen = lauf_->einstellungen()->DownloadCenter;
  if (aufraeumen) {
    // The removed rows count as already downloaded: the maximum stays, and
    // the position is the maximum minus the rows still to do.
    liste_.TransferlisteAufraeumen();
    ui_->listeGeaendert();
  }
  const int maximum = liste_.GetMaxFortschrittCount() + liste_.BereitsHerunterGeladen();
  const int position = aufraeumen ? maximum - liste_.GetAuftraegeCount() : liste_.GetPruefGesamtProgressBleiben();
  leiste_.gauge(maximum, position);
}

void DownloadCenter::stopFlagsSetzen() {
  lauf_->StartLeitungenStop = true;
  lauf_->DownloadPruefStop = true;
  lauf_->ZeitRechnungStop = true;
}

void DownloadCenter::hilfsthreadsBeenden() {
  pool_.hilfsthreadsBeenden();
  zeit_.beenden();
  festplatte_.beenden();
}

Laufende DownloadCenter::lauf(Funktion funktion) {
  const bool pruefung = funktion == Funktion::Pruefung;
  ende_ = {};
  // The lines log in with the account's password: one the keyring is still
  // asked for (a slow or locked keyring) is waited for here, on the run's
  // thread, within the keyring's own time-outs.
  PasswortAbwarten(platform::kSchluesselbundPruefen + platform::kSchluesselbundAnfrage);
  // The run's one settings value, for it, its dispatcher and its lines.
  lauf_->einstellungenSetzen(einstellungen());
  struct Freigabe {
    Laufzustand& lauf;
    ~Freigabe() { lauf.einstellungenSetzen(nullptr); }
  } freigabe{*lauf_};
  if (!startPruefungen(pruefung)) return ende_;

  // A dispatcher of an earlier, stopped run may still wait for its lines;
  // its end must not be taken for the end of this run's first row.
  dispatcher_.reset();
  hilfsthreadsBeenden();
  pool_.laufzustandSetzen(lauf_);

  phase(LaufPhase::Gestartet);
  lauf_->Verbindungsabbruch = false;
  lauf_->SchreibenFehlgeschlagen = false;
  {
    std::lock_guard lock(mutex_);
    pruefFehlerGesamt_ = 0;
  }
  lauf_->DownloadStatus = kDownloadLaeuft;
  liste_.SetBereitsHerunterGeladen(0);
  lauf_->StartLeitungenStop = false;
  lauf_->DownloadPruefStop = false;
  pool_.verbindungswacheStarten();
  zeit_.starten();
  if (umgebung_.festplattenWache) festplatte_.starten();
  tarifLeitungen_ = std::clamp(lauf_->einstellungen()->TarifLeitungen, 0, kMaxLeitungen);
  // A check run keeps the clients left from before (their creation says QUIT
  // to the server), but never more of them than the account now allows: a
  // client left above the line count would connect and take articles too.
  bool ueberzaehlig = false;
  for (int n = tarifLeitungen_ + 1; n <= kMaxLeitungen && !ueberzaehlig; ++n) ueberzaehlig = pool_.stand(n).vorhanden;
  if (!pruefung || ueberzaehlig) pool_.alleFreigeben();
  for (int n = 1; n <= tarifLeitungen_; ++n) pool_.erstellen(n);
  // A check run connects its lines itself first: its watchdog starts resting.
  if (pruefung) pool_.pausieren(true);
  // A stop that came meanwhile keeps its reason: its abort of the running
  // attempt is what made the last line fail.
  pool_.watchdogStarten([lauf = lauf_] { lauf->stoppen(kDownloadKeineLeitung); });

  for (;;) {  // restart point
    phase(LaufPhase::Arbeitet);
    const LeitungsMenge verbunden = pruefung ? leitungenVerbinden() : LeitungsMenge{};
    rufe(umgebung_.tarifAktualisieren, *lauf_->einstellungen());
    StatusMelden(pruefung ? "Beginne mit dem Prüfen der ausgewählten Dateien..."
                          : "Beginne mit dem Download der ausgewählten Dateien...");
    StatusMelden("");
    pool_.leitungsstatusZuruecksetzen(verbunden);
    ui_->trayAnimation(true);
    gaugeSetzen();
    if (pruefung) {
      const std::string teile = teileRest();
      std::lock_guard lock(mutex_);
      pruefTeileGesamt_ = teile;
      pruefErgebnis_.clear();
    } else if (lauf_->einstellungen()->ParNRar) {
      phase(LaufPhase::ParRarFolgt);
    }
    lauf_->Pruefmodus = pruefung;

    Ausgang ausgang = Ausgang::Fertig;
    do {  // the rows
      StatistikAktualisieren();
      TransferItemPtr item = liste_.Item(liste_.GetIndexBeginneMitDownload());
      lauf_->AktuellesItem.store(item);
      if (item && (item->HatStatus(kWarteAufDownload) || item->HatStatus(kBeginneMitDownload))) {
        ausgang = zeileLaufen(item, pruefung);
        if (ausgang != Ausgang::Fertig) break;
      }
    } while (liste_.PruefenObWartenderDownloadAuftrag());

    if (ausgang == Ausgang::Neustart) continue;
    if (ausgang == Ausgang::Stopp) {
      stoppEnde(pruefung);
    } else {
      normalesEnde(pruefung);
    }
    ui_->laufEnde(ende_);
    return ende_;
  }
}

// The check run connects its lines itself, side by side, and the line reset
// leaves the connected ones as they are: a login costs a server like INN a
// process and a password check (a TLS handshake on top), so 20 lines logged
// in one after the other, and then each once more by the watchdog, took
// longer than checking every head.
LeitungsMenge DownloadCenter::leitungenVerbinden() {
  // No row runs yet, so the watchdog rests meanwhile, as between rows (it
  // may still be ending a reconnect); else it would connect the same lines.
  pool_.pausieren(true);
  pool_.pauseBestaetigungAbwarten();
  std::array<bool, kMaxLeitungen> ok{};
  // The first line logs in alone: a login the server refuses is then tried
  // once, not by every line at the same moment.
  if (tarifLeitungen_ >= 1) ok[0] = pool_.verbinden(1);
  {
    std::vector<std::jthread> verbinder;
    for (int n = 2; n <= tarifLeitungen_; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      try {
        verbinder.emplace_back([this, n, &ok, i] {
          const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
          ok[i] = pool_.verbinden(n);
        });
      } catch (const std::system_error&) {
        ok[i] = pool_.verbinden(n);  // no thread to be had: this line here
      }
    }
  }
  LeitungsMenge verbunden;
  for (std::size_t i = 0; i < ok.size(); ++i) verbunden.set(i, ok[i]);
  return verbunden;
}

DownloadCenter::Ausgang DownloadCenter::zeileLaufen(const TransferItemPtr& item, bool pruefung) {
  const auto zeiten = zeitvorgaben();
  item->SetStatus(kBeginneMitDownload);
  zeileNeuZeichnen(item);
  lauf_->FortschrittAnzeigen = true;
  item->SetFortschrittMin();
  try {
    item->SetFortschrittMax();
  } catch (const std::invalid_argument&) {
    item->SetFortschrittDecodierenMax(item->GetArticleCount());
  }
  pool_.fehlerzaehlerZuruecksetzen();
  lauf_->AuftragNeuStarten = false;

  pool_.pausieren(false);
  lauf_->DispatcherFertig = false;
  // A restart of the row keeps its working file: a late line of the earlier
  // pass may still be writing into it.
  std::shared_ptr<Direktausgabe> direkt;
  if (!pruefung && direkt_ && direktZeile_ == item) {
    direkt = direkt_;
    direkt->nochDa();
  }
  dispatcher_ = std::make_unique<Dispatcher>(pool_, lauf_, item, pruefung ? Funktion::Pruefung : Funktion::Download,
                                             lauf_->einstellungen()->CacheVerzeichnis, direkt,
                                             [this, item] { zeileNeuZeichnen(item); });
  direkt_ = dispatcher_->direktausgabe();
  direktZeile_ = direkt_ ? item : nullptr;
  dispatcher_->starten();
  StatusMelden((pruefung ? "Beginne mit dem Prüfen der Datei " : "Beginne mit dem Download der Datei ") +
               item->Name() + "...");
  StatusMelden("");

  // The poll order: the download state, then the restart request, then the
  // dispatcher's end.
  for (;;) {
    warteBis(
        [this] {
          return lauf_->DownloadGestoppt() || lauf_->AuftragNeuStarten.load() || lauf_->DispatcherFertig.load();
        },
        zeiten.laufTakt);
    if (lauf_->DownloadGestoppt()) {
      pool_.pausieren(true);
      return Ausgang::Stopp;
    }
    if (lauf_->AuftragNeuStarten.load()) {
      pool_.pausieren(true);
      dispatcher_->beenden();  // it has set the request on its way out
      return Ausgang::Neustart;
    }
    if (lauf_->DispatcherFertig.load()) break;
  }

  pool_.pausieren(true);
  dispatcher_->beenden();
  if (lauf_->AuftragNeuStarten.load()) return Ausgang::Neustart;
  if (lauf_->DownloadGestoppt()) return Ausgang::Stopp;
  // The watchdog acknowledges within its period; a stop or its own end
  // ends the wait as well.
  if (!pool_.pauseBestaetigungAbwarten() && lauf_->DownloadGestoppt()) return Ausgang::Stopp;
  bool alleGetrennt = true;
  for (int n = 1; n <= kMaxLeitungen && alleGetrennt; ++n) alleGetrennt = pool_.stand(n).neuVerbinden;
  if (alleGetrennt) {
    lauf_->DownloadStatus = kDownloadKeineLeitung;
    return Ausgang::Stopp;
  }

  if (pruefung) {
    zeileBeurteilen(item);
    return Ausgang::Fertig;
  }
  zeileDecodieren(item);
  // A decode that could not write its file stops the job; the row waits
  // again with its cache, so the next run decodes it without fetching.
  return lauf_->SchreibenFehlgeschlagen.load() ? Ausgang::Stopp : Ausgang::Fertig;
}

void DownloadCenter::zeileDecodieren(const TransferItemPtr& item) {
  StatusMelden("Beginne mit Decodieren der Datei " + item->Name() + "...");
  StatusMelden("");
  // The row is done with its working file: the decode takes it over.
  const std::shared_ptr<Direktausgabe> direkt = std::exchange(direkt_, nullptr);
  direktZeile_.reset();
  try {
    if (umgebung_.decodieren) {
      umgebung_.decodieren(item);
    } else {
      // Sets the row's final status itself.
      DateiDecodieren(*item, DecodierOrdner::aus(*lauf_->einstellungen()), lauf_.get(), direkt);
    }
  } catch (const std::exception& e) {
    StatusMelden(std::string("Ein Fehler ist aufgetreten. Datei konnte nicht decodiert werden ! Fehlermeldung : ") +
                 e.what());
    StatusMelden("");
    item->SetStatus(kDecodierenFehlgeschlagen);
    zeileNeuZeichnen(item);
  }
  lauf_->FortschrittAnzeigen = false;
  gaugeSetzen();
}

void DownloadCenter::zeileBeurteilen(const TransferItemPtr& item) {
  const int fehler = dispatcher_ ? dispatcher_->pruefFehler() : 0;
  if (fehler > 0) {
    StatusMelden("Datei " + item->Name() + " ist nicht vollständig vorhanden...");
    item->SetStatus(kPruefungFehlgeschlagen);
  } else {
    StatusMelden("Datei " + item->Name() + " ist vollständig vorhanden...");
    item->SetStatus(kPruefungErfolgreich);
  }
  zeileNeuZeichnen(item);
  StatusMelden("");
  lauf_->FortschrittAnzeigen = false;
  leiste_.gaugePosition(liste_.GetPruefGesamtProgressBleiben());
  std::lock_guard lock(mutex_);
  pruefFehlerGesamt_ += fehler;
}

void DownloadCenter::stoppEnde(bool pruefung) {
  switch (lauf_->DownloadStatus.load()) {
    case kDownloadStandby:
      StandbyBeenden();
      break;
    case kDownloadKeineLeitung:
      DownloadBeenden(2);
      break;
    default:
      DownloadBeenden(pruefung ? 1 : 0);
  }
}

void DownloadCenter::DownloadBeenden(int art) {
  lauf_->DownloadStatus = kDownloadStopp;
  stopFlagsSetzen();
  lauf_->DispatcherStop = true;
  ui_->trayAnimation(false);
  StatusanzeigeZuruecksetzen();
  phase(LaufPhase::Stoppt);
  phase(LaufPhase::KontoFrei);
  std::string text;
  bool warnung = false;
  if (art == 0) {
    if (auto item = lauf_->AktuellesItem.load()) {
      item->SetStatus(kWarteAufDownload);
      item->SetFortschrittPosition(0);
      zeileNeuZeichnen(item);
    }
    if (lauf_->FestplatteVoll.load() || lauf_->SchreibenFehlgeschlagen.load()) {
      text = "Der Download wurde abgebrochen da der Festplattenplatz erschöpft ist !";
      warnung = true;
      ende_.art = Laufende::Art::FestplatteVoll;
    } else {
      text = "Der Dateitransfer wurde unterbrochen. Er kann aber jederzeit fortgesetzt werden. "
             "Einfach den Download erneut starten...";
      ende_.art = Laufende::Art::Unterbrochen;
    }
  } else if (art == 1) {
    ende_.art = Laufende::Art::Unterbrochen;
    lauf_->Pruefmodus = false;
    StatistikAktualisieren();
    text = "Die Dateiprüfung wurde unterbrochen. Sie kann aber jederzeit fortgesetzt werden.";
  } else {
    ende_.art = Laufende::Art::KeineVerbindung;
    text = "Es konnte keine Verbindung zu den Usenetservern hergestellt werden. Der Download wurde abgebrochen !";
  }
  ende_.meldung = text;
  StatusMelden(text);
  dialog(text, warnung);
  phase(LaufPhase::Frei);
  StatusMelden("");
  // The status bar keeps saying why no line connected.
  if (art == 2)
    if (const auto antwort = pool_.anmeldungAbgelehnt()) StatusMelden(std::string(kAnmeldungAbgelehnt) + *antwort);
  hilfsthreadsBeenden();
}

void DownloadCenter::StandbyBeenden() {
  ui_->trayAnimation(false);
  phase(LaufPhase::Stoppt);
  stopFlagsSetzen();
  lauf_->DispatcherStop = true;
  // The system sleeps once the run has ended: its lines finish what they
  // hold first (the dispatcher waits for them, bounded), and the row waits
  // again, so the resume finds the job to restart.
  if (dispatcher_) dispatcher_->beenden();
  if (auto item = lauf_->AktuellesItem.load(); item && item->HatStatus(kBeginneMitDownload)) {
    item->SetStatus(kWarteAufDownload);
    zeileNeuZeichnen(item);
  }
  leiste_.gaugePosition(0);
  if (auto item = lauf_->AktuellesItem.load()) item->SetFortschrittPosition(0);
  StatusanzeigeZuruecksetzen();
  pool_.fehlerzaehlerZuruecksetzen();
  phase(LaufPhase::Frei);
  ende_ = {Laufende::Art::Standby, "Der Rechner geht in den Standby Betrieb. Download wird unterbrochen !"};
  StatusMelden(ende_.meldung);
  StatusMelden("");
  hilfsthreadsBeenden();
}

void DownloadCenter::normalesEnde(bool pruefung) {
  if (!pruefung) rufe(umgebung_.automatischSpeichernBeenden);
  phase(LaufPhase::KontoFrei);
  phase(LaufPhase::Stoppt);
  stopFlagsSetzen();
  hilfsthreadsBeenden();
  leiste_.gaugePosition(0);
  if (auto item = lauf_->AktuellesItem.load(); item && liste_.IndexOf(item) >= 0) item->SetFortschrittPosition(0);
  ui_->trayAnimation(false);

  if (pruefung) {
    StatusMelden("Fertig mit dem Prüfen der Dateien...");
    const std::string ergebnis = pruefErgebnisBilden();
    StatusMelden(ergebnis);
    StatusMelden("");
    ende_ = {Laufende::Art::Fertig, ergebnis};
    dialog(ergebnis);
    StatusNachPruefungZuruecksetzen();
    lauf_->AktuellesItem.reset();
    pool_.fehlerzaehlerZuruecksetzen();
    StatusanzeigeZuruecksetzen();
    phase(LaufPhase::Frei);
    return;
  }

  pool_.fehlerzaehlerZuruecksetzen();
  StatusanzeigeZuruecksetzen();
  phase(LaufPhase::Frei);
  if (!lauf_->HerunterfahrenNachDownload.load()) {
    const std::string frage =
        "Fertig mit dem Download der Dateien. Möchten Sie nun das Downloadverzeichnis direkt öffnen ?";
    StatusMelden(frage);
    StatusMelden("");
    ende_ = {Laufende::Art::Fertig, frage};
    Dialog d;
    d.art = Dialog::Art::Frage;
    d.titel = "Download beendet...";
    d.text = frage;
    d.knoepfe = {Knopf::Ja, Knopf::Nein};
    d.standard = Knopf::Nein;
    if (ui_->dialog(d) == Knopf::Ja) {
      try {
        rufe(umgebung_.ordnerOeffnen, std::filesystem::path(lauf_->einstellungen()->DownloadVerzeichnis));
      } catch (const std::exception& e) {
        // The run has ended all the same; the folder is only a convenience.
        FehlerLogZeile("Das Downloadverzeichnis kann nicht geöffnet werden: " + std::string(e.what()));
      }
    }
  } else {
    ende_ = {Laufende::Art::Fertig, {}};
    rufe(umgebung_.herunterfahren);
    StatusMelden("");
  }
  lauf_->AktuellesItem.reset();
}

}  // namespace zelvarin::core
