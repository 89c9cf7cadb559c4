#pragma once
// "Tools/settings.dat", the settings file of the outside par/rar tool: 56
// lines in CP1252, each ended by CR LF, one element per line, written whole
// and atomically (temporary file, then rename). The program writes the
// defaults when the file is missing and the values of the settings dialog's
// par/rar page on OK, and reads five values back into the dialog.
//
// Plain functions, any thread; the callers (start-up, the par/rar button,
// the dialog) take turns on the GUI side.
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvarin::services {

// The par/rar page's values that the file holds.
struct ParRarWerte {
  std::string entpackVerzeichnis;  // ExtractDir and NonRarDir; empty: beside the archives
  std::string pruefVerzeichnis;    // MonitorDir
  bool loeschen = true;            // DeleteWhenDone and DeleteDirsWhenDone
  bool papierkorb = true;          // UseRecycleBin and EmptyDirsUseRecycleBin
  bool restlicheKopieren = true;   // MoveNonRar
};

struct ParRarErgebnis {
  bool ok = false;
  std::string fehler;  // German, for a message box; empty when ok
};

// "Zelvarin/Tools/settings.dat" in the user's configuration folder, where the
// tool reads it (the program folder is read-only once installed); the folder
// is created when missing.
std::filesystem::path ParRarEinstellungenDatei();

// Writes the defaults: every folder element holds `downloadVerzeichnis`
// exactly as given.
ParRarErgebnis ParRarStandardEinstellungen(const std::string& downloadVerzeichnis,
                                           const std::filesystem::path& datei = ParRarEinstellungenDatei());

// Writes the dialog's values; the check folder gets a "/" at its end when it
// has none. A check folder that is empty is refused (the tool would watch
// the root folder).
ParRarErgebnis ParRarEinstellungenSchreiben(const ParRarWerte& werte,
                                            const std::filesystem::path& datei = ParRarEinstellungenDatei());

// The value of the first element named by `tag` (with its angle brackets,
// e.g. "<ExtractDir>") found from line `ersteZeile` (0 = the first) on: the
// text after the tag up to its closing tag on the same line; empty when the
// file, the tag or the closing tag on that line is missing.
std::string ParRarWertLesen(const std::filesystem::path& datei, std::string_view tag, int ersteZeile = 0);

// Overwrites `werte` from the file as the dialog reads it: both folders
// always (a missing element empties them), each of the three boxes only
// when its element is "true" or "false".
void ParRarEinstellungenLesen(ParRarWerte& werte, const std::filesystem::path& datei = ParRarEinstellungenDatei());

}  // namespace zelvarin::services
