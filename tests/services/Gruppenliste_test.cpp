/*
 * Turns the reply to a server's LIST into rows of group, count and status, and stores such rows in
 * a cache file per host. The tests go both ways: text to rows with an optional filter, and rows to
 * file and back. For the damaged files a valid one is written first and then changed at single
 * bytes, so each refusal has one cause.
 */
#include "services/Gruppenliste.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

TEST(Gruppenliste, ListLinesBecomeRowsWithCountAndStatus) {
  // The count is last minus first plus one: 3000000100 - 3000000001 + 1 = 100. Where both numbers
  // are equal the row says "None", although the formula would give 1, and so it does for 0 and 1.
  // The line whose number is a word gives no row.
  const std::string liste =
      "alt.binaries.test 3000000100 3000000001 y\r\n"
      "de.comp.lang 42 42 n\r\n"
      "de.leer 0 1 m\r\n"
      "alt.seltsam 10 1 x=alt.binaries.test\r\n"
      "kaputt zehn 1 y\r\n";
  auto gruppen = GruppenbaumFuellen(liste);
  ASSERT_EQ(gruppen.size(), 4u);
  EXPECT_EQ(gruppen[0], (TServerData{"alt.binaries.test", "100", "R/W"}));
  EXPECT_EQ(gruppen[1], (TServerData{"de.comp.lang", "None", "RO"}));
  EXPECT_EQ(gruppen[2], (TServerData{"de.leer", "None", "MOD"}));
  EXPECT_EQ(gruppen[3], (TServerData{"alt.seltsam", "10", "x=alt.binaries.test"}));
}

TEST(Gruppenliste, FilterKeepsGroupsHoldingTheTextWithLetterCase) {
  // These lines end in a bare line feed, unlike the CRLF above; both forms are read.
  const std::string liste = "de.comp 2 1 y\nalt.comp 2 1 y\nde.Comp.x 2 1 y\n";
  auto gruppen = GruppenbaumFuellen(liste, "comp");
  ASSERT_EQ(gruppen.size(), 2u);
  EXPECT_EQ(gruppen[0].FGruppe, "de.comp");
  EXPECT_EQ(gruppen[1].FGruppe, "alt.comp");
  EXPECT_TRUE(GruppenbaumFuellen(liste, "keine").empty());
}

TEST(Gruppenliste, CacheFileGivesBackEveryRowUnchanged) {
  test::TempDir dir;
  // Covers a letter outside ASCII, a character that takes two UTF-16 units and a row of empty
  // fields, which must come back as a row and not vanish.
  std::vector<TServerData> gruppen = {{"de.rec.fahrrad.grün", "12", "R/W"},
                                      {"alt.\xF0\x9F\x98\x80", "None", "MOD"},
                                      {"", "", ""}};
  auto datei = GruppenCacheDatei(dir.path(), "news.example.org");
  ASSERT_TRUE(datei);
  ASSERT_TRUE(GruppenlisteSpeichern(*datei, gruppen));
  auto geladen = GruppenlisteLaden(*datei);
  ASSERT_TRUE(geladen);
  EXPECT_EQ(*geladen, gruppen);
}

TEST(Gruppenliste, CacheFileThatIsCutForeignOrOverlongIsRefused) {
  test::TempDir dir;
  const auto datei = dir / "server";
  ASSERT_TRUE(GruppenlisteSpeichern(datei, {{"de.test", "1", "RO"}}));
  std::string ganz;
  {
    std::ifstream f(datei, std::ios::binary);
    ganz.assign(std::istreambuf_iterator<char>(f), {});
  }
  // Truncates the file, so nothing of the previous variant remains; the temporary stream is closed
  // before the next load.
  auto schreibe = [&](const std::string& inhalt) {
    std::ofstream(datei, std::ios::binary | std::ios::trunc) << inhalt;
  };
  schreibe(ganz.substr(0, ganz.size() - 1));
  EXPECT_FALSE(GruppenlisteLaden(datei)) << "cut";
  schreibe(ganz + "x");
  EXPECT_FALSE(GruppenlisteLaden(datei)) << "trailing bytes";
  std::string andereVersion = ganz;
  // Only this byte differs from a file that loads, so the refusal can come from nothing else.
  andereVersion[10] = 2;
  schreibe(andereVersion);
  EXPECT_FALSE(GruppenlisteLaden(datei)) << "version";
  std::string zuLang = ganz;
  // The first field's length: 4097 units.
  zuLang[18] = 0x01;
  // The low byte comes first: 0x01 + 0x10 * 256 = 4097.
  zuLang[19] = 0x10;
  schreibe(zuLang);
  EXPECT_FALSE(GruppenlisteLaden(datei)) << "overlong field";
  EXPECT_FALSE(GruppenlisteLaden(dir / "fehlt"));
}

TEST(Gruppenliste, OverlongNameIsCutToTheLimitOnAWholeCharacter) {
  test::TempDir dir;
  // One unit below the limit, plus a character of two units, makes limit + 1. A cut exactly at the
  // limit would split the pair, so the whole character is dropped and limit - 1 letters remain.
  std::string name(GruppenFeldGrenze - 1, 'a');
  name += "\xF0\x9F\x98\x80";  // two units across the limit
  ASSERT_TRUE(GruppenlisteSpeichern(dir / "s", {{name, "1", "RO"}}));
  auto geladen = GruppenlisteLaden(dir / "s");
  ASSERT_TRUE(geladen);
  EXPECT_EQ((*geladen)[0].FGruppe, std::string(GruppenFeldGrenze - 1, 'a'));
}

TEST(Gruppenliste, CacheFileNameOfAHostStaysInsideTheFolder) {
  test::TempDir dir;
  // The slashes of the host must not act as path separators: the file still lies directly in the
  // folder. A host of ".." gives no file name at all.
  EXPECT_EQ(GruppenCacheDatei(dir.path(), "../../etc/passwd")->parent_path(), dir.path());
  EXPECT_FALSE(GruppenCacheDatei(dir.path(), ".."));
}

}  // namespace
}  // namespace zelvarin::services
