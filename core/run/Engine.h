#pragma once
// The engine: the transfer list, the line pool, the download and check runs
// and the disk watch, behind one object. The program's composition root
// (app/main.cpp) builds it once and hands it to the window; the headless
// driver (tools/zelvarin-download) builds the same object.
//
// Whoever uses it reads the list through `liste()` (read-only) and changes it
// only through the calls below, which keep the rows of an active run as they
// are. It reports through the event interface given at construction (rows,
// list, run phases and outcome, panels, gauge, tray, questions); the logs go
// to their own sink on the logging unit.
//
// Threads: every call may come from any thread (the window calls it on the
// GUI thread). A run executes on the engine's run thread; imports and the
// watch folder's tick on its import thread, one after the other in the order
// asked, so no caller parses a file itself. Completion callbacks run on
// those threads.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/queue/TransferListe.h"
#include "core/run/DownloadCenter.h"
#include "core/run/FestplattenWache.h"
#include "core/run/LaufUmgebung.h"
#include "core/run/Laufende.h"
#include "core/run/LeitungsPool.h"
#include "core/run/Listenbearbeitung.h"
#include "platform/text.h"

namespace zelvarin::core {

class Ereignisse;

// How one file of an import went.
struct ImportDatei {
  std::filesystem::path datei;
  bool gelesen = false;      // read whole (an NZB file, a job file)
  bool uebernommen = false;  // read, and it held at least one file entry
  int neueZeilen = 0;
  std::string grund;  // German, when not taken: why
};

// The files of one import, in the order given.
struct ImportBericht {
  std::vector<ImportDatei> dateien;
  // The files that could not be taken.
  std::vector<ImportDatei> fehlgeschlagen() const;
};

// What a file of an import is: an NZB file, a job file, or either by its
// name's last three characters ("NZB", "ZVR"; any other is skipped).
enum class ImportArt { Nzb, Auftrag, NachEndung };

class Engine {
 public:
  // `umgebung`'s empty members get the engine's own work (the autosave of
  // its list; the shutdown of the computer).
  Engine(std::shared_ptr<Ereignisse> ereignisse, std::unique_ptr<LeitungsPool> pool, LaufUmgebung umgebung = {});
  // Stops a run and waits for it and for the import thread.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const TTransferListe& liste() const { return liste_; }
  LeitungsPool& pool() { return *pool_; }
  // The state of the runs (flags, current row); the forced shutdown after
  // the run and the close set some of its flags.
  Laufzustand& laufzustand() { return center_->laufzustand(); }
  Statusleiste& statusleiste() { return center_->statusleiste(); }
  // The tariff update each run start waits for, on the run thread.
  void setzeTarifAktualisieren(std::function<void(const Einstellungen&)> tarif);

  // --- runs ---
  using LaufFertig = std::function<void(const Laufende&)>;
  // Starts a run on the run thread; false when one is active. `fertig` runs
  // on the run thread after the run has ended.
  bool downloadStarten(LaufFertig fertig = {});
  bool pruefungStarten(LaufFertig fertig = {});
  bool laeuft() const { return laeuft_.load(); }
  void abbrechen();  // the stop command
  void standby();    // the standby stop
  // Waits for the run thread of the last run; how that run ended.
  Laufende laufAbwarten();
  // The protection of rows as it stands now.
  LaufSchutz schutz() const;

  // --- imports, on the import thread ---
  using ImportFertig = std::function<void(const ImportBericht&)>;
  // `mitPfad`: messages name the whole path (command line, second start,
  // browser, watch folder); else the bare file name (the open dialog).
  void importieren(std::vector<std::filesystem::path> dateien, ImportArt art, bool mitPfad = true,
                   ImportFertig fertig = {});
  // One tick of the watch folder (`SilentDownloadTick`); `fertig` gets
  // whether a download run is to start now.
  void silentDownloadTick(std::filesystem::path ordner, platform::Uhrzeit von, platform::Uhrzeit bis,
                          platform::Uhrzeit jetzt, std::function<void(bool)> fertig);
  // Waits until every import asked for so far is done.
  void importAbwarten();

  // --- edits of the list (see Listenbearbeitung) ---
  Listenbearbeitung& bearbeitung() { return bearbeitung_; }

  // --- job files, statistics, disk ---
  bool auftragSpeichern(const std::filesystem::path& datei) const;
  void automatischSpeichern() const;
  // True when the job was written (the autosave is on).
  bool automatischSpeichernBeenden() const;
  bool wartenderAuftrag() const { return liste_.PruefenObWartenderDownloadAuftrag(); }
  void festplattePruefen();
  void statistikAktualisieren();

 private:
  bool laufStarten(bool pruefung, LaufFertig fertig);
  void importSchleife();
  void einreihen(std::function<void()> arbeit);
  ImportDatei eineImportieren(const std::filesystem::path& datei, ImportArt art, bool mitPfad);

  TTransferListe liste_;
  std::shared_ptr<Ereignisse> ereignisse_;
  std::unique_ptr<LeitungsPool> pool_;
  std::mutex tarifMutex_;  // guards tarif_
  std::function<void(const Einstellungen&)> tarif_;
  std::unique_ptr<DownloadCenter> center_;
  std::unique_ptr<FestplattenWache> festplatte_;
  Listenbearbeitung bearbeitung_;

  std::mutex laufMutex_;  // guards lauf_ and ende_
  std::thread lauf_;
  Laufende ende_;
  std::atomic<bool> laeuft_{false};

  std::mutex importMutex_;  // guards the queue below
  std::condition_variable importCv_;
  std::deque<std::function<void()>> importe_;
  bool importAktiv_ = false;
  bool importEnde_ = false;
  std::thread import_;
};

}  // namespace zelvarin::core
