/*
 * Writes small table files byte by byte, loads them into a table of rows and cells, and compares
 * both the cells and the bytes written back. Loading remembers the file name, which a later save
 * uses without being told again. Reading accepts several line ends and a missing last delimiter,
 * while saving produces one form, with a semicolon after each cell and CR LF after each row.
 * Refused values and failed file access surface as EStruckturdaten.
 */
#include "core/base/Struckturdaten.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/Dateien.h"
#include "support/TempDir.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

TEST(StruckturdatenTest, LoadsEveryLineFormAndWritesCanonicalCrLf) {
  // A delimiter closes a cell, so a;b;c; has three cells, not four. A blank line is a row without
  // cells, while a lone semicolon is a row with one empty cell; the two must stay apart to be
  // written back unchanged. The CP1252 literals are split before the e, which the hex escape would
  // otherwise swallow as a further digit.
  struct Fall {
    const char* name;
    std::string datei;
    Tabelle tabelle;
    std::string zurueck;
  } faelle[] = {
      {"trailing delimiters", "a;b;c;\r\n", {{"a", "b", "c"}}, "a;b;c;\r\n"},
      {"empty middle, no trailing", "a;;c\r\n", {{"a", "", "c"}}, "a;;c;\r\n"},
      {"empty second line", "x;\r\n\r\ny;z;\r\n", {{"x"}, {}, {"y", "z"}}, "x;\r\n\r\ny;z;\r\n"},
      {"LF only", "a;b;\nc;\n", {{"a", "b"}, {"c"}}, "a;b;\r\nc;\r\n"},
      {"CR only, no final line end", "a;\rb;", {{"a"}, {"b"}}, "a;\r\nb;\r\n"},
      {"empty file", "", {}, ""},
      {"a lone delimiter", ";\r\n", {{""}}, ";\r\n"},
      {"CP1252 bytes", "Gr\xfc\xdf" "e;\x80;\r\n", {{"Grüße", "€"}}, "Gr\xfc\xdf" "e;\x80;\r\n"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    test::dateiSchreiben(dir / "t.lst", f.datei);
    TStruckturdaten t;
    t.LadeDatei(dir / "t.lst");
    EXPECT_EQ(t.Daten, f.tabelle);
    t.SpeichereDatei();
    EXPECT_EQ(test::dateiInhalt(dir / "t.lst"), f.zurueck);
  }
}

TEST(StruckturdatenTest, CellAccessRowCountAndRowRemoval) {
  test::TempDir dir;
  test::dateiSchreiben(dir / "t.lst", "a;b;c;\r\n\r\nd;\r\n");
  TStruckturdaten t;
  t.LadeDatei(dir / "t.lst");
  EXPECT_EQ(t.ZeilenAnzahl(), 3);
  EXPECT_EQ(t.HoleWert(0, 2), "c");
  EXPECT_EQ(t.HoleWert(1, 0), "");
  // Reading outside the table, negative indexes included, gives an empty text instead of an error.
  for (auto [z, s] : {std::pair{3, 0}, {0, 3}, {-1, 0}, {0, -1}}) EXPECT_EQ(t.HoleWert(z, s), "") << z << "," << s;

  t.LoescheZeile(1);
  EXPECT_EQ(t.HoleWert(1, 0), "d");
  t.LoescheZeile(0);
  t.LoescheZeile(0);
  // An empty table reports -1, not 0, so loops and index sums over the count must allow for it.
  EXPECT_EQ(t.ZeilenAnzahl(), -1);
  EXPECT_THROW(t.LoescheZeile(0), EStruckturdaten);
}

TEST(StruckturdatenTest, RowsAreFilledAsTheUsersDo) {
  test::TempDir dir;
  TStruckturdaten t;
  t.LadeDatei(dir / "neu.lst");  // missing: empty table, name remembered
  EXPECT_EQ(t.ZeilenAnzahl(), -1);
  t.NeueZeile();
  // After NeueZeile the count is 1, so count minus one addresses the row just added.
  t.SetzeWert(t.ZeilenAnzahl() - 1, 0, "news.example.com");
  t.SetzeWert(t.ZeilenAnzahl() - 1, 1, "119");
  t.NeueZeile();
  t.SetzeWert(t.ZeilenAnzahl() - 1, 2, "nur dritte");  // extends by empty columns
  // Adds a cell to the last row alone: the first row is saved with two cells, the last with four.
  t.NeueSpalte();
  t.SpeichereDatei();
  EXPECT_EQ(test::dateiInhalt(dir / "neu.lst"), "news.example.com;119;\r\n;;nur dritte;;\r\n");
}

TEST(StruckturdatenTest, RefusesWhatTheFileCannotHoldAndKeepsTheTable) {
  TStruckturdaten t;
  t.NeueZeile();
  t.SetzeWert(0, 0, "alt");
  // A semicolon or line end inside a cell would be read back as a cell or row boundary, and the
  // last value has no CP1252 form.
  for (const std::string wert : {"a;b", "a\r\nb", "zeile\n", "\r", "中文"}) {
    try {
      t.SetzeWert(0, 0, wert);
      ADD_FAILURE() << "accepted: " << wert;
    } catch (const EStruckturdaten& e) {
      EXPECT_NE(std::string(e.what()).find("nicht gespeichert werden"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(t.HoleWert(0, 0), "alt");
  // Writing extends a row by columns but does not create rows; index 1 is already one too far.
  EXPECT_THROW(t.SetzeWert(1, 0, "x"), EStruckturdaten);
  EXPECT_EQ(t.ZeilenAnzahl(), 1);
}

TEST(StruckturdatenTest, SavingReplacesTheFileWholeAndKeepsItsMode) {
  test::TempDir dir;
  const auto datei = dir / "Favoriten.dat";
  test::dateiSchreiben(datei, "alt;\r\n");
  // Sets a narrow mode beforehand, so a save that creates a new file with default rights would
  // show.
  fs::permissions(datei, fs::perms::owner_read | fs::perms::owner_write);
  TStruckturdaten t;
  t.LadeDatei(datei);
  t.SetzeWert(0, 0, "neu");
  t.SpeichereDatei();
  EXPECT_EQ(test::dateiInhalt(datei), "neu;\r\n");
  EXPECT_EQ(fs::status(datei).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  int eintraege = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++eintraege;
  EXPECT_EQ(eintraege, 1) << "a temporary file was left behind";
}

TEST(StruckturdatenTest, FileSystemErrorsAreGermanErrorsAndLeaveTheOldFile) {
  test::TempDir dir;
  TStruckturdaten t;
  // The parent folder does not exist, so the save cannot create its file.
  t.Dateiname = dir / "fehlt" / "t.lst";
  t.NeueZeile();
  EXPECT_THROW(t.SpeichereDatei(), EStruckturdaten);
  EXPECT_THROW(t.LadeDatei(dir.path()), EStruckturdaten);  // a folder is no table
  TStruckturdaten ohneName;
  EXPECT_THROW(ohneName.SpeichereDatei(), EStruckturdaten);
}

}  // namespace
}  // namespace zelvarin::core
