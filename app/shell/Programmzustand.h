#pragma once
// The state of the program's life that the main window, its start-up and its
// dialogs share: the quit request of the terms dialog, the version, the
// return from the tray, the wait form's hand-shake and the program's paths.
// Owned by the main window; GUI thread only.
#include <filesystem>
#include <string>

namespace zelvarin::app {

struct Programmzustand {
  std::string ProgrammBeenden = "no";  // "yes": the terms were declined
  int UpdaterGestartet = 0;
  int VersionProgrammZahl = 1203;
  std::string VersionProgramm = "1203";
  int FensterAusTray = 0;
  int TrayAnimationSchritt = 0;
  int SucheGeladen = 0;
  int LinkListeGeladen = 0;
  int EinstellungenSeite = 0;
  int WarteFormAngezeigt = 0;
  std::filesystem::path AppVerzeichnis;         // folder of the program file
  std::filesystem::path HilfeDatei;             // Help/ZelvarinHilfe.pdf
  std::filesystem::path UpdaterPfad;            // the updater beside the program
  std::filesystem::path NewsreaderVerzeichnis;  // <data>/Zelvarin/CacheReader
  std::filesystem::path LogVerzeichnis;         // <data>/Zelvarin/LogDaten
};

inline constexpr const char* kFensterTitel = "Zelvarin Version 1.2.0.3";

}  // namespace zelvarin::app
