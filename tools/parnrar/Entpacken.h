#pragma once
// Extracts one RAR archive (all its volumes) with libarchive, all or
// nothing: the entries go into a hidden folder inside the target folder and
// are moved into place only when every entry came out whole. Encrypted data
// or names are refused before anything is written.
#include <filesystem>
#include <string>
#include <vector>

#include "Saetze.h"

namespace zelvarin::parnrar {

struct EntpackErgebnis {
  enum class Art { Entpackt, Verschluesselt, Fehler } art = Art::Fehler;
  std::string text;                              // German, for the log
  std::vector<std::filesystem::path> erzeugt;    // the top-level paths made in the target
};

EntpackErgebnis Entpacken(const Archiv& archiv, const std::filesystem::path& ziel);

}  // namespace zelvarin::parnrar
