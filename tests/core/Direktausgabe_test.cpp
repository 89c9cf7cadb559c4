#include "core/Direktausgabe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/DateiDecodieren.h"
#include "core/Hilfsfunktionen.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string ersetzt(std::string s, std::string_view alt, std::string_view neu) {
  const auto p = s.find(alt);
  if (p != std::string::npos) s.replace(p, alt.size(), neu);
  return s;
}

TEST(YencArtikelDecodieren, ArticleOutcomes) {
  const std::string daten = test::zufallsBytes(3000, 1);
  const std::string teil2 = test::yencEncodeArticle("a.bin", std::string_view(daten).substr(1000, 1000), 1001, 2000,
                                                    3000, 2, 3, 128);
  const std::string einzeln = test::yencEncodeArticle("a.bin", daten, 1, 3000, 3000, 0, 1, 128);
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
    const ArtikelDecodierung d = YencArtikelDecodieren(bytes(f.artikel), aus);
    EXPECT_EQ(d.art, f.art) << f.was;
    EXPECT_EQ(d.grund, f.grund) << f.was;
  }
  const ArtikelDecodierung d = YencArtikelDecodieren(bytes(teil2), aus);
  EXPECT_EQ(d.teil.name, "a.bin");
  EXPECT_EQ(d.teil.anfang, 1000);
  EXPECT_EQ(d.teil.laenge, 1000);
  EXPECT_EQ(d.teil.dateiGroesse, 3000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(aus.data()), aus.size()), daten.substr(1000, 1000));
}

class DirektausgabeTest : public ::testing::Test {
 protected:
  test::TempDir tmp;
  fs::path cache = tmp.path() / "cache", ziel = tmp.path() / "ziel";
  std::string daten = test::zufallsBytes(10 * 7000 + 123, 2);
  std::vector<std::string> artikel = test::yencEncodeFile("datei.bin", daten, 7000, 128, true);
  TTransferListeItem item;

  void SetUp() override {
    fs::create_directories(cache);
    fs::create_directories(ziel);
    for (std::size_t i = 0; i < artikel.size(); ++i) item.AddArticle(id(i));
  }
  static std::string id(std::size_t i) { return "teil" + std::to_string(i) + "@test"; }
  std::shared_ptr<Direktausgabe> ausgabe() { return Direktausgabe::fuerZeile(cache, item); }
  void alleAusser(Direktausgabe& a, std::size_t ohne) {
    for (std::size_t i = 0; i < artikel.size(); ++i)
      if (i != ohne) {
        ASSERT_EQ(a.aufnehmen(id(i), bytes(artikel[i])), Aufnahme::Genommen) << i;
      }
  }
};

TEST_F(DirektausgabeTest, PartsFromManyThreadsInAnyOrderMakeTheFile) {
  auto a = ausgabe();
  std::vector<std::jthread> leitungen;
  for (int t = 0; t < 4; ++t)
    leitungen.emplace_back([&, t] {
      for (std::size_t i = artikel.size(); i-- > 0;)
        if (i % 4 == static_cast<std::size_t>(t)) {
          EXPECT_EQ(a->aufnehmen(id(i), bytes(artikel[i])), Aufnahme::Genommen);
        }
    });
  leitungen.clear();
  EXPECT_EQ(a->anzahl(), artikel.size());
  EXPECT_TRUE(a->enthaelt(id(3)));
  const auto ab = a->abschliessen(ziel);
  EXPECT_TRUE(ab.vollstaendig);
  EXPECT_FALSE(ab.crcFalsch);
  EXPECT_EQ(ab.datei, ziel / "datei.bin");
  EXPECT_TRUE(test::dateiInhalt(ab.datei) == daten);
  EXPECT_TRUE(fs::is_empty(cache));
  EXPECT_FALSE(a->enthaelt(id(3)));
}

TEST_F(DirektausgabeTest, AGapGivesACopyAndKeepsThePartsForTheNextTry) {
  auto a = ausgabe();
  alleAusser(*a, 4);
  auto ab = a->abschliessen(ziel);
  EXPECT_FALSE(ab.vollstaendig);
  EXPECT_TRUE(fs::exists(ab.datei));
  EXPECT_TRUE(fs::exists(a->arbeitsdatei()));
  ASSERT_EQ(a->aufnehmen(id(4), bytes(artikel[4])), Aufnahme::Genommen);
  ab = a->abschliessen(ziel);
  EXPECT_TRUE(ab.vollstaendig);
  EXPECT_TRUE(test::dateiInhalt(ab.datei) == daten);
}

TEST_F(DirektausgabeTest, ALaterStartTakesUpTheIndexUpToADamagedLine) {
  {
    auto a = ausgabe();
    for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(a->aufnehmen(id(i), bytes(artikel[i])), Aufnahme::Genommen);
  }
  const fs::path index = cache / ("~" + HashHex(id(0), 32) + ".zvi");
  ASSERT_TRUE(fs::exists(index));
  // A crash cut the last line short.
  std::string text = test::dateiInhalt(index);
  test::dateiSchreiben(index, text.substr(0, text.size() - 5));
  auto b = ausgabe();
  EXPECT_EQ(b->anzahl(), 2u);
  EXPECT_TRUE(b->enthaelt(id(1)));
  EXPECT_FALSE(b->enthaelt(id(2)));
  EXPECT_EQ(b->aufnehmen(id(1), bytes(artikel[1])), Aufnahme::Vorhanden);
  for (std::size_t i = 2; i < artikel.size(); ++i) ASSERT_EQ(b->aufnehmen(id(i), bytes(artikel[i])), Aufnahme::Genommen);
  EXPECT_TRUE(test::dateiInhalt(b->abschliessen(ziel).datei) == daten);
}

TEST_F(DirektausgabeTest, AClearedCacheTakesThePartsAlong) {
  auto a = ausgabe();
  alleAusser(*a, 99);
  for (const auto& e : fs::directory_iterator(cache)) fs::remove(e.path());
  EXPECT_FALSE(ArtikelImCache(cache, item, id(0)));
  ASSERT_EQ(a->aufnehmen(id(0), bytes(artikel[0])), Aufnahme::Genommen);
  EXPECT_TRUE(fs::exists(a->arbeitsdatei()));
}

TEST_F(DirektausgabeTest, ForeignOverlappingAndRepeatedParts) {
  auto a = ausgabe();
  ASSERT_EQ(a->aufnehmen(id(0), bytes(artikel[0])), Aufnahme::Genommen);
  const auto fremd = test::yencEncodeFile("andere.bin", daten, 7000, 128, true);
  std::string grund;
  EXPECT_EQ(a->aufnehmen("x@test", bytes(fremd[1]), &grund), Aufnahme::Fremd);
  EXPECT_EQ(grund, "A part of another file");
  const auto quer = test::yencEncodeArticle("datei.bin", std::string_view(daten).substr(3500, 7000), 3501, 10500,
                                            static_cast<std::int64_t>(daten.size()), 2, 11, 128);
  EXPECT_EQ(a->aufnehmen("quer@test", bytes(quer), &grund), Aufnahme::Fremd);
  EXPECT_EQ(grund, "Overlapping part");
  EXPECT_EQ(a->aufnehmen("repost@test", bytes(artikel[0])), Aufnahme::Vorhanden);
  EXPECT_TRUE(a->enthaelt("repost@test"));
  EXPECT_EQ(a->aufnehmen(id(0), bytes(artikel[0])), Aufnahme::Vorhanden);
}

TEST_F(DirektausgabeTest, WrongFileCrcIsNoSuccess) {
  artikel.back() = ersetzt(artikel.back(), " crc32=", " crc32=00000001 x=");
  auto a = ausgabe();
  alleAusser(*a, 99);
  const auto ab = a->abschliessen(ziel);
  EXPECT_TRUE(ab.vollstaendig);
  EXPECT_TRUE(ab.crcFalsch);
  EXPECT_TRUE(fs::exists(a->arbeitsdatei()));
}

// The row's decode joins the parts decoded on arrival with those that went to
// their cache files, and fails, keeping both, on a damaged one.
class DirektDecodierenTest : public DirektausgabeTest {
 protected:
  test::ScopedUiRecorder ui;
  DecodierOrdner ordner{tmp.path() / "download", cache};
  void SetUp() override {
    DirektausgabeTest::SetUp();
    fs::create_directories(ordner.download);
  }
  void alsCacheDatei(std::size_t i, const std::string& text) {
    test::dateiSchreiben(cache / CacheDateiname(id(i)), text);
  }
};

TEST_F(DirektDecodierenTest, MixedPartsDecodeAndEverythingGoes) {
  {
    auto a = ausgabe();
    for (std::size_t i = 0; i < artikel.size(); i += 2) ASSERT_EQ(a->aufnehmen(id(i), bytes(artikel[i])), Aufnahme::Genommen);
  }
  for (std::size_t i = 1; i < artikel.size(); i += 2) alsCacheDatei(i, artikel[i]);
  const DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_EQ(item.Status(), kDownloadErfolgreich);
  EXPECT_TRUE(test::dateiInhalt(e.datei) == daten);
  EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(DirektDecodierenTest, DamagedCachedPartFailsAndKeepsAll) {
  {
    auto a = ausgabe();
    alleAusser(*a, 5);
  }
  alsCacheDatei(5, ersetzt(artikel[5], "pcrc32=", "pcrc32=1 x="));
  const DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.grund, "Decodieren fehlgeschlagen (YEnc). Datei datei.bin ist beschädigt: Bad CRC in part 6");
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  EXPECT_TRUE(fs::exists(cache / CacheDateiname(id(5))));
  EXPECT_TRUE(ArtikelImCache(cache, item, id(4)));
}

TEST_F(DirektDecodierenTest, MissingArticleFailsAsIncomplete) {
  {
    auto a = ausgabe();
    alleAusser(*a, 7);
  }
  const DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.grund, "Decodieren fehlgeschlagen (YEnc). Datei datei.bin ist unvollständig: es fehlen Teile");
  EXPECT_FALSE(ArtikelImCache(cache, item, id(7)));
  EXPECT_TRUE(ArtikelImCache(cache, item, id(8)));
}

}  // namespace
}  // namespace zelvarin::core
