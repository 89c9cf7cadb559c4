#pragma once
// The program's start-up in its order: the single-instance test (a later
// start hands its files over and ends), the splash, the window's creation
// with the terms gate, the update check, the first showing and the event
// loop. An exception
// while the windows are created ends the program quietly: the splash is
// closed and the reason goes to the main log and to the user. GUI thread;
// called once by main.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/engine/EngineAdapter.h"

namespace zelvarin::app {

class TfrmMain;

struct ProgrammStartOptionen {
  // The files of the command line, as the bytes they were given.
  std::vector<std::filesystem::path> dateien;
  // Shows a German message to the user (a message box in the program).
  std::function<void(const std::string& text)> meldungZeigen;
  // Called once the main window exists, before its creation steps run
  // (tests answer its questions there).
  std::function<void(TfrmMain&)> fensterAngelegt;
  // How the engine is built (the composition root's choice); empty: over
  // the real lines with their defaults.
  EngineAdapter::EngineBau engineBauen;
};

// Runs the program; returns its exit code: 0 after a normal end or a
// hand-over whose files were all taken, non-zero when a hand-over fell short
// or the start failed.
int ProgrammStart(const ProgrammStartOptionen& optionen);

}  // namespace zelvarin::app
