#pragma once
// The one unit through which the window reaches the engine: the transfer
// list, the lines, the download and check runs, the job files, the NZB
// import, the autosave, the watch folder and the disk watch, and the
// engine's user interface (status, memos, dialogs, panels, gauge, tray hint).
//
// Created and used on the GUI thread; it installs the engine's event
// interface (core::Ereignisse) for the whole program. A run executes on a
// worker thread of its own; whatever the engine reports from any thread
// reaches the window as this object's signals, delivered on the GUI thread (queued, with bursts of
// memo lines and row changes gathered into one delivery). A question of the
// engine blocks its worker until the GUI thread has answered it; on the GUI
// thread itself it is answered at once.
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
#include "core/run/LaufPhase.h"
#include "core/run/Laufzustand.h"
#include "core/run/ParRarSteuerung.h"
#include "lines/Leitungen.h"

namespace zelvarin::core {
class DownloadCenter;
class FestplattenWache;
}  // namespace zelvarin::core

namespace zelvarin::app {

class EngineAdapter : public QObject {
  Q_OBJECT
 public:
  explicit EngineAdapter(lines::LeitungenOptionen leitungen = {}, QObject* eltern = nullptr);
  // Stops a run, waits for its worker and uninstalls the user interface.
  ~EngineAdapter() override;

  core::TTransferListe& liste() { return liste_; }
  const core::TTransferListe& liste() const { return liste_; }

  // How a question of the engine is answered on the GUI thread; the window
  // shows a message box, tests answer themselves.
  using DialogAntwort = std::function<core::Knopf(const core::Dialog&)>;
  void setzeDialogAntwort(DialogAntwort antwort) { dialogAntwort_ = std::move(antwort); }

  // The tariff update each run start waits for, on the run's thread; empty:
  // none. Any thread.
  void setzeTarifAktualisieren(std::function<void()> tarif);

  // --- runs ---
  bool laeuft() const { return laeuft_.load(); }
  // Start the run on the worker thread; false when one runs already.
  bool downloadStarten();
  bool pruefungStarten();
  void abbrechen();        // the stop command
  void standbyAnfordern();  // the standby stop (state 3)
  // The state of the run (flags, current row), owned by the run object.
  core::Laufzustand& laufzustand();
  // The transfer-list toolbar's shut-down toggle.
  void herunterfahrenSetzen(bool an);
  bool herunterfahrenAngefordert();
  // The close sets the stop flags of the helper threads.
  void hilfsthreadsStoppen();
  // Waits for the worker of the last run (which has ended or been stopped).
  void laufAbwarten();

  // --- the list, job files and folders (GUI thread; they report themselves) ---
  void nzbDateienLaden(const std::vector<std::filesystem::path>& dateien);  // from the open dialog
  void nzbLaden(const std::filesystem::path& datei);                        // any other caller
  void auftragLaden(const std::filesystem::path& datei);
  bool auftragSpeichern(const std::filesystem::path& datei);
  void automatischSpeichern();
  void automatischSpeichernBeenden();
  bool wartenderAuftrag() const;
  void festplattePruefen();
  void statistikAktualisieren();
  // One tick of the watch folder; true when a download run is to start now.
  bool silentDownloadTick();
  // Clears the cache folder at the close, in its safe form.
  void cacheLeeren();

  // --- the outside par/rar tool, on a worker (a stop may take seconds) ---
  // The start-up: an instance a former run left is ended by its noted id,
  // a missing settings file is written, and the tool is started again unless
  // the old one would not end.
  void parRarBeimStart();
  // The toolbar toggle's new state.
  void parRarUmschalten(bool gedrueckt);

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
  void melden(Meldung m);
  void posten(std::function<void()> arbeit);  // runs it on the GUI thread, queued
  void vormerken(bool& merker);                // a gathered change, delivered once
  void gaugeVormerken(int minimum, int maximum, int position);
  void zustellen();  // posts one delivery when none is pending

  core::TTransferListe liste_;
  lines::Leitungen leitungen_;
  std::unique_ptr<core::DownloadCenter> center_;
  std::unique_ptr<core::FestplattenWache> festplatte_;
  std::shared_ptr<Ereignisziel> ereignisse_;
  DialogAntwort dialogAntwort_;

  core::ParRarSteuerung parRar_;
  std::thread parRarArbeit_;
  void parRarAusfuehren(std::function<core::ParRarSteuerung::Ergebnis()> arbeit);

  std::mutex tarifMutex_;  // guards tarif_
  std::function<void()> tarif_;

  std::thread lauf_;
  std::atomic<bool> laeuft_{false};

  std::mutex mutex_;  // guards the pending deliveries below
  std::vector<Meldung> meldungen_;
  bool zeilen_ = false, liste_geaendert_ = false, gauge_ = false;
  int gaugeWerte_[3] = {0, 0, 0};
  bool zustellungAussteht_ = false;

  // Last, so it ends first: no change is posted to a half-destroyed adapter.
  std::unique_ptr<core::EinstellungenBeobachtung> einstellungen_;
};

}  // namespace zelvarin::app
