#pragma once
// Extracts one RAR archive (all its volumes), all or nothing: the entries go
// into a hidden folder inside the target folder and are moved into place
// only when every entry came out whole, each under its own name or, when
// that is taken, the first free "name (2).ext". RAR 4 and RAR 5 are read
// with libarchive, but for compressed RAR 5 volume sets, on which libarchive
// 3.6.2 fails: those are listed with lsar and extracted with unar, from hard
// links of the volumes in a hidden folder of their own so that unar sees no
// other file.
//
// Refused before anything is written: encrypted data or headers (found by
// reading the headers here, not by asking the extractor), links, hard links,
// devices and FIFOs, and names that are absolute, hold a backslash or climb
// out with "..". Folders get the user's umask, files their own permission
// bits less the umask; nothing outside the hidden folder and the target is
// written or changed.
//
// Called from the tool's one thread; `abbruchFd` ends a running lsar or unar.
#include <filesystem>
#include <string>
#include <vector>

#include "Saetze.h"

namespace zelvarin::parnrar {

struct EntpackErgebnis {
  enum class Art { Entpackt, Verschluesselt, Fehler } art = Art::Fehler;
  std::string text;                              // German, for the log
  std::vector<std::filesystem::path> erzeugt;    // the top-level paths made in the target
  std::vector<std::string> meldungen;            // German log lines, e.g. a free name taken
};

EntpackErgebnis Entpacken(const Archiv& archiv, const std::filesystem::path& ziel, int abbruchFd = -1);

}  // namespace zelvarin::parnrar
