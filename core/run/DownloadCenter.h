#pragma once
// The download run and the check run: they work through the waiting rows of
// the transfer list one after the other, hand each row to a dispatcher,
// decode (or judge) it when its articles are done, and end the job with its
// message. A run blocks its caller until it has ended and returns how it
// ended; the caller is any thread but the GUI thread. The user is reached
// through the event interface the run object is built with (`Ereignisse`:
// rows, phases, outcome, panels, dialogs); the work outside the engine
// through `LaufUmgebung`.
#include <memory>
#include <mutex>
#include <string>

#include "core/queue/TransferListe.h"
#include "core/run/Dispatcher.h"
#include "core/run/FestplattenWache.h"
#include "core/run/LaufPhase.h"
#include "core/run/LaufUmgebung.h"
#include "core/run/Laufende.h"
#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"
#include "core/run/ZeitThread.h"

namespace zelvarin::core {

class Ereignisse;

class DownloadCenter {
 public:
  // `ereignisse`: the user the run reports to; none: the one installed on
  // the logging unit (tests that build a run alone).
  DownloadCenter(TTransferListe& liste, LeitungsPool& pool, LaufUmgebung umgebung = {},
                 std::shared_ptr<Ereignisse> ereignisse = nullptr);
  ~DownloadCenter();  // waits for a dispatcher still ending after a stop
  DownloadCenter(const DownloadCenter&) = delete;
  DownloadCenter& operator=(const DownloadCenter&) = delete;

  Laufende DownloadStarten();
  Laufende PruefungStarten();
  // The stop command; any thread.
  void DownloadAbbrechen();

  Statusleiste& statusleiste() { return leiste_; }
  // The state of the runs; its flags may be read and set from any thread
  // (the forced shutdown after the run, say).
  Laufzustand& laufzustand() { return *lauf_; }
  // The entry the run is fetching, checking or decoding; none between runs.
  // Any thread.
  std::shared_ptr<TTransferListeItem> aktuellesItem() const;
  void StatistikAktualisieren();
  void StatusanzeigeZuruecksetzen();
  void StatusNachPruefungZuruecksetzen();

  std::string PruefErgebnis() const;
  int PruefFehlerGesamt() const;

 private:
  enum class Ausgang { Fertig, Neustart, Stopp };
  Laufende lauf(Funktion funktion);
  LeitungsMenge leitungenVerbinden();
  bool startPruefungen(bool pruefung);
  void gaugeSetzen();
  std::string teileRest() const;
  std::string pruefErgebnisBilden();
  Ausgang zeileLaufen(const TransferItemPtr& item, bool pruefung);
  void zeileDecodieren(const TransferItemPtr& item);
  void zeileBeurteilen(const TransferItemPtr& item);
  void stoppEnde(bool pruefung);
  void normalesEnde(bool pruefung);
  void DownloadBeenden(int art);
  void StandbyBeenden();
  void stopFlagsSetzen();
  void hilfsthreadsBeenden();
  void zeileNeuZeichnen(const TransferItemPtr& item);
  void phase(LaufPhase p);
  void dialog(const std::string& text, bool warnung = false);
  // Ends the run before its start with `text` as its dialog.
  bool startFehler(const std::string& text);
  template <typename F, typename... A>
  void rufe(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
  }

  TTransferListe& liste_;
  LeitungsPool& pool_;
  LaufUmgebung umgebung_;
  std::shared_ptr<Ereignisse> ui_;  // never null
  Statusleiste leiste_;
  const std::shared_ptr<Laufzustand> lauf_;  // shared with the line pool's threads
  ZeitThread zeit_;
  FestplattenWache festplatte_;
  std::unique_ptr<Dispatcher> dispatcher_;  // may still be ending after a stop
  // The working file of the row in work, kept over its restarts.
  std::shared_ptr<Direktausgabe> direkt_;
  TransferItemPtr direktZeile_;
  int tarifLeitungen_ = 0;
  Laufende ende_;  // of the run in progress; the endings fill it

  mutable std::mutex mutex_;  // guards the check-run texts below
  std::string pruefErgebnis_;
  std::string pruefTeileGesamt_;
  int pruefFehlerGesamt_ = 0;
};

}  // namespace zelvarin::core
