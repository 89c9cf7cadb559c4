#pragma once
// The download run and the check run: they work through the waiting rows of
// the transfer list one after the other, hand each row to a dispatcher,
// decode (or judge) it when its articles are done, and end the job with its
// message. A run blocks its caller until it has ended; the caller is any
// thread but the GUI thread. The user is reached through the status writer
// and `oberflaeche()`; the window's other parts through `LaufUmgebung`.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/Dispatcher.h"
#include "core/LeitungsPool.h"
#include "core/TransferListe.h"
#include "core/ZeitThread.h"

namespace zelvarin::core {

// The window's parts a run drives, and the outside work it starts. Every
// member may be empty.
struct LaufUmgebung {
  std::function<void()> automatischSpeichern;         // save the job at a start
  std::function<void()> automatischSpeichernBeenden;  // save the job at the end
  std::function<void(bool gesperrt)> steuerelementeSperren;  // the job commands
  std::function<void(bool gesperrt)> kontoFelderSperren;     // user, password, host
  std::function<void(bool an)> abbrechenKnopf;               // the stop button
  std::function<void()> parRarKnopf;                         // enable the par/rar toggle
  std::function<void()> tarifAktualisieren;                  // tariff or remaining volume
  std::function<void(bool an)> trayAnimation;
  std::function<void(const TransferItemPtr&)> zeileNeuZeichnen;
  std::function<void()> listeNeuAufbauen;  // rows were removed from the list
  std::function<void(const std::filesystem::path&)> ordnerOeffnen;
  std::function<void()> herunterfahren;  // forced shutdown of the computer
  // Decodes a finished row into the download folder and sets its final
  // status; may throw. Empty: the program's decoder (DateiDecodieren).
  std::function<void(const TransferItemPtr&)> decodieren;
  Statusleiste::Ziel statusleiste;
  FestplattenWache::Umgebung festplatte;
  bool festplattenWache = false;  // run the disk watch during a run (headless use)
};

// How a run ended, with the text it ended with (its last dialog).
struct Laufende {
  enum class Art {
    NichtGestartet,   // a check before the start failed
    Fertig,           // every waiting row was worked through
    Unterbrochen,     // the stop command, or a reply that stops the run
    FestplatteVoll,   // no room on a drive, or a write into a folder failed
    KeineVerbindung,  // no line could be connected
    Standby,
  };
  Art art = Art::NichtGestartet;
  std::string meldung;
};

class DownloadCenter {
 public:
  DownloadCenter(TTransferListe& liste, LeitungsPool& pool, LaufUmgebung umgebung = {});
  ~DownloadCenter();  // waits for a dispatcher still ending after a stop
  DownloadCenter(const DownloadCenter&) = delete;
  DownloadCenter& operator=(const DownloadCenter&) = delete;

  Laufende DownloadStarten();
  Laufende PruefungStarten();
  // The stop command; any thread.
  void DownloadAbbrechen();

  Statusleiste& statusleiste() { return leiste_; }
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
  Statusleiste leiste_;
  ZeitThread zeit_;
  FestplattenWache festplatte_;
  std::unique_ptr<Dispatcher> dispatcher_;  // may still be ending after a stop
  int tarifLeitungen_ = 0;
  Laufende ende_;  // of the run in progress; the endings fill it

  mutable std::mutex mutex_;  // guards the check-run texts below
  std::string pruefErgebnis_;
  std::string pruefTeileGesamt_;
  int pruefFehlerGesamt_ = 0;
};

}  // namespace zelvarin::core
