/*
 * Runs single yEnc articles held in memory through YencArtikelDecodieren and checks how each is
 * classed and with what reason: Genommen for a good one, Beschaedigt for a damaged one, Fremd for
 * one it does not take. The cases mostly start from two good articles, part 2 of 3 and a whole
 * file, and alter them by text replacement. One output buffer serves every call, so no result may
 * depend on what the call before left in it.
 */
#include "core/codec/YencArtikel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/Dateien.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {

using test::alsBytes;
using test::ersetzt;

TEST(YencArtikelDecodieren, ArticleOutcomes) {
  const std::string daten = test::zufallsBytes(3000, 1);
  // Bytes 1001 to 2000 counted from 1, which is offset 1000 in daten; a middle part shows that the
  // offset is kept.
  const std::string teil2 = test::yencEncodeArticle("a.bin", std::string_view(daten).substr(1000, 1000), 1001, 2000,
                                                    3000, 2, 3, 128);
  const std::string einzeln = test::yencEncodeArticle("a.bin", daten, 1, 3000, 3000, 0, 1, 128);
  // Eight digits and the closing zero fill the buffer exactly. The text has to match the encoder's
  // spelling, or ersetzt would not find the checksum to replace.
  const auto crcText = [](std::uint32_t c) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", c);
    return std::string(b);
  };
  const std::string pcrc = crcText(test::crc32Of(std::string_view(daten).substr(1000, 1000)));
  const std::string crc = crcText(test::crc32Of(daten));
  struct Fall {
    const char* was;
    std::string artikel;
    Aufnahme art;
    std::string grund;
  };
  // "part too short" declares bytes 1001 to 2001, one more than the 1000 present. "part beyond the
  // file" moves the range to 2002 to 3001: still 1000 bytes, so the length fits and the file size
  // of 3000 is what fails. An article without a part number is reported as part -1.
  const std::vector<Fall> faelle = {
      {"part", teil2, Aufnahme::Genommen, ""},
      {"text around the part", "Hallo\r\n\r\n" + teil2 + "-- \r\nGruss\r\n", Aufnahme::Genommen, ""},
      {"single part", einzeln, Aufnahme::Genommen, ""},
      {"bad part CRC", ersetzt(teil2, "pcrc32=" + pcrc, "pcrc32=00000001"), Aufnahme::Beschaedigt,
       "Bad CRC in part 2"},
      {"bad file CRC", ersetzt(einzeln, "crc32=" + crc, "crc32=00000001"), Aufnahme::Beschaedigt, "Bad CRC"},
      {"no end line", teil2.substr(0, teil2.find("=yend")), Aufnahme::Beschaedigt,
       "Missing end-of-encoded-data marker"},
      {"part too short", ersetzt(teil2, "end=2000", "end=2001"), Aufnahme::Beschaedigt, "Invalid part length"},
      {"part beyond the file", ersetzt(ersetzt(teil2, "end=2000", "end=3001"), "begin=1001", "begin=2002"),
       Aufnahme::Beschaedigt, "Invalid file size"},
      {"no yEnc", "begin 644 a.bin\r\nM86)C\r\nend\r\n", Aufnahme::Fremd, "No yEncoded data found"},
      {"no size", ersetzt(einzeln, " size=3000", ""), Aufnahme::Fremd, "No file size"},
      // Where the file decoder reads the article otherwise, or finds fault.
      {"empty file with a broken part line", "=ybegin line=128 size=0 name=a.bin\r\n=ypart x\r\n=yend size=0\r\n",
       Aufnahme::Beschaedigt, "Invalid part length"},
      {"keyword after the end line", einzeln + "=yend size=5\r\n", Aufnahme::Fremd, "yEnc data after the end line"},
      {"keyword before the begin line", "=yend size=5 name=a.bin\r\n" + einzeln, Aufnahme::Fremd,
       "yEnc keyword before the begin line"},
      {"single-part header, part of the file", ersetzt(ersetzt(teil2, " part=2 total=3", ""), " size=1000 part=2", ""),
       Aufnahme::Beschaedigt, "Invalid file size"},
      {"total without part number", ersetzt(ersetzt(teil2, "part=2 total", "total"), " part=2 pcrc32", " pcrc32"),
       Aufnahme::Fremd, "Inconsistent part numbering"},
      {"escaped y after a line end", ersetzt(teil2, "=yend", "==\r\nyx\r\n=yend"), Aufnahme::Genommen, ""},
      {"refused begin line within the data", ersetzt(einzeln, "=yend", "=ybegin pcrc32=00000001 begin=1\r\n=yend"),
       Aufnahme::Fremd, "Invalid ybegin line in the part"},
      {"multi-part without part line",
       ersetzt(test::yencEncodeArticle("a.bin", daten, 1, 3000, 3000, 1, 1, 128), "=ypart begin=1 end=3000\r\n", ""),
       Aufnahme::Fremd, "No part line"},
      {"offset on the begin line", ersetzt(einzeln, "=ybegin ", "=ybegin begin=8000000000000000 "), Aufnahme::Fremd,
       "Part offset on the begin line"},
      {"other name within the data", ersetzt(teil2, "end=2000\r\n", "end=2000\r\n=yx name=b.bin\r\n"), Aufnahme::Fremd,
       "Another file name in the part"},
      {"part CRC on the begin line", ersetzt(teil2, "=ybegin ", "=ybegin pcrc32=00000001 "), Aufnahme::Beschaedigt,
       "Inconsistent CRC in part 2"},
      {"part CRC of a single part", ersetzt(einzeln, " crc32=", " pcrc32=" + crc + " crc32="), Aufnahme::Genommen, ""},
      {"bad part CRC of a single part", ersetzt(einzeln, " crc32=", " pcrc32=00000001 crc32="), Aufnahme::Beschaedigt,
       "Inconsistent CRC in part -1"},
      {"file CRC on the begin line", ersetzt(einzeln, "=ybegin ", "=ybegin crc32=00000001 "), Aufnahme::Beschaedigt,
       "Bad CRC"},
  };
  Bytepuffer aus;
  for (const Fall& f : faelle) {
    // Class and reason are compared separately, as several faults share a class.
    const ArtikelDecodierung d = YencArtikelDecodieren(alsBytes(f.artikel), aus);
    EXPECT_EQ(d.art, f.art) << f.was;
    EXPECT_EQ(d.grund, f.grund) << f.was;
  }
  // Decoded once more, because aus and the result above belong to the last case of the table.
  const ArtikelDecodierung d = YencArtikelDecodieren(alsBytes(teil2), aus);
  EXPECT_EQ(d.teil.name, "a.bin");
  // An offset counted from 0, while the article says begin=1001.
  EXPECT_EQ(d.teil.anfang, 1000);
  EXPECT_EQ(d.teil.laenge, 1000);
  EXPECT_EQ(d.teil.dateiGroesse, 3000);
  // The buffer holds just the 1000 bytes of this part; its place in the file is told by anfang.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(aus.data()), aus.size()), daten.substr(1000, 1000));
}

}  // namespace
}  // namespace zelvarin::core
