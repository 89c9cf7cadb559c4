#pragma once
// The main window's commands for NZB files and job files: the open dialog of
// NZB files, the load and save of a job file, and what follows a load (the
// statistics, the disk check, in beginner mode the start of a waiting job).
// The dialogs remember their folders in "NZBPfad" and "ZVRPfad"; the files
// are parsed on the engine's import thread while the job commands stay
// locked. Owned by the main window; GUI thread only. The engine, the control
// groups, the questions and the timers must outlive it.
#include "app/shell/TfrmMain.h"

class QTimer;

namespace zelvarin::app {

class EngineAdapter;
class Steuergruppen;

class Auftragsbefehle {
 public:
  Auftragsbefehle(EngineAdapter& engine, Steuergruppen& gruppen, const TfrmMain::Rueckfragen& fragen,
                  QTimer& tmrFestplatte, QTimer& tmrBeginDownload);

  void NZBLadenDialog();
  void DownloadauftragLadenDialog();
  // True when the job was saved.
  bool DownloadauftragSpeichernDialog();
  void LadenAbschliessen();  // statistics, disk timer on, disk check

 private:
  EngineAdapter& engine_;
  Steuergruppen& gruppen_;
  const TfrmMain::Rueckfragen& fragen_;
  QTimer& tmrFestplatte_;
  QTimer& tmrBeginDownload_;
};

}  // namespace zelvarin::app
