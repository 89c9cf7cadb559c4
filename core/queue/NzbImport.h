#pragma once
// The NZB import: every <file> element of an NZB file becomes one row of the
// transfer list, appended in document order; a file element whose subject
// already names a row is skipped. A file is taken whole or not at all: when it
// is malformed, the log says why and the list stays as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/queue/TransferListe.h"

namespace zelvarin::core {

struct NzbImportErgebnis {
  bool gelesen = false;     // the file was read and its rows taken over
  int neueZeilen = 0;       // rows appended
  int verworfeneIds = 0;    // message-IDs refused as malformed
  int dateien = 0;          // file elements in the document (also those already listed)
  std::string fehler;       // why the file was not taken, German
};

// Imports one file given by path (command line, watch folder, browser, pool);
// messages name the path.
NzbImportErgebnis NZBLaden(TTransferListe& liste, const std::filesystem::path& datei);
// Imports the files chosen in the open dialog, in order; messages name the
// bare file name. A file that fails does not stop the ones after it.
std::vector<NzbImportErgebnis> NZBLaden(TTransferListe& liste,
                                        const std::vector<std::filesystem::path>& dateien);

// Imports an NZB document held in memory as if read from a file of the name
// `dateiname` (which gives the folder base name); `anzeigeName` is used in
// messages.
NzbImportErgebnis NZBTextLaden(TTransferListe& liste, std::string_view dokument,
                               std::string_view dateiname, std::string_view anzeigeName);

// The folder base name of an NZB file name: without a three-letter extension
// and its dot ("abc.nzb" -> "abc"), otherwise the whole name ("abc.nzb2").
std::string NzbOrdnerBasis(std::string_view dateiname);

// The target folder of a row: the base name, with the title appended as
// "{{title}}" unless the base name contains it (ASCII case ignored).
std::string NzbVerzeichnis(std::string_view basis, std::string_view titel);

// True when the name contains ".par2" in any ASCII letter case.
bool IstPar2Name(std::string_view name);

// Characters that Windows-1252 cannot hold become the inverted question mark,
// as names from NZB files have always been shown.
std::string NurWindows1252(std::string_view utf8);

}  // namespace zelvarin::core
