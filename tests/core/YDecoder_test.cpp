// The yEnc decoder on cached article files: parts at their offsets, events,
// CRC and length checks, the bounds of names, offsets and lines.
#include "core/codec/YDecoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;
using test::yencEncodeArticle;
using yenc::Kern;

// A fixed seed gives the same bytes in each run, so a failure can be repeated. Any byte value can
// occur, including those that yEnc has to escape.
std::string zufall(std::size_t n, unsigned saat) {
  std::mt19937 rng(saat);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// A path that cannot be opened reads as an empty string, not as an error, so an expected empty
// content does not prove that the file exists.
std::string lesen(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void schreiben(const fs::path& p, const std::string& inhalt) {
  // The temporary stream is closed at the end of the statement, so the content is on disk before a
  // decoder opens the file.
  std::ofstream(p, std::ios::binary) << inhalt;
}

// The events of one run, one line each.
struct Lauf {
  // All handlers write into this one list, which makes the order between different kinds of events
  // testable.
  std::vector<std::string> ereignisse;
  std::string fehler;  // text of an EyDecoder, if one was raised
  bool corrupt = false;
  std::string reason;

  // Picks out the events that end a file, for tests in which the part events do not matter.
  std::vector<std::string> dones() const {
    std::vector<std::string> d;
    for (const auto& e : ereignisse)
      if (e.starts_with("done ")) d.push_back(e);
    return d;
  }
};

class YDecoderTest : public ::testing::Test {
 protected:
  // Has to stand before the two paths, which are built from it: members are initialised in the
  // order of their declaration.
  test::TempDir dir;
  fs::path cache = dir / "cache";
  fs::path out = dir / "out";
  // Counts on across calls, so a second ablegen() in the same test does not overwrite the articles
  // of the first.
  int nummer = 0;

  void SetUp() override {
    fs::create_directories(cache);
    fs::create_directories(out);
  }

  // Stores one file per article and returns the paths in the order given, which is also the order
  // in which the decoder gets the parts.
  std::vector<std::string> ablegen(const std::vector<std::string>& artikel) {
    std::vector<std::string> pfade;
    for (const auto& a : artikel) {
      const fs::path p = cache / ("artikel" + std::to_string(nummer++));
      schreiben(p, a);
      pfade.push_back(p.string());
    }
    return pfade;
  }

  // Runs one decoder over the files and records what it reports. An EyDecoder becomes text in the
  // result; any other exception goes through and fails the test.
  Lauf decodieren(const std::vector<std::string>& pfade, Kern kern = yenc::schnellsterKern(),
                  const std::function<void(TyDecoder&)>& vorher = {}) {
    Lauf lauf;
    TyDecoder d;
    d.setKern(kern);
    d.InputFileList = pfade;
    d.OutputPath = out.string();
    d.OnStartPart = [&](const std::string& n, std::int32_t p) {
      lauf.ereignisse.push_back("start " + n + " " + std::to_string(p));
    };
    d.OnDonePart = [&](const std::string& n, std::int32_t p, bool c) {
      lauf.ereignisse.push_back("part " + n + " " + std::to_string(p) + (c ? " corrupt" : ""));
    };
    d.OnDoneDecode = [&](const std::string& n, std::int64_t size, bool c, bool complete) {
      lauf.ereignisse.push_back("done " + n + " " + std::to_string(size) + (c ? " corrupt" : "") +
                                (complete ? " complete" : " incomplete"));
    };
    d.OnNotice = [&](const std::string& m) { lauf.ereignisse.push_back("notice " + m); };
    // Runs after the recording handlers are set, so a test can wrap one of them, add others or
    // change the output folder.
    if (vorher) vorher(d);
    try {
      d.setActive(true);
    } catch (const EyDecoder& e) {
      lauf.fehler = e.what();
    }
    // Read after an exception as well, so a failed run also reports its state.
    lauf.corrupt = d.FileCorrupt();
    lauf.reason = d.CorruptReason();
    return lauf;
  }

  // The articles of a file cut into `teile` parts.
  static std::vector<std::string> teile(const std::string& name, const std::string& daten,
                                        std::size_t teilGroesse, int zeile = 128) {
    return test::yencEncodeFile(name, daten, teilGroesse, zeile, true);
  }
};

TEST_F(YDecoderTest, SingleArticleGivesTheNamedFile) {
  const std::string daten = zufall(10000, 1);
  for (Kern k : {Kern::Referenz, yenc::schnellsterKern()}) {
    // The name must be free again for the second decoder; a file already there would push the new
    // one to "test (2).bin".
    fs::remove(out / "test.bin");
    const auto lauf = decodieren(
        ablegen({yencEncodeArticle("test.bin", daten, 1, 10000, 10000, 0, 1, 128)}), k);
    // Part number 0 makes an article without part lines. Such a file has neither start nor part
    // events, just the final one.
    EXPECT_EQ(lauf.ereignisse, std::vector<std::string>{"done test.bin 10000 complete"});
    EXPECT_FALSE(lauf.corrupt);
    EXPECT_EQ(lesen(out / "test.bin"), daten);
  }
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// Random files as single and multi-part articles, random line lengths and
// part orders, headers and dot lines before the data: both decoders give the
// bytes back and see no fault.
TEST_F(YDecoderTest, RandomFilesRoundTripThroughBothDecoders) {
  std::mt19937 rng(2024);
  for (int runde = 0; runde < 24; ++runde) {
    // Round 0 is an empty file, rounds 1 and 2 are larger than 2,500,000 bytes less one and so
    // span more than one 2 MiB block, and the rest stay below 200,000 bytes.
    const std::size_t groesse = runde == 0 ? 0 : runde < 3 ? 2500000 + rng() % 300000 : rng() % 200000;
    const std::string daten = zufall(groesse, static_cast<unsigned>(runde));
    // The part size can be up to 1000 above the file size; from the file size on, everything fits
    // into a single article.
    const std::size_t teilGroesse = 1 + rng() % (groesse + 1000);
    const int zeile = 1 + static_cast<int>(rng() % 400);
    auto artikel = test::yencEncodeFile("f" + std::to_string(runde) + ".bin", daten, teilGroesse,
                                        zeile, (rng() & 1) != 0);
    // Parts now arrive in any order, so each has to be placed by the offset in its own header and
    // not by its turn.
    std::shuffle(artikel.begin(), artikel.end(), rng);
    for (auto& a : artikel)
      if (rng() & 1) a = "Path: x\r\n..dot\r\n\r\n" + a;
    const auto pfade = ablegen(artikel);
    for (Kern k : {Kern::Referenz, yenc::schnellsterKern()}) {
      const auto lauf = decodieren(pfade, k);
      // Asserted, because the next check takes element 0.
      ASSERT_EQ(lauf.dones().size(), 1u) << runde;
      EXPECT_EQ(lauf.dones()[0], "done f" + std::to_string(runde) + ".bin " +
                                     std::to_string(groesse) + " complete")
          << runde << " " << yenc::kernName(k);
      ASSERT_EQ(lesen(out / ("f" + std::to_string(runde) + ".bin")), daten)
          << runde << " " << yenc::kernName(k);
    }
  }
}

TEST_F(YDecoderTest, PartOrdersMissingAndDuplicateParts) {
  const std::string daten = zufall(3000, 7);
  // Three articles of 1000 bytes each; part p covers the bytes from (p - 1) * 1000.
  const auto a = teile("t.bin", daten, 1000);
  struct Fall {
    std::vector<int> reihenfolge;
    // Article i, counted from 0, causes events 2i and 2i + 1. With 1, 2, 2, 3 the last missing
    // part comes as the fourth article, its part event is number 7, and the done event must be
    // number 8.
    int doneNachEreignis;  // index of the event the done event follows; -1: at the end
    bool complete;
  };
  // Events per article: start, part; the done event follows the part event.
  const std::vector<Fall> faelle = {
      {{1, 2, 3}, 5, true},     {{2, 1, 3}, 5, true}, {{3, 1, 2}, 5, true},
      {{1, 3}, -1, false},      {{1, 2, 2, 3}, 7, true},
      {{1, 1, 3}, -1, false},   // three part lines, but only two distinct parts
      {{3, 3, 1}, -1, false},
  };
  for (const Fall& f : faelle) {
    // Frees the name, so each order is decoded into a new t.bin and finds no parts from the case
    // before.
    fs::remove(out / "t.bin");
    std::vector<std::string> artikel;
    for (int p : f.reihenfolge) artikel.push_back(a[static_cast<std::size_t>(p - 1)]);
    const auto lauf = decodieren(ablegen(artikel));
    std::string liste;
    for (int p : f.reihenfolge) liste += std::to_string(p);
    ASSERT_EQ(lauf.dones().size(), 1u) << liste;
    EXPECT_EQ(lauf.dones()[0], std::string("done t.bin 3000") +
                                   (f.complete ? " complete" : " incomplete"))
        << liste;
    const std::size_t index = static_cast<std::size_t>(
        std::find(lauf.ereignisse.begin(), lauf.ereignisse.end(), lauf.dones()[0]) -
        lauf.ereignisse.begin());
    if (f.doneNachEreignis >= 0) {
      // A complete file is reported directly after the part that completes it.
      EXPECT_EQ(index, static_cast<std::size_t>(f.doneNachEreignis) + 1) << liste;
    } else {
      // While a part is missing, a later article could still bring it, so the incomplete file is
      // reported at the end of the run.
      EXPECT_EQ(index, lauf.ereignisse.size() - 1) << liste;
    }
    const std::string datei = lesen(out / "t.bin");
    // The size is the full 3000 even without part 2, because part 3 lies behind it. Asserted,
    // since substr() below would throw on a shorter text.
    ASSERT_EQ(datei.size(), 3000u) << liste;
    for (int p = 1; p <= 3; ++p) {
      const bool da = std::count(f.reihenfolge.begin(), f.reihenfolge.end(), p) > 0;
      const std::string soll = da ? daten.substr(static_cast<std::size_t>(p - 1) * 1000, 1000)
                                  : std::string(1000, '\0');
      // The range of a part that did not arrive reads as zeros, and its neighbours keep their
      // places.
      EXPECT_EQ(datei.substr(static_cast<std::size_t>(p - 1) * 1000, 1000), soll) << liste << p;
    }
  }
}

TEST_F(YDecoderTest, StartAndDonePartEvents) {
  // 200 bytes in parts of 100 make two articles, thus two start and part pairs and one done event
  // after the second.
  const auto lauf = decodieren(ablegen(teile("e.bin", zufall(200, 3), 100)));
  EXPECT_EQ(lauf.ereignisse,
            (std::vector<std::string>{"start e.bin 1", "part e.bin 1", "start e.bin 2",
                                      "part e.bin 2", "done e.bin 200 complete"}));
}

// Faults in the keyword lines and the data, with the reason they leave.
TEST_F(YDecoderTest, CorruptionReasons) {
  const std::string d = zufall(300, 5);
  const std::string zeilen = test::yencEncodeLines(d, 128);
  const std::string crc = [&] {
    char b[16];
    // Eight hex digits with leading zeros, the form in which the =yend line carries a CRC.
    std::snprintf(b, sizeof b, "%08x", test::crc32Of(d));
    return std::string(b);
  }();
  struct Fall {
    const char* name;
    std::string artikel;
    std::string done;    // the done event
    std::string reason;  // CorruptReason after the run
  };
  // Shared by the cases in which just the part range or the end line varies: one part of one, 300
  // bytes.
  const std::string begin1 = "=ybegin part=1 total=1 line=128 size=300 name=c.bin\r\n";
  // Corrupt and incomplete are separate: a wrong CRC or length spoils a file whose parts have all
  // arrived, whereas a range that cannot be placed or a missing end line leaves it incomplete.
  // Part offsets count from 1, which is why begin=0 is invalid. A CRC that is not given is no
  // fault.
  const std::vector<Fall> faelle = {
      {"no crc32", "=ybegin line=128 size=300 name=c.bin\r\n" + zeilen + "=yend size=300\r\n",
       "done c.bin 300 complete", ""},
      {"bad crc32", "=ybegin line=128 size=300 name=c.bin\r\n" + zeilen + "=yend size=300 crc32=12345678\r\n",
       "done c.bin 300 corrupt complete", "Bad CRC"},
      {"no pcrc32", begin1 + "=ypart begin=1 end=300\r\n" + zeilen + "=yend size=300 part=1\r\n",
       "done c.bin 300 complete", ""},
      {"bad pcrc32", begin1 + "=ypart begin=1 end=300\r\n" + zeilen + "=yend size=300 part=1 pcrc32=0badc0de\r\n",
       "done c.bin 300 corrupt complete", "Bad CRC in part 1"},
      {"bad file crc of a multi-part file",
       begin1 + "=ypart begin=1 end=300\r\n" + zeilen + "=yend size=300 part=1 pcrc32=" + crc + " crc32=0badc0de\r\n",
       "done c.bin 300 corrupt complete", "Bad CRC"},
      {"part CRC of a single part", "=ybegin line=128 size=300 name=c.bin\r\n" + zeilen + "=yend size=300 pcrc32=" +
       crc + " crc32=" + crc + "\r\n", "done c.bin 300 complete", ""},
      {"no =yend", "=ybegin line=128 size=300 name=c.bin\r\n" + zeilen,
       "done c.bin 300 corrupt incomplete", "Missing end-of-encoded-data marker"},
      {"bare =yend", "=ybegin line=128 size=300 name=c.bin\r\n" + zeilen + "=yend\r\n",
       "done c.bin 300 corrupt incomplete", "Missing end-of-encoded-data marker"},
      {"short single part", "=ybegin line=128 size=301 name=c.bin\r\n" + zeilen + "=yend size=301\r\n",
       "done c.bin 301 corrupt complete", "Invalid file size"},
      {"short part", "=ybegin part=1 total=1 line=128 size=301 name=c.bin\r\n=ypart begin=1 end=301\r\n" +
       zeilen + "=yend size=301 part=1\r\n", "done c.bin 301 corrupt complete", "Invalid part length"},
      {"begin 0", begin1 + "=ypart begin=0 end=300\r\n" + zeilen + "=yend size=300 part=1\r\n",
       "done c.bin 300 corrupt incomplete", "Invalid part length"},
      {"begin after end", begin1 + "=ypart begin=200 end=100\r\n" + zeilen + "=yend size=300 part=1\r\n",
       "done c.bin 300 corrupt incomplete", "Invalid part length"},
      {"end after size", begin1 + "=ypart begin=1 end=400\r\n" + zeilen + "=yend size=300 part=1\r\n",
       "done c.bin 300 corrupt incomplete", "Invalid file size"},
  };
  for (const Fall& f : faelle) {
    // Each case writes c.bin, so the folder starts empty; otherwise the later ones would be stored
    // under another free name.
    fs::remove_all(out);
    fs::create_directories(out);
    const auto lauf = decodieren(ablegen({f.artikel}));
    EXPECT_EQ(lauf.fehler, "") << f.name;
    ASSERT_EQ(lauf.dones().size(), 1u) << f.name;
    EXPECT_EQ(lauf.dones()[0], f.done) << f.name;
    EXPECT_EQ(lauf.reason, f.reason) << f.name;
    // The flag and the reason have to agree: a reason is given exactly when the file is marked
    // corrupt.
    EXPECT_EQ(lauf.corrupt, !f.reason.empty()) << f.name;
    // A part whose header cannot be placed writes nothing.
    if (f.name == std::string("begin 0") || f.name == std::string("end after size")) {
      // file_size() throws for a path that does not exist, so this also requires the file to be
      // there, with no bytes in it.
      EXPECT_LE(fs::file_size(out / "c.bin"), 0u) << f.name;
    }
  }
}

TEST_F(YDecoderTest, SinglePartFileAfterAMultiPartOneKeepsItsCrcCheck) {
  const std::string d = zufall(100, 37);
  // 300 bytes in parts of 150: two articles that put the decoder into multi-part handling before
  // the plain file arrives.
  auto artikel = teile("m.bin", zufall(300, 41), 150);
  artikel.push_back("=ybegin line=128 size=100 name=s.bin\r\n" + test::yencEncodeLines(d, 128) +
                    "=yend size=100 crc32=00000001\r\n");
  // What the decoder remembers about parts must be reset for s.bin. Its CRC in the end line does
  // not match the data, and that must still be noticed.
  const auto lauf = decodieren(ablegen(artikel));
  EXPECT_EQ(lauf.dones(), (std::vector<std::string>{"done m.bin 300 complete",
                                                    "done s.bin 100 corrupt complete"}));
  EXPECT_EQ(lauf.reason, "Bad CRC");
}

TEST_F(YDecoderTest, InputWithoutBeginLineGivesANotice) {
  // The text contains a cut-off keyword in the middle of a line, which must not pass for a begin
  // line.
  const auto pfade = ablegen({"Subject: hello\r\n\r\njust text, =ybegi no header\r\n"});
  const auto lauf = decodieren(pfade);
  EXPECT_EQ(lauf.ereignisse,
            std::vector<std::string>{"notice No yEncoded data found in input file: " + pfade[0]});
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(YDecoderTest, BeginLineWithOnlyAName) {
  // The begin line gives neither size nor line length, yet the 50 bytes are decoded and stored
  // under the name.
  const std::string d = zufall(50, 9);
  const auto lauf = decodieren(ablegen({"=ybegin name=x\r\n" + test::yencEncodeLines(d, 128) + "=yend\r\n"}));
  EXPECT_EQ(lesen(out / "x"), d);
  EXPECT_EQ(lauf.ereignisse.size(), 1u);  // no notice: the begin line counts
  EXPECT_EQ(lauf.reason, "Missing end-of-encoded-data marker");  // "=yend" alone is no end line
}

// A part far beyond 2 GiB: the file is extended with a hole, not with zeros.
TEST_F(YDecoderTest, OffsetAboveTwoGigabytesIsSparse) {
  const std::string d = zufall(100, 11);
  // Offsets count from 1, so the part covers bytes 3000000000 to 3000000099 counted from 0, well
  // beyond what a signed 32-bit offset can hold.
  const std::int64_t begin = 3000000001;
  const auto lauf = decodieren(ablegen({yencEncodeArticle("gross.bin", d, begin, begin + 99, begin + 99, 2, 2, 128)}));
  EXPECT_EQ(lauf.reason, "");
  // Part 1 of 2 did not come, so the file is incomplete; that alone is no corruption, and the
  // reason stays empty.
  EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done gross.bin 3000000100 incomplete"});
  struct stat st {};
  ASSERT_EQ(::stat((out / "gross.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3000000100);
  // st_blocks counts units of 512 bytes. Less than 1 MiB may really be allocated for a file of 3
  // GB, which needs a file system that supports holes.
  EXPECT_LT(st.st_blocks * 512, 1 << 20);
  std::ifstream f(out / "gross.bin", std::ios::binary);
  f.seekg(begin - 1);
  std::string gelesen(100, '\0');
  f.read(gelesen.data(), 100);
  EXPECT_EQ(gelesen, d);
}

TEST_F(YDecoderTest, NamesStayInsideTheOutputFolder) {
  const std::string d = zufall(20, 13);
  // The name as the article gives it and the name the file must get in the folder.
  struct Fall {
    std::string name;
    std::string datei;  // empty: refused
  };
  const std::vector<Fall> faelle = {
      {"../../evil.bin", "....evil.bin"},
      {"/etc/passwd", "etcpasswd"},
      {"a\\b:c?d.bin", "abcd.bin"},
      {"..", ""},
      {std::string(120, 'n') + ".rar", std::string(96, 'n') + ".rar"},
  };
  for (const Fall& f : faelle) {
    fs::remove_all(dir / "evil.bin");
    // Slashes, backslash, colon and question mark are dropped and dots stay, so "../../evil.bin"
    // becomes "....evil.bin". The 124-character name is cut to 100 in front of its extension: 96 +
    // 4.
    const auto lauf = decodieren(ablegen({yencEncodeArticle(f.name, d, 1, 20, 20, 0, 1, 128)}));
    if (f.datei.empty()) {
      // With ".." nothing usable remains, so the run ends with an error that quotes the name as it
      // stood in the article.
      EXPECT_EQ(lauf.fehler, "Could not create output file: " + out.string() + "/" + f.name);
    } else {
      EXPECT_EQ(lauf.fehler, "") << f.name;
      EXPECT_EQ(lesen(out / f.datei), d) << f.name;
      EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done " + f.datei + " 20 complete"});
    }
    EXPECT_FALSE(fs::exists(dir / "evil.bin"));
  }
  // Looks through the whole test folder: besides the two folders themselves, files may lie just
  // directly inside them.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().parent_path() == out || e.path().parent_path() == cache ||
                e.path() == out || e.path() == cache)
        << e.path();
}

// A file of the name that is there already stays as it is; each new one
// takes the next free name, and the decoder says where it went.
TEST_F(YDecoderTest, RedecodingKeepsTheOlderFileAndTakesAFreeName) {
  // The older file is longer than the new data and of one letter, so even a partial overwrite
  // would show in the last check.
  schreiben(out / "r.bin", std::string(5000, 'X'));
  // The second round finds both r.bin and the "r (2).bin" of the first, so the number has to go up
  // to 3.
  for (const char* name : {"r (2).bin", "r (3).bin"}) {
    const std::string d = zufall(100, 17);
    TyDecoder decoder;
    decoder.InputFileList = ablegen({yencEncodeArticle("r.bin", d, 1, 100, 100, 0, 1, 128)});
    decoder.OutputPath = out.string();
    decoder.setActive(true);
    EXPECT_EQ(lesen(out / name), d);
    ASSERT_EQ(decoder.Abgelegt().size(), 1u);
    // Abgelegt() keeps the wanted path next to the real one, so a caller can find the file
    // although the name in the article was taken.
    EXPECT_EQ(decoder.Abgelegt()[0].gewuenscht, (out / "r.bin").string());
    EXPECT_EQ(decoder.Abgelegt()[0].datei, (out / name).string());
  }
  EXPECT_EQ(lesen(out / "r.bin"), std::string(5000, 'X'));
}

// "=" and keyword lines exactly at the 2 MiB block boundary, and a keyword
// line longer than a block.
TEST_F(YDecoderTest, BlockBoundaries) {
  // 2 * 1024 * 1024, the size of the blocks whose borders the cases aim at.
  constexpr std::size_t kBlock = 2097152;
  const std::string d = zufall(2000000, 19);
  const std::string artikel = yencEncodeArticle("b.bin", d, 1, d.size(), d.size(), 0, 1, 128);
  // Searched from the back to find the real end line.
  const std::size_t ende = artikel.rfind("=yend");
  // An escape in the middle of the data.
  const std::size_t escape = artikel.find('=', 1000000);
  // The article has to end before the first block border, so that text put in front can move its
  // end line onto the border.
  ASSERT_LT(ende, kBlock - 100);
  struct Fall {
    const char* name;
    std::size_t ziel;   // where in the input `stelle` shall land
    std::size_t stelle;
  };
  const std::vector<Fall> faelle = {
      {"escape at the block end", kBlock - 1, escape},
      {"escape one before", kBlock - 2, escape},
      {"escape at the next block", kBlock, escape},
      {"=yend at the block end", kBlock - 1, ende},
      {"=yend across the block end", kBlock - 5, ende},
      {"=y at the block end", kBlock - 2, ende},
  };
  for (const Fall& f : faelle) {
    // The difference is unsigned; with the target before the place itself it would wrap to a huge
    // length.
    ASSERT_GE(f.ziel, f.stelle) << f.name;
    // Lines before "=ybegin" are skipped, so a header of the right length
    // shifts the article.
    std::string vorspann = "X: " + std::string(f.ziel - f.stelle - 5, 'h') + "\r\n";
    if (f.ziel - f.stelle < 5) vorspann = std::string(f.ziel - f.stelle, '\n');
    // "X: " and the line end take five characters, and the filler makes up the rest. The place in
    // question therefore lands exactly on the target offset.
    ASSERT_EQ(vorspann.size(), f.ziel - f.stelle) << f.name;
    for (Kern k : {Kern::Referenz, yenc::schnellsterKern()}) {
      std::vector<std::string> spur;
      const auto lauf = decodieren(ablegen({vorspann + artikel}), k, [&](TyDecoder& dec) {
        dec.OnDebugMessage = [&](const std::string& m) { spur.push_back(m); };
      });
      // Here "=yend" takes the last five bytes of the block and its fields lie in the next. The
      // decoder must go back to the start of that line, 2097152 - 5 = 2097147, and read it as a
      // whole.
      if (f.ziel == kBlock - 5) {
        EXPECT_NE(std::find(spur.begin(), spur.end(), "reposition to fp@2097147"), spur.end());
      }
      EXPECT_EQ(lauf.reason, "") << f.name;
      EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done b.bin 2000000 complete"}) << f.name;
      EXPECT_TRUE(lesen(out / "b.bin") == d) << f.name;
    }
  }
  // A "keyword line" with no line end within a whole block is skipped; the
  // article after it still decodes.
  const std::string lang = "=ybegin " + std::string(3 * kBlock, 'a') + "\r\n" + artikel;
  // The overlong line fills three blocks without a line end, so the skipping has to carry over
  // from one block to the next until the article begins.
  const auto lauf = decodieren(ablegen({lang}));
  EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done b.bin 2000000 complete"});
  EXPECT_TRUE(lesen(out / "b.bin") == d);
}

// A part longer than its header says cannot spoil the part after it.
TEST_F(YDecoderTest, OverlongPartStaysWithinItsRange) {
  const std::string d = zufall(200, 23);
  const std::string zweiter = yencEncodeArticle("o.bin", d.substr(100), 101, 200, 200, 2, 2, 128);
  // 150 bytes under a header that grants 1 to 100: the 50 surplus bytes would fall on the range
  // 101 to 150.
  const std::string ersterZuLang = yencEncodeArticle("o.bin", zufall(150, 29), 1, 100, 200, 1, 2, 128);
  // The overlong part comes last on purpose. In the usual order the second part would write over
  // the surplus and hide it.
  const auto lauf = decodieren(ablegen({zweiter, ersterZuLang}));
  EXPECT_EQ(lesen(out / "o.bin").substr(100), d.substr(100));
  // The file is complete, as both parts arrived, but the wrong length marks it corrupt.
  EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done o.bin 200 corrupt complete"});
}

TEST_F(YDecoderTest, RunControl) {
  const std::string d = zufall(1000, 31);
  const auto einzeln = [&](const std::string& name) {
    return yencEncodeArticle(name, d, 1, 1000, 1000, 0, 1, 128);
  };
  // Emptying the input list in the done handler ends the run after that file.
  {
    const auto pfade = ablegen({einzeln("a.bin"), einzeln("b.bin")});
    const auto lauf = decodieren(pfade, yenc::schnellsterKern(), [](TyDecoder& dec) {
      // Takes a copy of the recording handler first, since the assignment below replaces it; the
      // new one calls the copy and then empties the list.
      auto alt = dec.OnDoneDecode;
      dec.OnDoneDecode = [&dec, alt](const std::string& n, std::int64_t s, bool c, bool k) {
        alt(n, s, c, k);
        dec.InputFileList.clear();
      };
    });
    EXPECT_EQ(lauf.dones(), std::vector<std::string>{"done a.bin 1000 complete"});
    // The second article must not even be started, so there is no file for it.
    EXPECT_FALSE(fs::exists(out / "b.bin"));
  }
  // An abort from the progress event ends the run without further events and
  // leaves no half-written file.
  {
    fs::remove_all(out);
    fs::create_directories(out);
    const auto lauf = decodieren(ablegen({"=ybegin line=128 size=1000 name=c.bin\r\n" +
                                          test::yencEncodeLines(zufall(400000, 1), 128)}),
                                 yenc::schnellsterKern(), [](TyDecoder& dec) {
                                   dec.OnProgress = [](std::uint16_t, bool& abort) {
                                     static int n = 0;
                                     // The first report passes and the second aborts, so the abort
                                     // comes after decoding has begun. The counter is static
                                     // because it must keep its value between calls.
                                     abort = ++n > 1;
                                   };
                                 });
    EXPECT_TRUE(lauf.dones().empty());
    EXPECT_FALSE(fs::exists(out / "c.bin"));
    EXPECT_TRUE(fs::is_empty(out));
  }
  // A missing input file.
  {
    const auto lauf = decodieren({(cache / "fehlt").string()});
    // A missing input ends the run with an exception that names the path, unlike an input without
    // yEnc data, which gives a notice.
    EXPECT_EQ(lauf.fehler, "Input file not found: " + (cache / "fehlt").string());
  }
  // An input file that someone else cuts short during the run ends early as
  // a damaged one; it never takes the process down.
  {
    const auto pfade = ablegen({yencEncodeArticle("kurz.bin", zufall(3000000, 5), 1, 3000000, 3000000, 0, 1, 128)});
    const auto lauf = decodieren(pfade, yenc::schnellsterKern(), [&](TyDecoder& dec) {
      dec.OnProgress = [&](std::uint16_t prozent, bool&) {
        // Cuts the file once decoding has got past 0 percent. The size check keeps later reports
        // from cutting it again.
        if (prozent > 0 && fs::file_size(pfade[0]) > 0) fs::resize_file(pfade[0], 0);
      };
    });
    EXPECT_TRUE(lauf.corrupt);
  }
  // Decoding into each input file's own folder.
  {
    const auto lauf = decodieren(ablegen({einzeln("hier.bin")}), yenc::schnellsterKern(),
                                 [](TyDecoder& dec) { dec.DecodeToInputFolder = true; });
    // The input folder wins over OutputPath, which decodieren() has set to the other folder.
    EXPECT_EQ(lesen(cache / "hier.bin"), d);
  }
}

TEST(YKeyword, ParseAndCleanFilename) {
  // The keyword comes without its leading "=". The name reaches to the end of the line, blanks
  // included, and is then trimmed and cleaned: " a:b?c.bin " becomes "abc.bin".
  const TKeyword b = ParseKeyword("ybegin part=2 total=9 line=128 size=3000000000 name= a:b?c.bin ");
  EXPECT_EQ(b.KeywordType, TKeywordType::kwdBegin);
  EXPECT_EQ(b.PartNo, 2);
  EXPECT_EQ(b.TotalParts, 9);
  EXPECT_EQ(b.TypicalLine, 128);
  // Above the signed 32-bit range, so the size has to be kept in a wider number.
  EXPECT_EQ(b.Size, 3000000000);
  EXPECT_EQ(b.Filename, "abc.bin");
  const TKeyword e = ParseKeyword("yend size=10 part=2 pcrc32=FFFFFFFF crc32=xyz");
  EXPECT_EQ(e.KeywordType, TKeywordType::kwdEnd);
  EXPECT_EQ(e.PartCRC32, 0xFFFFFFFF);
  // "xyz" is not hexadecimal; -1 marks a CRC that has no usable value.
  EXPECT_EQ(e.CRC32, -1);
  // A keyword without any field it knows is not recognised. This is why a bare "=yend" counts as a
  // missing end line in the decoder tests.
  EXPECT_EQ(ParseKeyword("yend").KeywordType, TKeywordType::kwdUnknown);
  EXPECT_EQ(ParseKeyword("ybegin foo=1").KeywordType, TKeywordType::kwdUnknown);
  EXPECT_EQ(ParseKeyword("ypart begin=1 end=5").PartEnd, 5);
  EXPECT_EQ(CleanFilename(std::string(120, 'x') + ".bin").size(), 100u);
  EXPECT_EQ(CleanFilename("caf\xE9.txt"), "caf\xC3\xA9.txt");  // ANSI to UTF-8
  // The characters that are not allowed in names go, and so do the control character and the byte
  // FF, leaving the single letter.
  EXPECT_EQ(CleanFilename("\"<a>|*\x01\xFF"), "a");
  // 100 characters of 4 bytes each are cut to the 255 bytes a name may have.
  std::string lang;
  for (int i = 0; i < 120; ++i) lang += "\xF0\x9F\x98\x80";
  // The limit of 100 characters alone would leave 96 * 4 + 4 = 388 bytes, so the byte limit has to
  // apply on top of it.
  EXPECT_LE(CleanFilename(lang + ".bin").size(), 255u);
}

}  // namespace
}  // namespace zelvarin::core
