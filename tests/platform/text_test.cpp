/*
 * Checks the conversions between text encodings, the German number, date and time formats, and the
 * cleaning of strings and file names. Most tests run a table of inputs and expected results
 * through one function. The encoding tests go both ways and also feed in damaged data, which must
 * give replacement characters and not a failure. The parsers are held to strict input: a wrong
 * sign, blank or range gives no value.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvarin::platform {
namespace {

TEST(Cp1252, RoundTripsEveryByte) {
  std::string all;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = cp1252ToUtf8(all);
  EXPECT_TRUE(isValidUtf8(utf8));
  // Starts with the opposite of the expected value, so the result must have been written by the
  // call. The replacement test below does the same with true.
  bool lossless = false;
  EXPECT_EQ(utf8ToCp1252(utf8, &lossless), all);
  EXPECT_TRUE(lossless);
}

TEST(Cp1252, MapsTheSpecialRange) {
  // Between 0x80 and 0x9f the code page differs from Latin-1: 0x80 is U+20AC and 0x9f is U+0178.
  // Above that, 0xe4 and 0xdf keep their number as code point.
  EXPECT_EQ(cp1252ToUtf8("\x80\x9f\xe4\xdf"), "\u20ac\u0178\u00e4\u00df");
  // The literal is split before the "e", since a hex escape takes every hex digit that follows and
  // would read \xdfe.
  EXPECT_EQ(utf8ToCp1252("Grö\u00dfe \u20ac"), "Gr\xf6\xdf" "e \x80");
}

TEST(Cp1252, ReplacesWhatItCannotHold) {
  struct Case { std::string in, out; } cases[] = {
      {"\u4e2d", "?"},           // not in the code page
      {"a\xff" "b", "a?b"},      // malformed UTF-8
      {"\xc3", "?"},             // cut sequence
      {"\xed\xa0\x80", "???"},   // surrogate: one mark per byte
  };
  for (const auto& c : cases) {
    bool lossless = true;
    EXPECT_EQ(utf8ToCp1252(c.in, &lossless), c.out) << c.in;
    EXPECT_FALSE(lossless);
  }
}

TEST(Utf16, BothWays) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, at which a plain literal would end. U+1F600 less 0x10000 is
  // 0xF600, whose upper ten bits give D83D and lower ten DE00, each stored low byte first.
  struct Case { std::string utf8, le; } cases[] = {
      {"", ""},
      {"Ab", "A\0b\0"s},
      {"\u00e4\u20ac", "\xe4\0\xac\x20"s},
      {"\U0001F600", "\x3d\xd8\x00\xde"s},  // a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16Le(c.utf8), c.le) << c.utf8;
    EXPECT_EQ(utf16LeToUtf8(c.le), c.utf8) << c.utf8;
  }
  // Damage on either side becomes U+FFFD; an odd last byte is ignored.
  EXPECT_EQ(utf8ToUtf16Le("a\xff"), "a\0\xfd\xff"s);
  // The "a" after the lone surrogate must survive and not be swallowed as its second half.
  EXPECT_EQ(utf16LeToUtf8("\x3d\xd8" "a\0"s), "\ufffda");  // high surrogate alone
  EXPECT_EQ(utf16LeToUtf8("\x00\xdc"s), "\ufffd");           // low surrogate alone
  EXPECT_EQ(utf16LeToUtf8("a\0b"s), "a");
}

TEST(GermanFormats, Thousands) {
  // INT64_MIN is the hard case, because its positive value does not fit into 64 signed bits.
  struct Case { std::int64_t n; const char* text; } cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1.000"}, {15234112, "15.234.112"},
      {-1234, "-1.234"}, {5'000'000'000LL, "5.000.000.000"},
      {INT64_MIN, "-9.223.372.036.854.775.808"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTausender(c.n), c.text);
}

TEST(GermanFormats, Decimals) {
  EXPECT_EQ(formatDezimal(1234.5, 2), "1.234,50");
  // Rounding carries across the decimal point here: 0.999 becomes 1,00.
  EXPECT_EQ(formatDezimal(0.999, 2), "1,00");
  // -2.25 is exact in binary and so a true tie. It is rounded away from zero to -2,3, where
  // rounding to even would give -2,2.
  EXPECT_EQ(formatDezimal(-2.25, 1), "-2,3");
  EXPECT_EQ(formatDezimal(7, 0), "7");
  // Past the 64-bit range the digits still come out whole.
  EXPECT_EQ(formatDezimal(1e20, 1), "100.000.000.000.000.000.000,0");
  EXPECT_EQ(formatDezimal(-1e19, 0), "-10.000.000.000.000.000.000");
}

TEST(GermanFormats, FixedDecimalsWithoutThousandsSeparator) {
  // 9999.96 shows that a carry may add a digit, giving 10000,0 still without a separator.
  struct Case { double value; int stellen; const char* text; } cases[] = {
      {1234.56, 1, "1234,6"}, {0.04, 1, "0,0"}, {0.05, 1, "0,1"}, {9999.96, 1, "10000,0"},
      {-2.25, 1, "-2,3"},     {7, 0, "7"},      {1e20, 1, "100000000000000000000,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFestkomma(c.value, c.stellen), c.text) << c.value;
}

TEST(GermanFormats, DateAndTime) {
  EXPECT_EQ(formatDatum({3, 1, 2026}), "03.01.2026");
  EXPECT_EQ(formatUhrzeit({7, 5, 9}), "07:05:09");
  EXPECT_EQ(parseDatum("03.01.2026"), (Datum{3, 1, 2026}));
  // A year of two digits gets its century by its size: 26 becomes 2026 and 99 becomes 1999.
  EXPECT_EQ(parseDatum("03.01.26"), (Datum{3, 1, 2026}));
  EXPECT_EQ(parseDatum("31.12.99"), (Datum{31, 12, 1999}));
  EXPECT_EQ(parseDatum("29.02.2024"), (Datum{29, 2, 2024}));
  // Refused are days that do not exist, such as 29 February in a common year, years of three
  // digits, other separators, and signs that a plain integer parser would accept.
  for (const char* bad : {"", "29.02.2023", "32.01.2026", "1.13.2026", "01.01.202", "a.b.c", "01-01-2026",
                          "-1.01.2026", "01.+1.2026", "01.01.+026"})
    EXPECT_FALSE(parseDatum(bad)) << bad;
  EXPECT_EQ(parseUhrzeit("23:59:59"), (Uhrzeit{23, 59, 59}));
  // The seconds may be left out and then count as 0.
  EXPECT_EQ(parseUhrzeit("08:30"), (Uhrzeit{8, 30, 0}));
  for (const char* bad : {"24:00:00", "12:60", "x", "12", "-0:00", "12:+5", "12:05:-1"}) EXPECT_FALSE(parseUhrzeit(bad)) << bad;
}

TEST(Text, IntegersAndCase) {
  EXPECT_EQ(parseInt("42"), 42);
  EXPECT_EQ(parseInt("-7"), -7);
  EXPECT_EQ(parseInt("+3"), 3);
  for (const char* bad : {"", " 1", "1 ", "1x", "x", "+", "+-5", "++5", "-"}) EXPECT_FALSE(parseInt(bad)) << bad;
  EXPECT_TRUE(gleichOhneGross("PortSSL", "portssl"));
  EXPECT_FALSE(gleichOhneGross("Port", "Ports"));
  EXPECT_EQ(asciiUpper("abc.Nzb"), "ABC.NZB");
}

TEST(Text, TrimmingRemovesOnlyTheBlanksOfTheGivenSet) {
  using namespace std::string_view_literals;
  // The zero byte in front and \x01 at the end are blanks to Leer::Steuer alone. For the other
  // sets they shield everything between them, so the text comes back whole. The sv suffix keeps
  // the leading zero byte.
  const std::string_view roh = "\0\r\n\t a b \t\r\n\x01"sv;
  struct Fall {
    Leer leer;
    std::string_view beide, ende;
  };
  const Fall faelle[] = {
      {Leer::Blank, roh, roh},
      {Leer::BlankCr, roh, roh},
      {Leer::BlankZeile, roh, roh},
      {Leer::Steuer, "a b", "\0\r\n\t a b"sv},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(ohneLeer(roh, f.leer), f.beide) << static_cast<int>(f.leer);
    EXPECT_EQ(ohneEndLeer(roh, f.leer), f.ende) << static_cast<int>(f.leer);
  }
  // Without the outer control bytes each set shows its own blanks.
  const std::string_view innen = roh.substr(1, roh.size() - 2);
  EXPECT_EQ(ohneLeer(innen, Leer::Blank), "\r\n\t a b \t\r\n");
  // The leading CR goes, but the LF after it is not in this set and stops the trimming. At the end
  // the LF stops it at once.
  EXPECT_EQ(ohneLeer(innen, Leer::BlankCr), "\n\t a b \t\r\n");
  EXPECT_EQ(ohneEndLeer(innen, Leer::BlankCr), "\r\n\t a b \t\r\n");
  EXPECT_EQ(ohneLeer(innen, Leer::BlankZeile), "a b");
  EXPECT_EQ(ohneEndLeer(innen, Leer::BlankZeile), "\r\n\t a b");
  // Text made of blanks alone must give an empty result from both ends meeting.
  EXPECT_EQ(ohneLeer(" \t ", Leer::Blank), "");
}

TEST(NamensteilBereinigenTest, RemovesSeparatorsAndControlsAndRefusesEmptyDots) {
  // The check for empty and dot names comes after the removal: "./." loses its slash, becomes ".."
  // and is refused, while "../../etc/passwd" keeps four dots and passes. The explicit length 8
  // carries the zero byte into the string.
  struct Fall {
    std::string ein;
    std::optional<std::string> aus;
  } faelle[] = {
      {"datei.rar", "datei.rar"},
      {"../../etc/passwd", "....etcpasswd"},
      {"a\\b/c", "abc"},
      {std::string("a\0b\r\n\tc\x7f", 8), "abc"},
      {"x\xc2\x85y", "xy"},  // U+0085, a C1 control
      {"Grüße?.txt", "Grüße?.txt"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"/", std::nullopt},
      {"./.", std::nullopt},
      {"\r\n", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(platform::NamensteilBereinigen(f.ein), f.aus) << f.ein;
}

TEST(NamensteilBereinigenTest, ALongNameIsCutTo255BytesKeepingItsExtension) {
  // The input has 300 + 11 = 311 bytes, so 56 must go, and they must come from before the last
  // extension.
  const auto kurz = platform::NamensteilBereinigen(std::string(300, 'x') + ".part01.rar");
  ASSERT_TRUE(kurz);
  EXPECT_EQ(kurz->size(), 255u);
  EXPECT_TRUE(kurz->ends_with(".rar"));
  // Two-byte characters are never split.
  std::string umlaute;
  for (int i = 0; i < 200; ++i) umlaute += "ä";
  const auto u = platform::NamensteilBereinigen(umlaute);
  ASSERT_TRUE(u);
  // 200 characters of two bytes make 400. The limit of 255 would fall inside a character, so the
  // cut moves back to 254, which is 127 whole ones.
  EXPECT_EQ(u->size(), 254u);
}

}  // namespace
}  // namespace zelvarin::platform
