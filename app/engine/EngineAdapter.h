#pragma once
// The Qt side of the engine (core::Engine): whatever the engine reports from
// any of its threads reaches the window as this object's signals, delivered
// on the GUI thread (queued, with bursts of memo lines and row changes
// gathered into one delivery); a question of the engine blocks its thread
// until the GUI thread has answered it (on the GUI thread itself it is
// answered at once). The window calls the engine through this object; the
// imports' and runs' completions come back to it on the GUI thread.
//
// Created and used on the GUI thread. It hands its event target to the
// engine it builds, and installs the same object as the logs' sink on the
// logging unit (status text, memos, the logs' questions).
#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/Dialog.h"
#include "core/base/Einstellungen.h"
#include "core/queue/TransferListe.h"
#include "core/run/Engine.h"
#include "core/run/LaufPhase.h"
#include "core/run/Laufzustand.h"
#include "core/run/ParRarSteuerung.h"
#include "core/run/Statistik.h"
#include "lines/Leitungen.h"

namespace zelvarin::app {

class EngineAdapter : public QObject {
  Q_OBJECT
 public:
  // How the composition root builds the engine, given the event target and
  // the work the window does for a run.
  using EngineBau =
      std::function<std::unique_ptr<core::Engine>(std::shared_ptr<core::Ereignisse>, core::LaufUmgebung)>;
  explicit EngineAdapter(EngineBau bauen, QObject* eltern = nullptr);
  // An engine over the real lines with `leitungen` (tests and benchmarks).
  explicit EngineAdapter(lines::LeitungenOptionen leitungen = {}, QObject* eltern = nullptr);
  // Stops a run, waits for the engine's threads and uninstalls the logs' sink.
  ~EngineAdapter() override;

  core::Engine& engine() { return *engine_; }
  // The list, read-only: it changes only through the engine.
  const core::TTransferListe& liste() const { return engine_->liste(); }

  // How a question of the engine is answered on the GUI thread; the window
  // shows a message box, tests answer themselves.
  using DialogAntwort = std::function<core::Knopf(const core::Dialog&)>;
  void setzeDialogAntwort(DialogAntwort antwort) { dialogAntwort_ = std::move(antwort); }

  // The tariff update each run start waits for, on the run's thread; empty:
  // none. Any thread.
  void setzeTarifAktualisieren(std::function<void(const core::Einstellungen&)> tarif) {
    engine_->setzeTarifAktualisieren(std::move(tarif));
  }

  // --- runs ---
  bool laeuft() const { return engine_->laeuft(); }
  // Start the run on the engine's run thread; false when one runs already.
  bool downloadStarten();
  bool pruefungStarten();
  void abbrechen() { engine_->abbrechen(); }         // the stop command
  void standbyAnfordern() { engine_->standby(); }    // the standby stop (state 3)
  // The state of the run (flags, current row), owned by the run object.
  core::Laufzustand& laufzustand() { return engine_->laufzustand(); }
  // The transfer-list toolbar's shut-down toggle.
  void herunterfahrenSetzen(bool an);
  bool herunterfahrenAngefordert();
  // The close sets the stop flags of the helper threads.
  void hilfsthreadsStoppen();
  // Waits for the thread of the last run (which has ended or been stopped).
  void laufAbwarten() { engine_->laufAbwarten(); }

  // --- imports: parsed on the engine's import thread; `fertig` runs on the
  // GUI thread afterwards, once the view has the new rows ---
  using ImportFertig = std::function<void(const core::ImportBericht&)>;
  void nzbDateienLaden(const std::vector<std::filesystem::path>& dateien, ImportFertig fertig = {});  // open dialog
  void nzbLaden(const std::filesystem::path& datei, ImportFertig fertig = {});                        // any other caller
  void auftragLaden(const std::filesystem::path& datei, ImportFertig fertig = {});
  // Files by their name's last three characters ("NZB", "ZVR"), in order.
  void dateienLaden(const std::vector<std::filesystem::path>& dateien, ImportFertig fertig = {});
  // Runs `danach` on the GUI thread once every import asked for so far is done.
  void nachImporten(std::function<void()> danach);
  // Waits until every import asked for so far is done (the close, tests).
  void importAbwarten() { engine_->importAbwarten(); }

  // --- job files and folders (GUI thread) ---
  bool auftragSpeichern(const std::filesystem::path& datei) { return engine_->auftragSpeichern(datei); }
  void automatischSpeichern() { engine_->automatischSpeichern(); }
  bool automatischSpeichernBeenden() { return engine_->automatischSpeichernBeenden(); }
  bool wartenderAuftrag() const { return engine_->wartenderAuftrag(); }
  void festplattePruefen() { engine_->festplattePruefen(); }
  void statistikAktualisieren() { engine_->statistikAktualisieren(); }
  // One tick of the watch folder, on the import thread; `starten` runs on
  // the GUI thread with whether a download run is to start now.
  void silentDownloadTick(std::function<void(bool)> starten);
  // Clears the cache folder at the close, in its safe form. When the job was
  // saved (`auftragGespeichert`) the files its unfinished rows still need
  // stay, so that a later start goes on where this one stopped.
  void cacheLeeren(bool auftragGespeichert);

  // --- the outside par/rar tool, on a worker (a stop may take seconds) ---
  // The start-up: an instance a former run left is ended by its noted id,
  // a missing settings file is written, and the tool is started again unless
  // the old one would not end.
  void parRarBeimStart();
  // The toolbar toggle's new state.
  void parRarUmschalten(bool gedrueckt);
  core::ParRarSteuerung& parRar() { return parRar_; }

  // Called on the GUI thread by the queued deliveries.
  Q_INVOKABLE void ausstehendeZustellen();
  core::Knopf dialogBeantworten(const core::Dialog& d);

 signals:
  void statusGesetzt(const QString& text);
  void memoZeileAngehaengt(int memo, const QString& zeilen);  // one or more lines
  void memoGeleert(int memo);
  void panelGesetzt(int panel, const QString& text);
  void gaugeGesetzt(int minimum, int maximum, int position);
  void trayHinweisGesetzt(const QString& text);
  void zeilenGeaendert();
  void listeGeaendert();
  void laufGestartet();
  void laufBeendet();
  // An import handed files it could not take: the names and why (German).
  void importFehlgeschlagen(const QString& text);
  // The run reached `phase`; the window locks and frees its controls by it.
  void laufPhaseErreicht(core::LaufPhase phase);
  void trayAnimationGeschaltet(bool an);
  void ordnerOeffnenVerlangt(const QString& ordner);
  void parRarFehler(const QString& text);  // the tool could not be started or stopped
  // The settings changed (on any thread; a password the keyring answered,
  // too); delivered on the GUI thread.
  void einstellungenGeaendert();

 private:
  class Ereignisziel;
  struct Meldung {
    enum class Art { Status, Zeile, Leeren } art;
    int memo = 0;
    std::string text;
  };
  bool laufStarten(bool pruefung);
  core::Engine::ImportFertig gemeldetAufGui(ImportFertig fertig);
  void melden(Meldung m);
  void posten(std::function<void()> arbeit);  // runs it on the GUI thread, queued
  void vormerken(bool& merker);                // a gathered change, delivered once
  void statistikVormerken(const core::Statistik& stand, unsigned felder);
  void zustellen();  // posts one delivery when none is pending

  std::shared_ptr<Ereignisziel> ereignisse_;
  std::unique_ptr<core::Engine> engine_;
  DialogAntwort dialogAntwort_;

  core::ParRarSteuerung parRar_;
  std::thread parRarArbeit_;
  void parRarAusfuehren(std::function<core::ParRarSteuerung::Ergebnis()> arbeit);

  std::mutex mutex_;  // guards the pending deliveries below
  std::vector<Meldung> meldungen_;
  bool zeilen_ = false, liste_geaendert_ = false;
  core::Statistik statistik_;
  unsigned statistikFelder_ = 0;
  bool zustellungAussteht_ = false;

  // Last, so it ends first: no change is posted to a half-destroyed adapter.
  std::unique_ptr<core::EinstellungenBeobachtung> einstellungen_;
};

}  // namespace zelvarin::app
