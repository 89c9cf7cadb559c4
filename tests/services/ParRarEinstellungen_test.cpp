/*
 * Checks how the settings file of the Par and Rar tool is written and read back. The writers are
 * compared line by line with a golden file, since the position of each element, the CP1252
 * encoding and the line ends are all part of the format. One writer produces the default file, the
 * other fills in the values of the dialog page, and both must leave an existing file alone when
 * they refuse a value. The reader looks for a tag's text and leaves a tick box as it was when the
 * value is neither true nor false.
 */
#include "services/ParRarEinstellungen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/Dateien.h"
#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;
using test::dateiInhalt;

// Line `nummer` (counted from 1 as in the file's table), without CR LF.
std::string zeile(const fs::path& p, int nummer) {
  std::istringstream s(dateiInhalt(p));
  std::string z;
  for (int n = 0; n < nummer && std::getline(s, z); ++n) {
  }
  // getline removes just the LF, so the CR of a CR LF ending is taken off here.
  if (!z.empty() && z.back() == '\r') z.pop_back();
  return z;
}

const fs::path kGolden = fs::path(ZELVARIN_TESTS_DIR) / "services" / "golden";

TEST(ParRarEinstellungen, TheFileLivesInTheUsersConfigurationFolderWhereTheToolReadsIt) {
  // Must exist before the path is asked for, as it redirects the home folder and keeps the real
  // user's settings out of the test.
  test::ScopedHome home;
  const fs::path datei = ParRarEinstellungenDatei();
  EXPECT_EQ(datei, home.config() / "Zelvarin" / "Tools" / "settings.dat");
  EXPECT_TRUE(fs::is_directory(datei.parent_path()));
  EXPECT_TRUE(ParRarStandardEinstellungen("/home/kunde/Downloads").ok);
  EXPECT_TRUE(fs::exists(datei));
}

TEST(ParRarEinstellungen, TheDefaultFileIsTheGoldenFileByteForByte) {
  test::TempDir dir;
  const auto datei = dir / "settings.dat";
  ASSERT_TRUE(ParRarStandardEinstellungen("/home/kunde/Downloads/Bücher", datei).ok);
  EXPECT_EQ(dateiInhalt(datei), dateiInhalt(kGolden / "settings_standard.dat"));
  // The literal is split because a hex escape takes every hex digit that follows, and the c of
  // "cher" would be read as part of it.
  EXPECT_EQ(zeile(datei, 54), "<MonitorDir>/home/kunde/Downloads/B\xFC" "cher</MonitorDir>") << "CP1252, no separator added";
}

TEST(ParRarEinstellungen, TheDialogWriterPutsEachStateOfThePageOnItsLines) {
  struct Fall {
    const char* name;
    ParRarWerte werte;
    // Lines 14, 15, 16, 18, 19, 20, 21, 54 of the table.
    std::vector<std::string> zeilen;
  };
  const std::vector<Fall> faelle = {
      {"all boxes ticked, check folder without separator",
       {"/daten/entpackt", "/daten/neu", true, true, true},
       {"<ExtractDir>/daten/entpackt</ExtractDir>", "<NonRarDir>/daten/entpackt</NonRarDir>",
        "<DeleteWhenDone>true</DeleteWhenDone>", "<MoveNonRar>true</MoveNonRar>", "<UseRecycleBin>true</UseRecycleBin>",
        "<DeleteDirsWhenDone>true</DeleteDirsWhenDone>", "<EmptyDirsUseRecycleBin>true</EmptyDirsUseRecycleBin>",
        "<MonitorDir>/daten/neu/</MonitorDir>"}},
      {"only the trash box unticked, check folder with separator, empty unpack folder",
       {"", "/daten/neu/", true, false, true},
       {"<ExtractDir></ExtractDir>", "<NonRarDir></NonRarDir>", "<DeleteWhenDone>true</DeleteWhenDone>",
        "<MoveNonRar>true</MoveNonRar>", "<UseRecycleBin>false</UseRecycleBin>",
        "<DeleteDirsWhenDone>true</DeleteDirsWhenDone>", "<EmptyDirsUseRecycleBin>false</EmptyDirsUseRecycleBin>",
        "<MonitorDir>/daten/neu/</MonitorDir>"}},
      {"nothing ticked",
       {"/x", "/y", false, false, false},
       {"<ExtractDir>/x</ExtractDir>", "<NonRarDir>/x</NonRarDir>", "<DeleteWhenDone>false</DeleteWhenDone>",
        "<MoveNonRar>false</MoveNonRar>", "<UseRecycleBin>false</UseRecycleBin>",
        "<DeleteDirsWhenDone>false</DeleteDirsWhenDone>", "<EmptyDirsUseRecycleBin>false</EmptyDirsUseRecycleBin>",
        "<MonitorDir>/y/</MonitorDir>"}},
  };
  // Runs parallel to zeilen: entry i there is the expected text of line nummern[i].
  const int nummern[] = {14, 15, 16, 18, 19, 20, 21, 54};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    const auto datei = dir / "settings.dat";
    ASSERT_TRUE(ParRarEinstellungenSchreiben(f.werte, datei).ok);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zeile(datei, nummern[i]), f.zeilen[static_cast<std::size_t>(i)]);
    // Every other line is the default file's.
    const auto standard = kGolden / "settings_standard.dat";
    for (int n = 1; n <= 56; ++n) {
      if (std::find(std::begin(nummern), std::end(nummern), n) == std::end(nummern)) {
        EXPECT_EQ(zeile(datei, n), zeile(standard, n)) << "line " << n;
      }
    }
    EXPECT_EQ(zeile(datei, 57), "");
  }
}

TEST(ParRarEinstellungen, ValuesTheFileCannotHoldAreRefusedAndTheOldFileStays) {
  test::TempDir dir;
  const auto datei = dir / "settings.dat";
  ASSERT_TRUE(ParRarStandardEinstellungen("/alt", datei).ok);
  const std::string vorher = dateiInhalt(datei);
  struct Fall {
    ParRarWerte werte;
    const char* teil;
  };
  // Angle brackets would be mistaken for tags, the Japanese name has no CP1252 form, a line break
  // would shift the numbered lines, and the check folder must not be empty.
  const std::vector<Fall> faelle = {
      {{"/a<b", "/p", true, true, true}, "\"<\" oder \">\""},
      {{"/a", "/p>", true, true, true}, "\"<\" oder \">\""},
      {{"/名前", "/p", true, true, true}, "nicht gespeichert werden"},
      {{"/a\r\nb", "/p", true, true, true}, "nicht gespeichert werden"},
      {{"/a", "", true, true, true}, "Par und Rar Verzeichnis"},
  };
  for (const auto& f : faelle) {
    const auto e = ParRarEinstellungenSchreiben(f.werte, datei);
    EXPECT_FALSE(e.ok);
    EXPECT_NE(e.fehler.find(f.teil), std::string::npos) << e.fehler;
  }
  EXPECT_FALSE(ParRarStandardEinstellungen("/x>y", datei).ok);
  // Compared after every refused write, so none of them may have changed the file, not even in
  // part.
  EXPECT_EQ(dateiInhalt(datei), vorher);
  // With an explicit path the missing folder is not created, and the write fails with an error
  // text.
  const auto fehlt = ParRarStandardEinstellungen("/a", dir / "fehlt" / "settings.dat");
  EXPECT_FALSE(fehlt.ok);
  EXPECT_NE(fehlt.fehler.find("konnten nicht geschrieben werden"), std::string::npos);
}

TEST(ParRarEinstellungen, ReadingFindsTheFirstElementOfExactlyThatTag) {
  test::TempDir dir;
  const auto datei = dir / "settings.dat";
  // LastMonitorDir0 stands before MonitorDir to catch a search that ignores the opening bracket,
  // and the long value rules out a short length limit.
  std::ofstream(datei, std::ios::binary) << "<ParNRar>\r\n<LastMonitorDir0>/falsch</LastMonitorDir0>\r\n"
                                         << "<MonitorDir>/ein/sehr/langer/" << std::string(400, 'x')
                                         << "</MonitorDir>\r\n<ExtractDir>/ohne Ende\r\n<ExtractDir>/zweiter</ExtractDir>\r\n"
                                         << "<DeleteWhenDone>ja</DeleteWhenDone>\n<MoveNonRar>false</MoveNonRar>\r\n"
                                         << "<UseRecycleBin>f\xFCr</UseRecycleBin>\r\n";
  EXPECT_EQ(ParRarWertLesen(datei, "<MonitorDir>"), "/ein/sehr/langer/" + std::string(400, 'x'));
  EXPECT_EQ(ParRarWertLesen(datei, "<ExtractDir>"), "") << "the search ends at the first line with the tag";
  // The number is how many lines to skip: with 4, the search starts at the fifth line, which is
  // the complete ExtractDir element.
  EXPECT_EQ(ParRarWertLesen(datei, "<ExtractDir>", 4), "/zweiter");
  EXPECT_EQ(ParRarWertLesen(datei, "<UseRecycleBin>"), "für");
  EXPECT_EQ(ParRarWertLesen(datei, "<Fehlt>"), "");
  // A missing file and a missing tag both give an empty string, so the caller cannot tell them
  // apart.
  EXPECT_EQ(ParRarWertLesen(dir / "keine.dat", "<MonitorDir>"), "");

  // The starting values differ from what the file holds, so the checks show which fields were
  // overwritten. The unpack folder becomes empty, while "ja" and "für" leave their boxes ticked.
  ParRarWerte w{"/vorher", "/vorher", true, true, true};
  ParRarEinstellungenLesen(w, datei);
  EXPECT_EQ(w.entpackVerzeichnis, "");
  EXPECT_EQ(w.pruefVerzeichnis, "/ein/sehr/langer/" + std::string(400, 'x'));
  EXPECT_TRUE(w.loeschen) << "a value other than true or false leaves the box";
  EXPECT_FALSE(w.restlicheKopieren);
  EXPECT_TRUE(w.papierkorb);
}

TEST(ParRarEinstellungen, WhatTheDialogWroteReadsBack) {
  test::TempDir dir;
  const auto datei = dir / "settings.dat";
  // The umlauts go through CP1252 and must come back as UTF-8. The check folder does not return
  // unchanged: it gains the separator that the writer adds.
  const ParRarWerte geschrieben{"/daten/Entpackt äöü", "/daten/Neu", false, true, false};
  ASSERT_TRUE(ParRarEinstellungenSchreiben(geschrieben, datei).ok);
  ParRarWerte gelesen;
  ParRarEinstellungenLesen(gelesen, datei);
  EXPECT_EQ(gelesen.entpackVerzeichnis, geschrieben.entpackVerzeichnis);
  EXPECT_EQ(gelesen.pruefVerzeichnis, "/daten/Neu/");
  EXPECT_EQ(gelesen.loeschen, false);
  EXPECT_EQ(gelesen.papierkorb, true);
  EXPECT_EQ(gelesen.restlicheKopieren, false);
}

}  // namespace
}  // namespace zelvarin::services
