/*
 * Turns delimited CP1252 text into rows of UTF-8 cells and back, and lets callers edit the cells
 * between loading and saving. Loading hands the raw bytes to the parser; saving builds the whole
 * text in memory before the file is replaced. Row and column numbers count from 0, and the cell
 * setter refuses whatever would not survive a save and a reload. Nothing here locks, so a table
 * shared between threads needs its caller's synchronisation.
 */
#include "core/base/Struckturdaten.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

std::string ungueltigeZeile(int zeile) {
  return "Die Zeile " + std::to_string(zeile) + " gibt es in der Tabelle nicht.";
}

}  // namespace

Tabelle StruckturdatenLesen(std::string_view cp1252, char trennzeichen) {
  // The views below point into this converted copy, so it must live until the cells have been
  // copied out of it.
  const std::string inhalt = platform::cp1252ToUtf8(cp1252);
  Tabelle daten;
  std::string_view rest = inhalt;
  while (!rest.empty()) {
    const auto ende = rest.find_first_of("\r\n");
    std::string_view zeile = rest.substr(0, ende);
    // CR LF counts as one line end: "a;\r\n" breaks at 2 and drops 4 characters, leaving nothing,
    // so a final line end adds no extra row.
    if (ende == std::string_view::npos) rest = {};
    else rest.remove_prefix(ende + (rest.compare(ende, 2, "\r\n") == 0 ? 2 : 1));

    // The row is added before its columns are looked for, so a blank line becomes a row without
    // columns and keeps its number.
    auto& spalten = daten.emplace_back();
    // Every column ends at the next delimiter; a last one may lack it.
    while (!zeile.empty()) {
      const auto pos = zeile.find(trennzeichen);
      spalten.emplace_back(zeile.substr(0, pos));
      // "a;b" and "a;b;" both give two columns, while "a;;" gives "a" and an empty one.
      zeile = pos == std::string_view::npos ? std::string_view{} : zeile.substr(pos + 1);
    }
  }
  return daten;
}

std::string StruckturdatenText(const Tabelle& daten, char trennzeichen) {
  std::string inhalt;
  for (const auto& zeile : daten) {
    for (const auto& spalte : zeile) {
      // The delimiter follows even the last column, so a trailing empty cell survives reloading; a
      // row without columns becomes a bare CR LF.
      inhalt += platform::utf8ToCp1252(spalte);
      inhalt += trennzeichen;
    }
    inhalt += "\r\n";
  }
  return inhalt;
}

void TStruckturdaten::LadeDatei(const std::filesystem::path& dateiname) {
  // Happens before anything can fail, so after an exception the table is empty and already carries
  // the new name.
  Daten.clear();
  Dateiname = dateiname;
  const auto nichtLesbar = [&](const std::string& grund) {
    return EStruckturdaten("Die Datei " + dateiname.string() + " kann nicht gelesen werden" +
                           (grund.empty() ? "." : ": " + grund));
  };
  std::error_code ec;
  const auto art = std::filesystem::status(dateiname, ec).type();
  // Must precede the next test: a missing file is no error, but a directory or a failed status
  // query is.
  if (art == std::filesystem::file_type::not_found) return;
  if (art != std::filesystem::file_type::regular) throw nichtLesbar(ec ? ec.message() : "keine Datei");
  std::ifstream in(dateiname, std::ios::binary);
  if (!in) throw nichtLesbar(std::strerror(errno));
  std::ostringstream roh;
  roh << in.rdbuf();
  if (in.bad()) throw nichtLesbar({});
  Daten = StruckturdatenLesen(roh.str(), Trennzeichen);
}

void TStruckturdaten::SpeichereDatei() const {
  if (Dateiname.empty()) throw EStruckturdaten("Die Tabelle hat keinen Dateinamen.");
  std::string fehler;
  if (!platform::dateiAtomarSchreiben(Dateiname, StruckturdatenText(Daten, Trennzeichen), &fehler))
    throw EStruckturdaten("Die Datei " + Dateiname.string() + " kann nicht geschrieben werden: " + fehler);
}

// An empty table must be tested for as -1; a loop running while i < ZeilenAnzahl() does nothing in
// either case.
int TStruckturdaten::ZeilenAnzahl() const { return Daten.empty() ? -1 : static_cast<int>(Daten.size()); }

std::string TStruckturdaten::HoleWert(int zeile, int spalte) const {
  if (zeile < 0 || spalte < 0 || static_cast<std::size_t>(zeile) >= Daten.size()) return {};
  const auto& spalten = Daten[static_cast<std::size_t>(zeile)];
  return static_cast<std::size_t>(spalte) < spalten.size() ? spalten[static_cast<std::size_t>(spalte)] : std::string();
}

void TStruckturdaten::SetzeWert(int zeile, int spalte, std::string_view text) {
  // All checks come before the first change, so a refused value leaves the row as it was.
  if (zeile < 0 || static_cast<std::size_t>(zeile) >= Daten.size()) throw EStruckturdaten(ungueltigeZeile(zeile));
  if (spalte < 0) throw EStruckturdaten("Die Spalte " + std::to_string(spalte) + " gibt es nicht.");
  if (text.find_first_of(std::string{Trennzeichen, '\r', '\n'}) != std::string_view::npos)
    throw EStruckturdaten("Der Wert \"" + std::string(text) + "\" enthält \"" + std::string(1, Trennzeichen) +
                          "\" oder einen Zeilenumbruch und kann nicht gespeichert werden.");
  // Only the flag matters; the converted bytes are dropped and the cell keeps its UTF-8 text.
  bool verlustfrei = true;
  platform::utf8ToCp1252(text, &verlustfrei);
  if (!verlustfrei)
    throw EStruckturdaten("Der Wert \"" + std::string(text) +
                          "\" enthält Zeichen, die in der Datei nicht gespeichert werden können.");
  auto& spalten = Daten[static_cast<std::size_t>(zeile)];
  // Grows only: with one column present, writing column 3 makes four, with 1 and 2 empty.
  if (spalten.size() <= static_cast<std::size_t>(spalte)) spalten.resize(static_cast<std::size_t>(spalte) + 1);
  spalten[static_cast<std::size_t>(spalte)] = text;
}

void TStruckturdaten::NeueZeile() { Daten.emplace_back(); }

void TStruckturdaten::NeueSpalte() {
  if (Daten.empty()) throw EStruckturdaten("Die Tabelle hat keine Zeile für eine neue Spalte.");
  Daten.back().emplace_back();
}

void TStruckturdaten::LoescheZeile(int zeile) {
  if (zeile < 0 || static_cast<std::size_t>(zeile) >= Daten.size()) throw EStruckturdaten(ungueltigeZeile(zeile));
  Daten.erase(Daten.begin() + zeile);
}

}  // namespace zelvarin::core
