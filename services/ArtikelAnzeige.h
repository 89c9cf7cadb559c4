#pragma once
// What the newsreader shows of a loaded article: its body as plain text, or,
// for a yEnc, UU or Base64 encoded file, the decoded picture to put into the
// text. The body goes to a temporary file "GRK..." in `ordner` (the
// newsreader's private temporary folder), is decoded there under the
// sanitised name its header gives, read back, and both files are removed
// before the call returns, whatever happened.
//
// Plain function; the newsreader's worker thread.
#include <filesystem>
#include <string>
#include <vector>

#include "services/NewsArtikel.h"

namespace zelvarin::services {

struct ArtikelAnsicht {
  bool textZeigen = false;     // show `text` (a body without encoding)
  std::string text;            // the body lines joined by LF
  std::string bildName;        // the decoded picture's file name; empty: no picture
  std::string bildDaten;       // its bytes
  std::vector<std::string> meldungen;  // reports for the main log, in order
};

ArtikelAnsicht ArtikelAnzeigen(const NewsArtikel& artikel, const std::filesystem::path& ordner);

// A fresh private folder (0700) under the system's temporary folder; empty
// path when none could be made.
std::filesystem::path PrivatenOrdnerAnlegen();

}  // namespace zelvarin::services
