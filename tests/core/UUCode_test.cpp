/*
 * Checks a codec for UU, XX and Base64 files in both directions, together with the line reader and
 * Base64 stream it offers. Encoder and decoder are one class: the caller sets the algorithm, input
 * and output, then starts the run with setActive(true) or UUCode(). When decoding with headers,
 * the output name comes from the begin line and is placed in OutputDir. Inputs that cannot be
 * decoded end in an exception and must leave the output folder as it was.
 */
#include "core/codec/UUCode.h"

#include <gtest/gtest.h>

#include <unistd.h>


#include "support/Dateien.h"
#include "support/TempDir.h"

namespace zelvarin::core {
namespace {
namespace fs = std::filesystem;

// An encoder, its matching decoder and the first line the encoded text must have.
struct Paar {
  TAlgorithm hin, zurueck;
  const char* kopf;
};

// Every size around a line and a group boundary, through each encoder and
// back through its decoder.
TEST(UUCode, EncodeThenDecodeGivesTheSameBytes) {
  test::TempDir dir;
  const Paar paare[] = {{TAlgorithm::uuencode, TAlgorithm::uudecode, "begin 0664 quelle.bin"},
                        {TAlgorithm::xxencode, TAlgorithm::xxdecode, "begin 0664 quelle.bin"},
                        {TAlgorithm::base64encode, TAlgorithm::base64decode, "begin-base64 0664 quelle.bin"}};
  for (const Paar& p : paare) {
    // A UU or XX line holds 45 bytes and a group 3, hence 44 to 46 and 0 to 3; 57 bytes make 76
    // Base64 symbols, hence 56 to 58.
    for (std::size_t n : {0u, 1u, 2u, 3u, 10u, 44u, 45u, 46u, 56u, 57u, 58u, 1000u, 300001u}) {
      SCOPED_TRACE(testing::Message() << p.kopf << " size " << n);
      std::string daten = test::zufallsBytes(n, static_cast<unsigned>(n));
      test::dateiSchreiben(dir / "quelle.bin", daten);
      TQuelmUUCode kodierer;
      kodierer.Algorithm = p.hin;
      // The decimal digits stand for the octal mode: 664 is written as "0664" in the header.
      kodierer.FileMode = 664;
      kodierer.InputFile = dir / "quelle.bin";
      kodierer.OutputFile = dir / "kodiert.txt";
      kodierer.setActive(true);
      std::string text = test::dateiInhalt(dir / "kodiert.txt");
      EXPECT_TRUE(text.starts_with(std::string(p.kopf) + "\r\n"));
      EXPECT_TRUE(text.ends_with("\r\nend\r\n"));

      // An emptied folder makes sure that the bytes read below come from this size and not from
      // the one before.
      fs::remove_all(dir / "aus");
      fs::create_directory(dir / "aus");
      TQuelmUUCode dekodierer;
      dekodierer.Algorithm = p.zurueck;
      dekodierer.InputFile = dir / "kodiert.txt";
      dekodierer.OutputDir = dir / "aus";
      dekodierer.setActive(true);
      // The decoder fills in OutputFile itself, from its folder and the name in the header.
      EXPECT_EQ(dekodierer.OutputFile, dir / "aus" / "quelle.bin");
      EXPECT_EQ(test::dateiInhalt(dir / "aus" / "quelle.bin"), daten);
    }
  }
}

TEST(UUCode, EncoderWritesLinesAsThePosterDoes) {
  test::TempDir dir;
  test::dateiSchreiben(dir / "a.bin", "Cat");
  TQuelmUUCode k;
  k.Algorithm = TAlgorithm::uuencode;
  k.InputFile = dir / "a.bin";
  k.OutputFile = dir / "a.uue";
  k.UnixCRLF = TUnixCRLF::LF;
  k.setActive(true);
  // "#" is 32 + 3, the length. The bytes 43 61 74 (hex) split into the 6-bit values 16, 54, 5 and
  // 52; adding 32 to each gives "0V%T".
  EXPECT_EQ(test::dateiInhalt(dir / "a.uue"), "begin 0644 a.bin\n#0V%T\nend\n");

  // The last group holds only the symbols its bytes need; no header with
  // Headers off.
  test::dateiSchreiben(dir / "a.bin", "C");
  k.Headers = false;
  k.Algorithm = TAlgorithm::base64encode;
  k.setActive(true);
  // One byte fills two symbols: 43 (hex) gives 16 and, padded with zero bits, 48, thus "Qw". No
  // "=" is appended, and without headers the closing "end" is left out too.
  EXPECT_EQ(test::dateiInhalt(dir / "a.uue"), "Qw\n");
}

struct UUFall {
  const char* name;
  std::string eingabe;
  std::string datei;   // expected output name in the folder; empty: an error
  std::string inhalt;  // expected bytes
};

TEST(UUCode, DecodesTheCasesPostersProduce) {
  // In the first case "*" is 42 - 32 = 10, so the last two of the 12 decoded bytes are dropped. A
  // begin line with mode 9x9 is passed over because 9 is no octal digit, and the search goes on to
  // the next one. From "../../etc/passwd" just the slashes are taken out, while the name ".." is
  // refused altogether.
  const UUFall faelle[] = {
      // The length character limits the output although the groups carry 12 bytes.
      {"ten bytes", "begin 644 zehn.bin\r\n*,3(S-#4V-S@Y,```\r\n`\r\nend\r\n", "zehn.bin", "1234567890"},
      {"blank in name", "begin 644 mein bild.jpg\n#0V%T\nend\n", "mein bild.jpg", "Cat"},
      {"quotes dropped", "begin 644 \"x.bin\"\n#0V%T\nend\n", "x.bin", "Cat"},
      {"text before the header", "Hallo Leute,\nhier die Datei:\n\nbegin 644 t.bin\n#0V%T\nend\n", "t.bin", "Cat"},
      {"banner lines between parts", "begin 644 t.bin\n#0V%T\n\n_=_ \n_=_ Part 002 of 002\n_=_ \n#0V%T\nend\n",
       "t.bin", "CatCat"},
      {"begin inside a line is no header", "text begin 644 falsch.bin\nbegin 600 echt.bin\n#0V%T\nend\n", "echt.bin", "Cat"},
      {"mode must be octal", "begin 9x9 falsch.bin\nbegin 0755 echt.bin\n#0V%T\nend\n", "echt.bin", "Cat"},
      {"separators cannot leave the folder", "begin 644 ../../etc/passwd\n#0V%T\nend\n", "....etcpasswd", "Cat"},
      {"stops at end", "begin 644 e.bin\n#0V%T\nend\n#0V%T\n", "e.bin", "Cat"},
      {"no header", "#0V%T\nend\n", "", ""},
      {"name dot dot", "begin 644 ..\n#0V%T\nend\n", "", ""},
      {"header without name", "begin 644 \nend\n", "", ""},
      // XX shares the header; read with the UU alphabet its lines are no data.
      {"XX lines are no UU data", "begin 644 x.bin\n1Eq3o\n+\nend\n", "", ""},
  };
  for (const UUFall& f : faelle) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    test::dateiSchreiben(dir / "Decotmp.tmp", f.eingabe);
    fs::create_directory(dir / "ziel");
    TQuelmUUCode k;
    k.Algorithm = TAlgorithm::uudecode;
    k.FileMode = 664;
    k.InputFile = dir / "Decotmp.tmp";
    k.OutputDir = dir / "ziel";
    // An empty expected name means the run must throw, create nothing and be inactive again
    // afterwards.
    if (f.datei.empty()) {
      EXPECT_THROW(k.setActive(true), EUUCode);
      EXPECT_TRUE(fs::is_empty(dir / "ziel"));
      EXPECT_FALSE(k.Active());
      continue;
    }
    k.setActive(true);
    EXPECT_EQ(k.OutputFile, dir / "ziel" / f.datei);
    EXPECT_EQ(test::dateiInhalt(dir / "ziel" / f.datei), f.inhalt);
    // Exactly one entry may exist, so a temporary file left beside the result would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ziel"), fs::directory_iterator()), 1);
  }
}

// Data lines as they arrive after servers and newsreaders stripped trailing
// blanks (old encoders write a blank for a zero symbol), with text and
// damaged lines among them.
TEST(UUCode, ReadsEachDataLineByItsLengthCharacter) {
  // A full line of 45 bytes cut down to its first group still yields 45: 3 real bytes and these 42
  // zeros.
  const std::string nullen(42, '\0');
  // 45 bytes of data, UU; the same with one symbol replaced by a small letter.
  const std::string volleZeile = "M3&]T<R!O9B!D871A('=I=&@@9F]R='D@9FEV92!B>71E<R!I;B!O;F4@;&EN";
  std::string beschaedigt = volleZeile;
  // "x" is character 120, beyond the UU range that ends at 96, so this one symbol cannot be a
  // stripped blank and counts as damage.
  beschaedigt[20] = 'x';
  const std::string volleDaten = "Lots of data with forty five bytes in one lin";
  const std::string prosa = "Mary had a little lamb, its fleece was white as snow, and so.";
  // The sentence begins with "M" and has the length of a full line, 61 characters, so neither can
  // give it away as text. Its 45 small letters can, where the single one above is an error.
  ASSERT_EQ(prosa.size(), volleZeile.size());
  struct Fall {
    const char* name;
    TAlgorithm algorithmus;
    std::string eingabe;
    std::string inhalt;  // expected bytes
    std::string fehler;  // expected error; empty: none
  };
  // "(" announces 8 bytes, so "(1&]G" gives "Dog" and five zeros, provided that the zero-length
  // line or "end" comes next. "-- " would announce 13 bytes, but other text follows it, so it is
  // no data. Line numbers in errors count from the top of the input, including text before the
  // header.
  const Fall faelle[] = {
      {"a full line stripped to its first group", TAlgorithm::uudecode, "begin 644 a.bin\nM0V%T\n#1&]G\n`\nend\n",
       "Cat" + nullen + "Dog", ""},
      {"a full line of zeros stripped to its length character", TAlgorithm::uudecode, "begin 644 a.bin\nM\n`\nend\n",
       std::string(45, '\0'), ""},
      {"the last line stripped before the zero-length line", TAlgorithm::uudecode,
       "begin 644 a.bin\n#0V%T\n(1&]G\n`\nend\n", "CatDog" + std::string(5, '\0'), ""},
      {"the last line stripped before end, its zero-length line stripped too", TAlgorithm::uudecode,
       "begin 644 a.bin\n(1&]G\n\nend\n", "Dog" + std::string(5, '\0'), ""},
      {"a short line that text follows is text", TAlgorithm::uudecode,
       "begin 644 a.bin\n#0V%T\n-- \nGruss\n--\n\n#1&]G\n`\nend\n", "CatDog", ""},
      {"prose of a full line's length is text", TAlgorithm::uudecode,
       "begin 644 a.bin\n#0V%T\n" + prosa + "\n#1&]G\n`\nend\n", "CatDog", ""},
      {"a whole full line", TAlgorithm::uudecode, "begin 644 a.bin\n" + volleZeile + "\n`\nend\n", volleDaten, ""},
      {"a damaged full line", TAlgorithm::uudecode, "begin 644 a.bin\n#0V%T\n" + beschaedigt + "\n`\nend\n", "",
       "Damaged UU data in line 3"},
      {"a damaged last line", TAlgorithm::uudecode, "Text\nbegin 644 a.bin\n#0v%T\n`\nend\n", "",
       "Damaged UU data in line 3"},
      {"an XX full line cut short", TAlgorithm::xxdecode, "begin 644 a.bin\nhEq3o\n1Eq3o\n+\nend\n",
       "Cat" + nullen + "Cat", ""},
      {"a damaged XX line", TAlgorithm::xxdecode, "begin 644 a.bin\n1Eq!o\n+\nend\n", "", "Damaged XX data in line 2"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    test::dateiSchreiben(dir / "Decotmp.tmp", f.eingabe);
    fs::create_directory(dir / "ziel");
    TQuelmUUCode k;
    k.Algorithm = f.algorithmus;
    k.InputFile = dir / "Decotmp.tmp";
    k.OutputDir = dir / "ziel";
    if (!f.fehler.empty()) {
      try {
        k.UUCode();
        ADD_FAILURE() << "no error";
      } catch (const EUUCode& e) {
        // The expected text is a std::string, so the characters are compared and not two
        // addresses.
        EXPECT_EQ(e.what(), f.fehler);
      }
      // One of the damaged inputs has a good line before the bad one; the bytes already decoded
      // must not remain as a partial file.
      EXPECT_TRUE(fs::is_empty(dir / "ziel"));
      continue;
    }
    k.UUCode();
    EXPECT_TRUE(k.EndeGefunden());
    EXPECT_EQ(test::dateiInhalt(dir / "ziel" / "a.bin"), f.inhalt);
  }
}

TEST(UUCode, ErrorsNameTheirCause) {
  test::TempDir dir;
  TQuelmUUCode k;
  k.Algorithm = TAlgorithm::uuencode;
  try {
    k.UUCode();
    FAIL();
  } catch (const EUUCode& e) {
    EXPECT_STREQ(e.what(), "InputFileName is empty");
  }
  k.InputFile = dir / "fehlt.bin";
  try {
    k.UUCode();
    FAIL();
  } catch (const EUUCode& e) {
    // The input does not exist either, but the names are checked before anything is opened, so the
    // empty output name is reported first.
    EXPECT_STREQ(e.what(), "OutputFileName is empty");
  }
  k.OutputFile = dir / "x.uue";
  EXPECT_THROW(k.UUCode(), std::runtime_error);

  // Headers off: the decoder needs its output name beforehand.
  test::dateiSchreiben(dir / "in.uue", "#0V%T\n");
  TQuelmUUCode d;
  d.Algorithm = TAlgorithm::uudecode;
  d.Headers = false;
  d.InputFile = dir / "in.uue";
  EXPECT_THROW(d.UUCode(), EUUCode);
  d.OutputFile = dir / "out.bin";
  // Without headers, neither a begin line nor "end" is needed: the data runs to the end of the
  // input.
  d.UUCode();
  EXPECT_EQ(test::dateiInhalt(dir / "out.bin"), "Cat");
}

TEST(UUCode, FailedDecodeLeavesAnOlderFileUntouched) {
  test::TempDir dir;
  test::dateiSchreiben(dir / "in.uue", "begin 644 alt.bin\n#0V%T\nend\n");
  fs::create_directory(dir / "ziel");
  test::dateiSchreiben(dir / "ziel" / "alt.bin", "vorher");
  // Without write permission on the folder no new entry can be made, but the old file itself could
  // still be overwritten. A decoder that wrote straight into it would destroy "vorher".
  fs::permissions(dir / "ziel", fs::perms::owner_read | fs::perms::owner_exec);
  TQuelmUUCode k;
  k.Algorithm = TAlgorithm::uudecode;
  k.InputFile = dir / "in.uue";
  k.OutputDir = dir / "ziel";
  // Root is not held back by permission bits, so the decode would succeed there and is left out.
  if (::geteuid() != 0) {
    EXPECT_THROW(k.UUCode(), std::runtime_error);
  }
  // Write permission has to return before the folder's content can be deleted again.
  fs::permissions(dir / "ziel", fs::perms::owner_all);
  EXPECT_EQ(test::dateiInhalt(dir / "ziel" / "alt.bin"), "vorher");
}

TEST(UUCode, ProgressRunsFromZeroToHundred) {
  test::TempDir dir;
  test::dateiSchreiben(dir / "q.bin", test::zufallsBytes(100000, 7));
  TQuelmUUCode k;
  std::vector<int> werte;
  k.OnProgress = [&](std::uint16_t p) { werte.push_back(p); };
  k.Algorithm = TAlgorithm::uuencode;
  k.InputFile = dir / "q.bin";
  k.OutputFile = dir / "q.uue";
  k.UUCode();
  k.Algorithm = TAlgorithm::uudecode;
  k.InputFile = dir / "q.uue";
  k.OutputDir = dir / "aus";
  fs::create_directory(dir / "aus");
  // Drops the values of the encoding run, so the checks below see the decoder's alone.
  werte.clear();
  k.UUCode();
  // front() and back() are undefined on an empty vector, so the count is asserted first.
  ASSERT_GE(werte.size(), 3u);
  EXPECT_EQ(werte.front(), 0);
  EXPECT_EQ(werte.back(), 100);
  EXPECT_TRUE(std::is_sorted(werte.begin(), werte.end()));
}

TEST(ZeilenLeser, SplitsLinesAndOverlongPieces) {
  test::TempDir dir;
  test::dateiSchreiben(dir / "z.txt", "eins\r\nzwei\n0123456789abcdef\nletzte");
  // Pieces hold at most 8 characters and the flag marks a continuation. The 16-character line
  // gives two full pieces and then an empty one, since its line end is still to come after the
  // second. The last line counts even without a line end.
  ZeilenLeser leser(dir / "z.txt", 8);
  std::vector<std::pair<std::string, bool>> zeilen;
  std::string_view z;
  bool fort;
  while (leser.naechste(z, fort)) zeilen.emplace_back(std::string(z), fort);
  std::vector<std::pair<std::string, bool>> erwartet = {
      {"eins", false}, {"zwei", false}, {"01234567", false}, {"89abcdef", true}, {"", true}, {"letzte", false}};
  EXPECT_EQ(zeilen, erwartet);
  // The count includes the line ends, which the returned lines no longer contain.
  EXPECT_EQ(leser.gelesen(), fs::file_size(dir / "z.txt"));
}

TEST(Base64Strom, SkipsForeignBytesAndFinishesShortGroups) {
  const std::pair<std::string, std::string> faelle[] = {
      {"Q2F0", "Cat"}, {"Q2F0cw==", "Cats"}, {"Q2F0cw", "Cats"}, {"Q2F\r\n0c3M=", "Catss"}, {"Q2-F0!", "Cat"}, {"", ""}};
  for (const auto& [ein, aus] : faelle) {
    // A group may be split across line ends, so the stream carries unfinished bits. ende() turns
    // what is left into bytes: after "Q2F0", the two symbols "cw" hold 12 bits and give one more
    // byte, with or without "==".
    Base64Strom s;
    std::string ergebnis;
    s.hinzu(ein, ergebnis);
    s.ende(ergebnis);
    EXPECT_EQ(ergebnis, aus) << ein;
  }
}

}  // namespace
}  // namespace zelvarin::core
