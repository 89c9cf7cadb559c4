/*
 * Checks that yEnc articles decoded on arrival end up in one target file, and that gaps, restarts,
 * a cleared cache and bad input are handled on the way. The fixture encodes 70123 bytes into 11
 * articles and registers their ids on a row. Tests feed the articles to a Direktausgabe through
 * aufnehmen, then ask abschliessen for the finished file. The later tests run DateiDecodieren on
 * the same row, with some parts taken in directly and others lying in the cache as encoded text.
 */
#include "core/run/Direktausgabe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/base/Hilfsfunktionen.h"
#include "core/run/DateiDecodieren.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {
namespace fs = std::filesystem;

using test::alsBytes;
using test::ersetzt;

class DirektausgabeTest : public ::testing::Test {
 protected:
  test::TempDir tmp;
  fs::path cache = tmp.path() / "cache", ziel = tmp.path() / "ziel";
  // Ten parts of 7000 bytes and a last one of 123, so the indexes run from 0 to 10.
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
  // Feeds the articles in order and skips one index. An index past the end, such as 99, skips
  // nothing. A failed ASSERT_EQ leaves just this helper; the calling test carries on.
  void alleAusser(Direktausgabe& a, std::size_t ohne) {
    for (std::size_t i = 0; i < artikel.size(); ++i)
      if (i != ohne) {
        ASSERT_EQ(a.aufnehmen(id(i), alsBytes(artikel[i])), Aufnahme::Genommen) << i;
      }
  }
};

TEST_F(DirektausgabeTest, PartsFromManyThreadsInAnyOrderMakeTheFile) {
  auto a = ausgabe();
  std::vector<std::jthread> leitungen;
  for (int t = 0; t < 4; ++t)
    leitungen.emplace_back([&, t] {
      // Each thread takes the indexes with its own remainder, from the back: thread 2 takes 10, 6
      // and 2. No index is taken twice, so Genommen is the right answer for each.
      for (std::size_t i = artikel.size(); i-- > 0;)
        if (i % 4 == static_cast<std::size_t>(t)) {
          EXPECT_EQ(a->aufnehmen(id(i), alsBytes(artikel[i])), Aufnahme::Genommen);
        }
    });
  // Destroying the jthreads joins them, so the count below sees the work of all four.
  leitungen.clear();
  EXPECT_EQ(a->anzahl(), artikel.size());
  EXPECT_TRUE(a->enthaelt(id(3)));
  const auto ab = a->abschliessen(ziel);
  EXPECT_TRUE(ab.vollstaendig);
  EXPECT_FALSE(ab.crcFalsch);
  EXPECT_EQ(ab.datei, ziel / "datei.bin");
  EXPECT_TRUE(test::dateiInhalt(ab.datei) == daten);
  EXPECT_TRUE(fs::is_empty(cache));
  // A successful finish also drops the record of the parts, not just their files.
  EXPECT_FALSE(a->enthaelt(id(3)));
}

TEST_F(DirektausgabeTest, AGapGivesACopyAndKeepsThePartsForTheNextTry) {
  auto a = ausgabe();
  // Leaves a hole at bytes 28000 to 34999. The working file has to outlive the first abschliessen,
  // or part 4 alone could not complete the file.
  alleAusser(*a, 4);
  auto ab = a->abschliessen(ziel);
  EXPECT_FALSE(ab.vollstaendig);
  EXPECT_TRUE(fs::exists(ab.datei));
  EXPECT_TRUE(fs::exists(a->arbeitsdatei()));
  ASSERT_EQ(a->aufnehmen(id(4), alsBytes(artikel[4])), Aufnahme::Genommen);
  ab = a->abschliessen(ziel);
  EXPECT_TRUE(ab.vollstaendig);
  EXPECT_TRUE(test::dateiInhalt(ab.datei) == daten);
}

TEST_F(DirektausgabeTest, ALaterStartTakesUpTheIndexUpToADamagedLine) {
  {
    auto a = ausgabe();
    for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(a->aufnehmen(id(i), alsBytes(artikel[i])), Aufnahme::Genommen);
  }
  const fs::path index = cache / ("~" + HashHex(id(0), 32) + ".zvi");
  ASSERT_TRUE(fs::exists(index));
  // A crash cut the last line short.
  std::string text = test::dateiInhalt(index);
  // The cut spoils the record of part 2 alone. Parts 0 and 1 are read back, and part 2 has to be
  // taken in again.
  test::dateiSchreiben(index, text.substr(0, text.size() - 5));
  auto b = ausgabe();
  EXPECT_EQ(b->anzahl(), 2u);
  EXPECT_TRUE(b->enthaelt(id(1)));
  EXPECT_FALSE(b->enthaelt(id(2)));
  EXPECT_EQ(b->aufnehmen(id(1), alsBytes(artikel[1])), Aufnahme::Vorhanden);
  for (std::size_t i = 2; i < artikel.size(); ++i) ASSERT_EQ(b->aufnehmen(id(i), alsBytes(artikel[i])), Aufnahme::Genommen);
  EXPECT_TRUE(test::dateiInhalt(b->abschliessen(ziel).datei) == daten);
}

TEST_F(DirektausgabeTest, AClearedCacheTakesThePartsAlong) {
  auto a = ausgabe();
  alleAusser(*a, 99);
  // The Direktausgabe is still alive here. It must notice that its files are gone and answer
  // Genommen for part 0, not Vorhanden from memory.
  for (const auto& e : fs::directory_iterator(cache)) fs::remove(e.path());
  EXPECT_FALSE(ArtikelImCache(cache, item, id(0)));
  ASSERT_EQ(a->aufnehmen(id(0), alsBytes(artikel[0])), Aufnahme::Genommen);
  EXPECT_TRUE(fs::exists(a->arbeitsdatei()));
}

TEST_F(DirektausgabeTest, ForeignOverlappingAndRepeatedParts) {
  auto a = ausgabe();
  ASSERT_EQ(a->aufnehmen(id(0), alsBytes(artikel[0])), Aufnahme::Genommen);
  const auto fremd = test::yencEncodeFile("andere.bin", daten, 7000, 128, true);
  std::string grund;
  // Same bytes and same range as the row's own part; the file name is what gives it away.
  EXPECT_EQ(a->aufnehmen("x@test", alsBytes(fremd[1]), &grund), Aufnahme::Fremd);
  EXPECT_EQ(grund, "A part of another file");
  // yEnc ranges count from 1 and include both ends: offset 3500 with length 7000 is 3501 to 10500.
  // Bytes 3501 to 7000 are already held from the first part.
  const auto quer = test::yencEncodeArticle("datei.bin", std::string_view(daten).substr(3500, 7000), 3501, 10500,
                                            static_cast<std::int64_t>(daten.size()), 2, 11, 128);
  EXPECT_EQ(a->aufnehmen("quer@test", alsBytes(quer), &grund), Aufnahme::Fremd);
  EXPECT_EQ(grund, "Overlapping part");
  // A new id for a range already held is no error: the id is remembered, so enthaelt knows it from
  // then on.
  EXPECT_EQ(a->aufnehmen("repost@test", alsBytes(artikel[0])), Aufnahme::Vorhanden);
  EXPECT_TRUE(a->enthaelt("repost@test"));
  EXPECT_EQ(a->aufnehmen(id(0), alsBytes(artikel[0])), Aufnahme::Vorhanden);
}

TEST_F(DirektausgabeTest, WrongFileCrcIsNoSuccess) {
  // The leading space keeps the match off "pcrc32=". The part checksums stay right, so every part
  // is accepted and the mismatch shows only for the whole file.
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
  // The base creates the cache folder and fills the row, which the decode needs.
  void SetUp() override {
    DirektausgabeTest::SetUp();
    fs::create_directories(ordner.download);
  }
  // Stores the article still encoded, under the name the decode looks for.
  void alsCacheDatei(std::size_t i, const std::string& text) {
    test::dateiSchreiben(cache / CacheDateiname(id(i)), text);
  }
};

TEST_F(DirektDecodierenTest, MixedPartsDecodeAndEverythingGoes) {
  {
    auto a = ausgabe();
    // Even indexes are decoded on arrival, odd ones become cache files, so neighbouring parts come
    // from different sources.
    for (std::size_t i = 0; i < artikel.size(); i += 2) ASSERT_EQ(a->aufnehmen(id(i), alsBytes(artikel[i])), Aufnahme::Genommen);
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
  // The message counts parts from 1, so index 5 is part 6.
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
  // The failed decode must leave the other parts in place, so that a retry needs index 7 alone.
  EXPECT_FALSE(ArtikelImCache(cache, item, id(7)));
  EXPECT_TRUE(ArtikelImCache(cache, item, id(8)));
}

}  // namespace
}  // namespace zelvarin::core
