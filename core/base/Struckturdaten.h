#pragma once
// A small text table kept in a file: one line per row, every column followed
// by the delimiter (";" in every use). The files are shared with other
// installations, so they stay CP1252 with CR LF, and a value that the format
// cannot hold is refused rather than stored damaged.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::core {

// A table file that cannot be read or written, or a value it cannot hold;
// the text is the German message for the user.
class EStruckturdaten : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Tabelle = std::vector<std::vector<std::string>>;

// The table in a file's bytes (CP1252), and the bytes of a table.
Tabelle StruckturdatenLesen(std::string_view cp1252, char trennzeichen);
std::string StruckturdatenText(const Tabelle& daten, char trennzeichen);

struct TStruckturdaten {
  std::filesystem::path Dateiname;             // remembered by LadeDatei, used by SpeichereDatei
  Tabelle Daten;  // rows of columns, UTF-8; rows may differ in length
  char Trennzeichen = ';';

  // Empties the table, remembers the name and reads the file; a missing file
  // leaves the table empty. Lines may end in CR LF, LF or CR.
  void LadeDatei(const std::filesystem::path& dateiname);
  // Replaces the remembered file with the table, atomically.
  void SpeichereDatei() const;

  // The number of rows, and -1 (not 0) for an empty table.
  int ZeilenAnzahl() const;
  // The cell's text; empty when the row or column does not exist.
  std::string HoleWert(int zeile, int spalte) const;
  // Stores the text, first extending the row by empty columns up to `spalte`.
  // Refuses a row that does not exist, and a text holding the delimiter, a
  // line break or a character the file's code page cannot hold.
  void SetzeWert(int zeile, int spalte, std::string_view text);
  void NeueZeile();   // appends a row without columns
  void NeueSpalte();  // appends an empty column to the last row
  // Removes an existing row; the rows after it move up.
  void LoescheZeile(int zeile);
};

}  // namespace zelvarin::core
