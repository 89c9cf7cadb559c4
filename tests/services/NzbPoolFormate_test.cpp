// The pool's formats: search words, result rows and their rating flag, the
// day folders of a search, rating blocks, sizes and the web search address.
#include "services/NzbPoolFormate.h"

#include <gtest/gtest.h>

namespace zelvarin::services {
namespace {

using namespace std::chrono;

// Builds a listing entry with a fixed time, 5 March 2024 at 14:07; the expected dates and paths in
// the tests below rest on it.
platform::FtpEintrag eintrag(std::string name, std::int64_t groesse = 1234567) {
  platform::FtpEintrag e;
  e.name = std::move(name);
  e.groesse = groesse;
  e.datum = sys_days{2024y / 3 / 5} + 14h + 7min;
  return e;
}

TEST(PoolSuchworte, PassesByAnyWordInPathDateAndTime) {
  struct Fall {
    const char* worte;
    const char* test;
    bool passt;
  };
  // One matching word is enough: "a b" passes "xxB" through its b. A filter that is empty or only
  // blanks lets everything through, but an empty word between two others must not, or "a  b" would
  // pass any text.
  const Fall faelle[] = {
      {"", "05.03.2024/Film.NZB 05.03.2024 14:07", true},
      {"   ", "x", true},
      {"film", "05.03.2024/Film.NZB 05.03.2024 14:07", true},
      {"a b", "xxB", true},
      {"a b", "xyz", false},
      {"2024", "05.03.2024/Film.NZB 05.03.2024 14:07", true},
      {"14:07", "05.03.2024/Film.NZB 05.03.2024 14:07", true},
      {"a  b", "c", false},  // the empty word between two blanks matches nothing
      {"ä", "Ä", false},     // only a to z change case
  };
  for (const auto& f : faelle) EXPECT_EQ(PoolSuchworte(f.worte).passt(f.test), f.passt) << f.worte << " / " << f.test;
}

TEST(PoolErgebnisse, KeepsOnlyNzbFilesInListingOrderWithRatingFlagAndKeys) {
  TNZBPoolGesamt dateien;
  // Seven files give four rows. "Film.txt" marks "Film.NZB" as rated, and "Neu.txt.bak" does the
  // same for "Neu.NZB", because the text only has to occur in the name. The other two have no such
  // partner.
  for (const char* n : {"Film.NZB", "Film.txt", "Serie_S01.nzb", "Bild.jpg", "Alt.nzb", "Neu.NZB", "Neu.txt.bak"})
    dateien.push_back(PoolDateiAus(eintrag(n)));
  const auto zeilen = PoolErgebnisse(dateien, "05.03.2024", PoolSuchworte(""), "Pool A");
  ASSERT_EQ(zeilen.size(), 4u);
  EXPECT_EQ(zeilen[0].pfad, "05.03.2024/Film.NZB");
  EXPECT_EQ(zeilen[0].anlagedatum, "05.03.2024 14:07");
  EXPECT_EQ(zeilen[0].groesse, "1.234.567 Bytes");
  EXPECT_EQ(zeilen[0].server, "Pool A");
  // Date and size are also kept as numbers, as bytes and as minutes since 1970, beside the
  // formatted texts. The texts would not compare in the right order: "05.03.2024" begins with the
  // day.
  EXPECT_EQ(zeilen[0].bytes, 1234567);
  EXPECT_EQ(zeilen[0].minuten, duration_cast<minutes>((sys_days{2024y / 3 / 5} + 14h + 7min).time_since_epoch()).count());
  EXPECT_TRUE(zeilen[0].bewertung);
  EXPECT_FALSE(zeilen[1].bewertung);
  EXPECT_FALSE(zeilen[2].bewertung);
  EXPECT_TRUE(zeilen[3].bewertung);  // a name that holds "Neu.txt" counts
  EXPECT_EQ(zeilen[3].pfad, "05.03.2024/Neu.NZB");

  // The flag is set before the call and still one row comes back: the first file is handled before
  // the search stops.
  std::atomic<bool> abbruch{true};
  EXPECT_EQ(PoolErgebnisse(dateien, "d", PoolSuchworte(""), "p", &abbruch).size(), 1u);
}

TEST(PoolErgebnisse, FindsTheFirstListedNameHoldingATextWithLetterCase) {
  TNZBPoolGesamt dateien;
  EXPECT_EQ(NZBPoolIndexSuchen(dateien, "a"), -1);
  for (const char* n : {"Film.NZB", "film.nzb", "xfilm"}) dateien.push_back(PoolDateiAus(eintrag(n)));
  // "xfilm" holds the text too, but the first match in the listing wins; "Film.NZB" is passed over
  // for its capital letter.
  EXPECT_EQ(NZBPoolIndexSuchen(dateien, "film"), 1);
  EXPECT_EQ(NZBPoolIndexSuchen(dateien, "FILM"), -1);
}

TEST(PoolGesamtOrdner, CountsCalendarDaysOldestFirstInFixedForm) {
  // The number says how many days to go back, and the given day is added, so 1 gives two folders.
  // 2024 is a leap year, hence 29 February.
  const auto ordner = PoolGesamtOrdner(sys_days{2024y / 3 / 1}, 1);
  EXPECT_EQ(ordner, (std::vector<std::string>{"29.02.2024", "01.03.2024"}));
  const auto lang = PoolGesamtOrdner(sys_days{2025y / 1 / 2}, 300);
  ASSERT_EQ(lang.size(), 301u);
  EXPECT_EQ(lang.back(), "02.01.2025");
  EXPECT_EQ(lang.front(), "08.03.2024");
  // The span crosses 27 October 2024, when Central European clocks went back. Calendar days are
  // counted, so the 25-hour day neither doubles nor drops a folder.
  EXPECT_EQ(PoolGesamtOrdner(sys_days{2024y / 10 / 28}, 14).size(), 15u);
}

TEST(BewertungBlock, HasTheFixedLinesWithCrLf) {
  EXPECT_EQ(BewertungDateiname("05.03.2024/Film.NZB"), "05.03.2024/Film.txt");
  // Day, month and the parts of the time are padded to two digits, and the ending is taken off the
  // path. The bare line feed in the text comes out as CRLF.
  EXPECT_EQ(BewertungBlock("05.03.2024/Film.NZB", "gut\nsehr gut", {5, 3, 2024}, {9, 8, 7}),
            std::string(38, '*') + "\r\n05.03.2024/Film\r\nDatum : 05.03.2024 Zeit: 09:08:07\r\n" +
                std::string(38, '-') + "\r\ngut\r\nsehr gut\r\n" + std::string(38, '*') + "\r\n");
  // An existing CRLF stays one line end, while a lone carriage return or line feed becomes a CRLF.
  EXPECT_EQ(MitCrLf("a\r\nb\rc\n"), "a\r\nb\r\nc\r\n");
}

TEST(GroesseAusText, ReadsTheSizeColumnAndGivesZeroForAnythingElse) {
  EXPECT_EQ(GroesseAusText("1.234.567 Bytes"), 1234567);
  // A real size of zero and an unreadable text give the same value, so a caller cannot tell them
  // apart.
  EXPECT_EQ(GroesseAusText("0 Bytes"), 0);
  EXPECT_EQ(GroesseAusText("viel"), 0);
  EXPECT_EQ(GroesseAusText(""), 0);
}

TEST(WebSucheAdresse, TakesThePathAfterTheFirstUnderscoreAndEncodesIt) {
  // With no underscore the whole path is searched for, less its ending, and the slash becomes %2F.
  EXPECT_EQ(WebSucheAdresse("https://s.example", "15.09.2005/Film.NZB"), "https://s.example/search?q=15.09.2005%2FFilm");
  // The text before the first underscore goes, the day folder with it, leaving "b c&d=e#f". Blank,
  // &, = and # are encoded, or they would split or cut the query.
  EXPECT_EQ(WebSucheAdresse("https://s.example", "15.09.2005/a_b c&d=e#f.nzb"),
            "https://s.example/search?q=b%20c%26d%3De%23f");
  // Nothing is left between underscore and ending, so the query is empty.
  EXPECT_EQ(WebSucheAdresse("https://s.example", "x_.nzb"), "https://s.example/search?q=");
}

TEST(PoolIndex, ReadsSevenColumnsAndFindsPoolsByNameInUpperCase) {
  // The second row has only two columns; it is kept and its other fields stay empty.
  const auto index = PoolIndexLesen("Pool A;10.0.0.1;2121;nzb;u;p;Beschreibung;\r\nkurz;h;\r\n");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0], (PoolEintrag{"Pool A", "10.0.0.1", "2121", "nzb", "u", "p", "Beschreibung"}));
  EXPECT_EQ(index[1].port, "");
  // The result points into index, so it is valid only as long as the vector lives and does not
  // change.
  EXPECT_EQ(PoolSuchen(index, "pool a"), &index[0]);
  EXPECT_EQ(PoolSuchen(index, "Pool B"), nullptr);
  EXPECT_EQ(PoolKonto(index[0]).port, 2121);
  // An empty port and one that is no number both become 0.
  EXPECT_EQ(PoolKonto(index[1]).port, 0);
  EXPECT_EQ(PoolKonto({"n", "h", "abc", "", "", "", ""}).port, 0);
  // A semicolon or a line break inside a field would shift the columns when the row is read back.
  // Only that is checked: the port "abc" below passes, although it gives 0 as an account.
  EXPECT_FALSE(PoolFelderZulaessig({"n", "h", "21", "", "u", "p;q", ""}));
  EXPECT_FALSE(PoolFelderZulaessig({"n", "h", "21", "", "u", "p", "zwei\nZeilen"}));
  EXPECT_TRUE(PoolFelderZulaessig({"n", "h", "abc", "", "u", "p", ""}));
}

}  // namespace
}  // namespace zelvarin::services
