/*
 * Decodes postings from a cache folder into a download folder and checks the outcome, from picking
 * the encoding and the target folder to the finished row. The fixture registers article IDs in a
 * row and writes the matching cache files; DateiDecodieren then finds the articles through that
 * row. Results are read from the returned value, the row's status, the recorded status and log
 * texts, and the files left in both folders. Where the cache is checked, success leaves it empty
 * and failure leaves the articles for another run. Loops over cases share folders, so they reset
 * what the pass before left. Tests that need uuenview or a small file system are skipped where
 * these are not available.
 */
#include "core/run/DateiDecodieren.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "core/base/Hilfsfunktionen.h"
#include "core/codec/UUCode.h"
#include "core/run/Direktausgabe.h"
#include "core/run/Ereignisse.h"
#include "core/run/FestplattenWache.h"
#include "core/run/Laufzustand.h"
#include "support/Dateien.h"
#include "support/KleinesDateisystem.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {
namespace fs = std::filesystem;

// The articles of a yEnc posting of `daten`, one per part.
std::vector<std::string> yEncArtikel(const std::string& name, const std::string& daten, std::size_t teilGroesse) {
  return test::yencEncodeFile(name, daten, teilGroesse, 128, true);
}

// Runs uuenview in `ordner` with `args` and standard input from `eingabe`
// (a file there, or nothing); gives what it printed, or nothing on failure.
std::optional<std::string> uuenview(const fs::path& ordner, std::vector<std::string> args, const char* eingabe = nullptr) {
  // The child writes into the pipe and the parent reads it to the end. If fork fails, the child
  // branch is skipped, the read ends at once because no writer is left, and the final check turns
  // the negative pid into nullopt.
  int rohr[2];
  if (::pipe(rohr) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(rohr[1], 1);
    ::close(rohr[0]);
    ::close(rohr[1]);
    // The change of folder comes first, so a relative `eingabe` is looked up in `ordner`. With
    // /dev/null as standard input the program sees end of file instead of waiting for the
    // terminal. _exit leaves the test process's exit handlers and copied stdio buffers alone, and
    // 127 reaches the parent as a failure.
    if (::chdir(ordner.c_str()) != 0 || !std::freopen(eingabe ? eingabe : "/dev/null", "rb", stdin) ||
        !std::freopen("/dev/null", "w", stderr))
      ::_exit(127);
    // execvp wants mutable pointers and a null pointer as the end mark. `args` was taken by value,
    // so its strings can be handed over directly; they must not change after this loop, or the
    // pointers could dangle.
    std::vector<char*> argv{const_cast<char*>("uuenview")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("uuenview", argv.data());
    ::_exit(127);
  }
  ::close(rohr[1]);
  std::string text;
  char puffer[4096];
  // Reading goes on until end of file, which comes only because the parent closed its own write
  // end before. The wait for the child follows afterwards: a child with more output than the pipe
  // holds would otherwise block while the parent waits for it.
  for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) > 0;) text.append(puffer, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Changes one plain data byte in the middle of an article.
void flip(std::string& artikel) {
  // Starts at the middle and moves on past line ends, the escape sign '=' and the byte after an
  // escape. Lines and escapes thus keep their shape and the decoded length stays the same, so the
  // damage shows in the checksum and not as a missing byte.
  std::size_t i = artikel.size() / 2;
  while (std::string_view("\r\n=").find(artikel[i]) != std::string_view::npos || artikel[i - 1] == '=') ++i;
  // An 'x' becomes 'y' and anything else becomes 'x', so the byte differs from what it was in both
  // cases.
  artikel[i] = static_cast<char>(artikel[i] == 'x' ? 'y' : 'x');
}

bool uuenviewVorhanden() {
  // Two fixed places are looked at, while uuenview() searches PATH. A program installed elsewhere
  // therefore leaves the tests skipped.
  for (const char* d : {"/usr/bin/uuenview", "/usr/local/bin/uuenview"})
    if (::access(d, X_OK) == 0) return true;
  return false;
}

// Gives each test its own temp folder with Download and Cache below it, a recorder for the user
// interface texts and an empty row. The row's folder is "Zeile", so decoded files are expected in
// Download/Zeile.
class DateiDecodierenTest : public testing::Test {
 protected:
  void SetUp() override {
    ordner.download = dir / "Download";
    ordner.cache = dir / "Cache";
    fs::create_directories(ordner.download);
    fs::create_directories(ordner.cache);
    item.SetVerzeichnis("Zeile");
    item.SetGruppe("alt.binaries.test");
  }

  // Puts the articles into the cache under their message-IDs, in row order.
  void artikelAblegen(const std::vector<std::string>& artikel) {
    for (std::size_t i = 0; i < artikel.size(); ++i) {
      std::string id = "teil" + std::to_string(i + 1) + "of" + std::to_string(artikel.size()) + "$xyz@news.example";
      item.AddArticle(id);
      test::dateiSchreiben(cachePfad(i), artikel[i]);
    }
  }
  fs::path cachePfad(std::size_t i) const { return ordner.cache / CacheDateiname(item.GetArticle(static_cast<int>(i))); }
  std::size_t cacheDateien() const {
    // Counts the direct entries of whatever kind, so a collection file left beside the articles
    // raises the number too.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(ordner.cache), fs::directory_iterator()));
  }
  bool statusGemeldet(std::string_view text) const {
    // The status text must match as a whole, while logEnthaelt is content with a part of a log
    // entry.
    auto s = ui->statusTexte();
    return std::find(s.begin(), s.end(), text) != s.end();
  }
  bool logEnthaelt(std::string_view text) const {
    for (const auto& z : ui->memoVerlauf(kHauptLog))
      if (z.find(text) != std::string::npos) return true;
    return false;
  }
  // `daten` encoded by the coder's `algorithmus` and cut in two at a line
  // end, as a poster's two articles; the header reads "begin 644" as most
  // posters write it.
  std::vector<std::string> zweiArtikel(TAlgorithm algorithmus, const std::string& daten) const {
    test::dateiSchreiben(dir / "quelle.bin", daten);
    // The coder takes the name for the header from its input file, which is why tests built on
    // this expect a decoded file called quelle.bin.
    TQuelmUUCode k;
    k.Algorithm = algorithmus;
    k.InputFile = dir / "quelle.bin";
    k.OutputFile = dir / "quelle.txt";
    k.setActive(true);
    std::string text = test::dateiInhalt(dir / "quelle.txt");
    EXPECT_TRUE(text.starts_with("begin 0644 "));
    // "begin 0644" has ten characters and "begin 644" nine; the blank and the name behind them
    // stay as they are.
    text.replace(0, 10, "begin 644");
    // Searches for the first line end from the middle on and cuts behind it. The first part keeps
    // its newline and the second starts with a whole data line, so text can be put before it
    // without splitting a line.
    const std::size_t mitte = text.find('\n', text.size() / 2) + 1;
    return {text.substr(0, mitte), text.substr(mitte)};
  }
  // Every file the download folder holds, as paths relative to it.
  std::vector<std::string> downloads() const {
    std::vector<std::string> namen;
    for (const auto& e : fs::recursive_directory_iterator(ordner.download))
      if (e.is_regular_file()) namen.push_back(fs::relative(e.path(), ordner.download).string());
    // Directory iteration has no fixed order; sorting makes the list comparable with an expected
    // one.
    std::sort(namen.begin(), namen.end());
    return namen;
  }

  test::TempDir dir;
  test::ScopedUiRecorder ui;
  DecodierOrdner ordner;
  TTransferListeItem item;
};

TEST(KodierungErmitteln, FirstMarkerInItsOrderDecides) {
  struct Fall {
    std::vector<std::string> zeilen;
    Kodierung erwartet;
  };
  // The order is yEnc, then UU, then Base64, whatever the order of the lines: "begin 644" before
  // "=ybegin" still gives YEnc, and "begin-base64" before "begin 644" gives UU. Upper and lower
  // case count alike, and a UU marker may stand inside a line. The modes 644, 664 and 666 are
  // accepted here, 755 is not.
  const Fall faelle[] = {
      {{"=ybegin line=128 size=3 name=a"}, Kodierung::YEnc},
      {{"=YBEGIN LINE=128"}, Kodierung::YEnc},
      {{"begin 644 a.bin", "=ybegin line=1 size=1 name=a"}, Kodierung::YEnc},
      {{"begin 644 a.bin"}, Kodierung::UU},
      {{"BEGIN 664 a.bin"}, Kodierung::UU},
      {{"x begin 666 a.bin"}, Kodierung::UU},
      {{"begin 755 a.bin"}, Kodierung::Unbekannt},
      {{"begin-base64 644 a.bin"}, Kodierung::Base64},
      {{"Content-Type: application/octet-stream", "Content-Transfer-Encoding: base64"}, Kodierung::Base64},
      {{"begin-base64 644 a", "begin 644 a"}, Kodierung::UU},
      {{"Hallo", ""}, Kodierung::Unbekannt},
      {{}, Kodierung::Unbekannt},
  };
  for (const Fall& f : faelle) EXPECT_EQ(KodierungErmitteln(f.zeilen), f.erwartet) << testing::PrintToString(f.zeilen);
}

TEST(ZielVerzeichnis, FolderRules) {
  test::TempDir dir;
  // A download folder of exactly `laenge` characters below the temp folder.
  auto downloadMit = [&](std::size_t laenge) {
    // The temp path plus "/D" must not be longer than `laenge`, because the unsigned subtraction
    // would wrap around to a huge count. The rest is filled with 'd' in one single folder name.
    std::string basis = (dir.path() / "D").string();
    fs::path d = basis + std::string(laenge - basis.size(), 'd');
    fs::create_directories(d);
    return d;
  };
  const fs::path d100 = downloadMit(100);
  // A plain file takes the name, so no folder can be created under it; the link below has a usable
  // folder behind it, but that one lies outside the download folder. Both cases have to fall back
  // to the group.
  test::dateiSchreiben(d100 / "Datei statt Ordner", "");
  fs::create_directory(dir / "draussen");
  fs::create_directory_symlink(dir / "draussen", d100 / "Verweis");

  struct Fall {
    const char* was;
    std::string ordner, gruppe;
    std::string erwartet;  // relative to the download folder; "" = the folder itself
  };
  // Example for the cut: 49 times 'f' plus "  zz" are 53 characters; the first 50 end in a blank,
  // which is dropped too, leaving 49. From "../../etc" only the slashes go, which leaves the
  // harmless single name "....etc". In "neither works" the group is ".." and is refused as well,
  // so the download folder itself is the answer.
  const Fall faelle[] = {
      {"row folder", "Urlaub 2026", "alt.binaries.x", "Urlaub 2026"},
      {"empty row folder", "", "alt.binaries.x", ""},
      {"row folder of 80 is cut to 50", std::string(80, 'f'), "g", std::string(50, 'f')},
      {"trailing blank after the cut", std::string(49, 'f') + "  zz", "g", std::string(49, 'f')},
      {"separators are removed", "../../etc", "g", "....etc"},
      {"dot dot takes the group", "..", "alt.binaries.x", "alt.binaries.x"},
      {"uncreatable row folder takes the group", "Datei statt Ordner", "alt.binaries.x", "alt.binaries.x"},
      {"link out of the folder takes the group", "Verweis", "alt.binaries.y", "alt.binaries.y"},
      {"neither works", "Datei statt Ordner", "..", ""},
      {"umlauts count as one character", std::string(30, 'f') + std::string(30, 'a') + "\xc3\xa4" + std::string(30, 'b'),
       "g", std::string(30, 'f') + std::string(20, 'a')},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    fs::path ziel = ZielVerzeichnis(d100, f.ordner, f.gruppe);
    // The empty case is compared with d100 directly, because d100 / "" appends a separator and a
    // path with a trailing separator is not equal to one without.
    EXPECT_EQ(ziel, f.erwartet.empty() ? d100 : d100 / f.erwartet);
    EXPECT_TRUE(fs::is_directory(ziel));
    EXPECT_TRUE(ziel == d100 || liegtInnerhalb(d100, ziel));
  }
  EXPECT_TRUE(fs::is_empty(dir / "draussen"));

  // A long download folder takes the file itself, without subfolders.
  const fs::path d145 = downloadMit(145);
  // At 100 characters the subfolder was still used, at 145 it no longer is, so the limit lies
  // between the two. The empty folder afterwards shows that no subfolder was created and then
  // passed over.
  EXPECT_EQ(ZielVerzeichnis(d145, "Film", "alt.binaries.x"), d145);
  EXPECT_TRUE(fs::is_empty(d145));
  const fs::path d170 = downloadMit(170);
  EXPECT_EQ(ZielVerzeichnis(d170, "Film", "g"), d170);
}

TEST_F(DateiDecodierenTest, MultiPartYEncDecodesAndClearsTheCache) {
  const std::string daten = test::zufallsBytes(250000, 1);
  // 250000 bytes in parts of 100000 make three articles, the last with 50000 bytes. The progress
  // maximum of 3 checked below is that number of articles.
  artikelAblegen(yEncArtikel("bild.jpg", daten, 100000));
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_EQ(e.kodierung, Kodierung::YEnc);
  EXPECT_EQ(e.datei, ordner.download / "Zeile" / "bild.jpg");
  EXPECT_EQ(test::dateiInhalt(e.datei), daten);
  EXPECT_EQ(item.Status(), kDownloadErfolgreich);
  EXPECT_TRUE(statusGemeldet("Datei erfolgreich Decodiert..."));
  EXPECT_EQ(cacheDateien(), 0u);
  EXPECT_EQ(item.FortschrittMax(), 3);
}

TEST_F(DateiDecodierenTest, DamagedOrIncompleteYEncFailsAndKeepsTheCache) {
  struct Fall {
    const char* was;
    std::function<void(std::vector<std::string>&)> schaden;
    const char* grund;
  };
  // Each damage is applied before the articles are stored, so the row and the cache agree with
  // each other. With the middle part erased the row simply lists two articles, both present; the
  // gap can only be found from the yEnc data itself.
  const Fall faelle[] = {
      {"missing middle part", [](auto& a) { a.erase(a.begin() + 1); }, "unvollständig"},
      {"flipped byte", [](auto& a) { flip(a[1]); }, "beschädigt: Bad CRC in part 2"},
      {"no yEnc end line", [](auto& a) { a[2].resize(a[2].find("=yend")); }, "end-of-encoded-data"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    // A failed pass keeps its articles, so they are cleared here, along with the recorded texts
    // and the row's IDs. Old log entries could otherwise satisfy the check for this pass, and old
    // IDs would shift the positions that cachePfad uses.
    for (const auto& e : fs::directory_iterator(ordner.cache)) fs::remove(e.path());
    ui->vergessen();
    item.SetArticles({});
    auto artikel = yEncArtikel("film.mkv", test::zufallsBytes(30000, 2), 10000);
    f.schaden(artikel);
    artikelAblegen(artikel);
    DecodierErgebnis e = DateiDecodieren(item, ordner);
    EXPECT_FALSE(e);
    EXPECT_NE(e.grund.find(f.grund), std::string::npos) << e.grund;
    EXPECT_TRUE(e.grund.starts_with("Decodieren fehlgeschlagen (YEnc). ")) << e.grund;
    EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
    EXPECT_TRUE(logEnthaelt(e.grund));
    EXPECT_EQ(cacheDateien(), artikel.size());
  }
}

TEST_F(DateiDecodierenTest, MissingCacheFileFailsEvenWhenTheRestDecodes) {
  // 1000 bytes with a part size of 1000 give one complete article, so the yEnc data alone has no
  // fault. The row fails only because its second ID has no cache file, and the message therefore
  // names no encoding.
  artikelAblegen(yEncArtikel("a.bin", test::zufallsBytes(1000, 3), 1000));
  item.AddArticle("fehlt@news.example");
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.grund, "Decodieren fehlgeschlagen. 1 von 2 Artikeln fehlen im Cache");
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  EXPECT_EQ(cacheDateien(), 1u);
}

TEST_F(DateiDecodierenTest, UUWithoutItsEndLineFails) {
  // '#' is 35, and 35 - 32 = 3 data bytes follow. "0V%T" gives the values 16, 54, 5 and 52, whose
  // 24 bits are the bytes 67, 97 and 116, that is "Cat".
  artikelAblegen({"begin 644 a.bin\r\n#0V%T\r\n"});
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.grund, "Decodieren fehlgeschlagen (UUCode). Datei a.bin ist unvollständig: die Zeile \"end\" fehlt");
  EXPECT_EQ(test::dateiInhalt(e.datei), "Cat");  // what arrived is kept for a repair
  EXPECT_EQ(cacheDateien(), 1u);
}

TEST_F(DateiDecodierenTest, WithoutFoldersNothingIsWrittenAnywhere) {
  artikelAblegen({"begin 644 a.bin\r\n#0V%T\r\nend\r\n"});
  // The first member is the download folder, left empty here. Joined with a file name it would
  // give a relative path, which is why the last check looks for a.bin in the working directory.
  DecodierErgebnis e = DateiDecodieren(item, DecodierOrdner{{}, ordner.cache});
  EXPECT_FALSE(e);
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  EXPECT_EQ(cacheDateien(), 1u);
  EXPECT_FALSE(fs::exists("a.bin"));
}

// Neither article holds a marker, so no decoder is chosen. The same text must arrive both as the
// reason in the result and as a status message.
TEST_F(DateiDecodierenTest, UnknownEncodingKeepsTheCache) {
  artikelAblegen({"Hallo\r\nnur Text\r\n", "noch mehr Text\r\n"});
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.kodierung, Kodierung::Unbekannt);
  EXPECT_EQ(e.grund, "Cryptalgorythmus konnte nicht ermittelt werden...");
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  EXPECT_TRUE(statusGemeldet("Cryptalgorythmus konnte nicht ermittelt werden..."));
  EXPECT_EQ(cacheDateien(), 2u);
}

TEST_F(DateiDecodierenTest, MultiPartUUWithNotesBetweenTheParts) {
  // "Cat" / "Dog" / "s!" in three articles, with a poster's text around them.
  artikelAblegen({"Hier kommt die Datei:\r\n\r\nbegin 644 tiere.txt\r\n#0V%T\r\n",
                  "_=_ \r\n_=_ Part 002 of 003\r\n_=_ \r\n#1&]G\r\n", "\"<R$`\r\n`\r\nend\r\n-- \r\nGruss\r\n"});
  // The third data line starts with '"', which is 34 - 32 = 2, so of its four symbols only the two
  // bytes "s!" count and the third is dropped. The lone backtick stands for a line of zero bytes.
  // The note lines before the second part and the signature behind "end" must add nothing.
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_EQ(e.kodierung, Kodierung::UU);
  EXPECT_EQ(test::dateiInhalt(ordner.download / "Zeile" / "tiere.txt"), "CatDogs!");
  EXPECT_EQ(cacheDateien(), 0u);  // neither the articles nor the collection file stay
}

// XX postings carry the same "begin 644" header as UU; their data lines tell
// them apart.
TEST_F(DateiDecodierenTest, XXPostingDecodesThroughTheRow) {
  const std::string daten = test::zufallsBytes(600, 6);
  const auto teile = zweiArtikel(TAlgorithm::xxencode, daten);
  // The note in front of the second part is no XX data line and has to be passed over, although it
  // sits in the middle of the encoded data.
  artikelAblegen({"Hier die Datei:\r\n\r\n" + teile[0], "_=_ Part 002 of 002\r\n" + teile[1]});
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_EQ(test::dateiInhalt(ordner.download / "Zeile" / "quelle.bin"), daten);
  EXPECT_EQ(cacheDateien(), 0u);
}

TEST_F(DateiDecodierenTest, NamesFromHeadersStayInTheTargetFolder) {
  // All three bodies are "Cat". yEnc adds 42 to each byte: 67, 97 and 116 become 109 ('m'), 0x8b
  // and 0x9e. In the names the slashes are removed and the dots stay, so "../../boese.sh" becomes
  // "....boese.sh".
  const std::pair<std::string, std::string> faelle[] = {
      {"begin 644 ../../boese.sh\r\n#0V%T\r\nend\r\n", "Zeile/....boese.sh"},
      {"=ybegin line=128 size=3 name=../../boese.sh\r\nm\x8b\x9e\r\n=yend size=3\r\n", "Zeile/....boese.sh"},
      {"Content-Type: application/octet-stream; name=\"../x\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQ2F0\r\n",
       "Zeile/..x"},
  };
  for (const auto& [artikel, erwartet] : faelle) {
    SCOPED_TRACE(erwartet);
    item.SetArticles({});
    // The first two cases end in the same file name. Without an empty target folder the second
    // would be given a new name, since existing files are not replaced.
    fs::remove_all(ordner.download / "Zeile");
    artikelAblegen({artikel});
    DecodierErgebnis e = DateiDecodieren(item, ordner);
    EXPECT_TRUE(e) << e.grund;
    EXPECT_EQ(downloads(), std::vector<std::string>{erwartet});
    EXPECT_EQ(test::dateiInhalt(ordner.download / erwartet), "Cat");
  }
  // From Download/Zeile, "../.." leads to the temp folder itself. Exactly two entries there,
  // Download and Cache, show that nothing was written beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(DateiDecodierenTest, Base64PartsOfAMimeMessage) {
  // Data lines that hold "name" and "Content" are data; headers, boundaries
  // and the text part around the file are not.
  const std::string daten1 = "nameContentnameXYZ01";
  const std::string daten2 = "filenameQ29udGVudA==";
  std::string erwartet;
  {
    // The expected bytes come from the project's own Base64 decoder, so the test is about which
    // lines are taken as data. Both pieces have 20 characters; the second ends in "==", so
    // together they give 15 + 13 = 28 bytes. ende() must follow the last hinzu() to finish the
    // stream.
    Base64Strom s;
    s.hinzu(daten1 + daten2, erwartet);
    s.ende(erwartet);
  }
  // Two traps surround the attachment: a file name quoted in the text of the first part, and a
  // last part whose body "QUFBQQ==" is valid Base64 for "AAAA". Taking up either would change the
  // target name or lengthen the file.
  artikelAblegen({"This is a multi-part message in MIME format.\r\n\r\n--==b1\r\n"
                  "Content-Type: text/plain\r\n\r\nSiehe Anhang, filename=\"falsch.txt\"\r\n\r\n--==b1\r\n"
                  "Content-Type: application/octet-stream;\r\n name=\"anhang.bin\"\r\n"
                  "Content-Transfer-Encoding: base64\r\n"
                  "Content-Disposition: attachment;\r\n\tfilename=\"anhang.bin\"\r\n\r\n" +
                      daten1 + "\r\n",
                  daten2 + "\r\n\r\n--==b1\r\nContent-Type: text/plain\r\n\r\nQUFBQQ==\r\n--==b1--\r\n"});
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_EQ(e.kodierung, Kodierung::Base64);
  EXPECT_EQ(test::dateiInhalt(ordner.download / "Zeile" / "anhang.bin"), erwartet);
  EXPECT_EQ(cacheDateien(), 0u);
}

TEST_F(DateiDecodierenTest, Base64WithoutNameOrDataFails) {
  // The first case has data but no name to write it under. The second has a name, but a boundary
  // follows where data should begin.
  const std::pair<std::string, std::string> faelle[] = {
      {"Content-Transfer-Encoding: base64\r\n\r\nQ2F0\r\n", "No Base64 file name found"},
      {"Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n\r\n--b--\r\n",
       "No Base64 data found after the file name a.bin"},
  };
  for (const auto& [artikel, grund] : faelle) {
    SCOPED_TRACE(grund);
    item.SetArticles({});
    artikelAblegen({artikel});
    DecodierErgebnis e = DateiDecodieren(item, ordner);
    EXPECT_FALSE(e);
    EXPECT_EQ(e.grund, "Decodieren fehlgeschlagen (Base64). Ausgabedatei konnte nicht erzeugt werden ! Fehlermeldung : " + grund);
    EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(cacheDateien(), 1u);  // the article stays; the collection file is gone
    fs::remove(cachePfad(0));
  }
}

TEST_F(DateiDecodierenTest, FirstEncodingFoundDecidesForTheRow) {
  // Three bytes with a part size of 3 make one yEnc article, so the row has two articles once the
  // UU one is added. With the first cache file gone, UU is reported, yet the row still fails
  // because one of its two articles is missing.
  std::vector<std::string> artikel = yEncArtikel("a.bin", "Cat", 3);
  artikel.push_back("begin 644 b.bin\r\n#0V%T\r\nend\r\n");
  artikelAblegen(artikel);
  fs::remove(cachePfad(0));
  // The first article is missing: the UU article is the first that exists.
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  EXPECT_EQ(e.kodierung, Kodierung::UU);
  EXPECT_FALSE(e);
}

// Rows that decode to one file name, through each decoder, one after the
// other into one folder: none replaces another, nor the file the user had
// there, nor a folder of that name. Each takes the next free name and the
// main log names it.
TEST_F(DateiDecodierenTest, RowsOfOneNameNeverReplaceAFileThere) {
  struct Fall {
    const char* weg;
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> artikel;
    bool direkt = false;  // decoded on arrival into the row's working file
  };
  // Both yEnc entries use the same data and name and differ only in the way the articles reach the
  // decoder: from cache files or handed over one by one. The UU and Base64 lambdas capture the
  // fixture, as they encode through files in its temp folder.
  const Fall faelle[] = {
      {"yEnc", "gleich.bin", [](const std::string& d) { return yEncArtikel("gleich.bin", d, 700); }},
      {"yEnc on arrival", "gleich.bin", [](const std::string& d) { return yEncArtikel("gleich.bin", d, 700); }, true},
      {"UU", "quelle.bin", [this](const std::string& d) { return zweiArtikel(TAlgorithm::uuencode, d); }},
      {"Base64", "quelle.bin",
       [this](const std::string& d) {
         test::dateiSchreiben(dir / "quelle.bin", d);
         TQuelmUUCode k;
         k.Algorithm = TAlgorithm::base64encode;
         k.InputFile = dir / "quelle.bin";
         k.OutputFile = dir / "quelle.txt";
         k.setActive(true);
         return std::vector<std::string>{test::dateiInhalt(dir / "quelle.txt")};
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.weg);
    fs::remove_all(ordner.download);
    const fs::path ziel = ordner.download / "Zeile";
    const fs::path name(f.name);
    // Creates the target folder along the way, so it has to stand before the user's file is
    // written. As " (2)" is taken by a folder, the first row must end up at " (3)".
    fs::create_directories(ziel / (name.stem().string() + " (2).bin"));  // a folder in the way of the first free name
    test::dateiSchreiben(ziel / f.name, "die Datei des Nutzers");
    // The first two cases expect identical log texts, so entries of the earlier one must not be
    // left to match.
    ui->vergessen();
    for (int zeile = 0; zeile < 6; ++zeile) {
      // Size and seed both depend on the row number, giving six different files of 2000 to 2005
      // bytes. If one row replaced another's file, the content check would show it.
      const std::string daten = test::zufallsBytes(2000 + static_cast<std::size_t>(zeile), static_cast<unsigned>(zeile));
      TTransferListeItem row;
      row.SetVerzeichnis("Zeile");
      row.SetGruppe("alt.binaries.test");
      const std::vector<std::string> artikel = f.artikel(daten);
      std::shared_ptr<Direktausgabe> direkt;
      for (std::size_t i = 0; i < artikel.size(); ++i) {
        const std::string id = "z" + std::to_string(zeile) + "t" + std::to_string(i) + "@test";
        row.AddArticle(id);
        if (!f.direkt) test::dateiSchreiben(ordner.cache / CacheDateiname(id), artikel[i]);
      }
      if (f.direkt) {
        // The output is created once the row lists all its article IDs, and each article is then
        // handed over under its ID. Nothing is written to the cache by the test itself in this
        // way.
        direkt = Direktausgabe::fuerZeile(ordner.cache, row);
        for (std::size_t i = 0; i < artikel.size(); ++i)
          ASSERT_EQ(direkt->aufnehmen(row.GetArticle(static_cast<int>(i)), test::alsBytes(artikel[i])),
                    Aufnahme::Genommen);
      }
      // For the ways that go through the cache `direkt` is a null pointer, and the decoder reads
      // the cache files instead.
      const DecodierErgebnis e = DateiDecodieren(row, ordner, nullptr, direkt);
      ASSERT_TRUE(e) << e.grund;
      EXPECT_EQ(row.Status(), kDownloadErfolgreich);
      // The number is the row index plus 3: row 0 gets "gleich (3).bin" and row 5 gets "gleich
      // (8).bin".
      const fs::path erwartet = ziel / (name.stem().string() + " (" + std::to_string(zeile + 3) + ").bin");
      EXPECT_EQ(e.datei, erwartet);
      EXPECT_TRUE(test::dateiInhalt(erwartet) == daten) << erwartet;
      EXPECT_TRUE(logEnthaelt("Die Datei " + std::string(f.name) + " ist im Verzeichnis " + ziel.string() +
                              " schon vorhanden und wird nicht ersetzt. Die neue Datei heißt " +
                              erwartet.filename().string()))
          << erwartet;
    }
    EXPECT_EQ(test::dateiInhalt(ziel / f.name), "die Datei des Nutzers");
    EXPECT_TRUE(fs::is_directory(ziel / (name.stem().string() + " (2).bin")));
    // Six decoded files, the user's file and the folder in the way make eight entries; a stray
    // partial file would be a ninth.
    EXPECT_EQ(std::distance(fs::directory_iterator(ziel), fs::directory_iterator()), 8);
    // Covers the articles, a collection file and also the working file of the direct way.
    EXPECT_TRUE(fs::is_empty(ordner.cache));
  }
}

// A drive that takes no more: the decode fails with the coder's message, the
// running job is stopped with the folder's no-space text, and the cached
// articles stay for the next run. The file system is a small tmpfs.
struct VollerOrdner {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool uu;  // UU articles, else yEnc
  SchreibOrdner voll;
  // The name of the encoding as it stands in brackets in the failure text.
  const char* coder;
  const char* meldung;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it the parameter would appear as raw bytes.
void PrintTo(const VollerOrdner& f, std::ostream* os) { *os << f.name; }

// Repeats the row test with one of the two folders placed on a file system too small for the job.
// The parameter says which folder it is and which texts have to appear.
class VolleFestplatteTest : public DateiDecodierenTest, public testing::WithParamInterface<VollerOrdner> {
 protected:
  void SetUp() override {
    std::string grund;
    // GTEST_SKIP returns from SetUp, so the base fixture is then not set up and the test body does
    // not run.
    if (!test::KleinesDateisystem::moeglich(&grund)) GTEST_SKIP() << grund;
    DateiDecodierenTest::SetUp();
  }
  // Lets go of the small file system while the temp folder it sits in still exists. After a
  // skipped SetUp the pointer is null and this does nothing.
  void TearDown() override { platte.reset(); }

  // The articles of a 100 kB file, UU in two parts or yEnc in three.
  std::vector<std::string> artikel() const {
    const std::string daten = test::zufallsBytes(100000, 8);
    return GetParam().uu ? zweiArtikel(TAlgorithm::uuencode, daten) : yEncArtikel("voll.bin", daten, 40000);
  }

  std::unique_ptr<test::KleinesDateisystem> platte;
  Laufzustand lauf;  // the run that the decode stops
};

TEST_P(VolleFestplatteTest, StopsTheJobAndKeepsTheCache) {
  const auto teile = artikel();
  // UU turns 3 bytes into 4 characters, so 100000 bytes give more than 133000. The articles fit
  // into the 163840 bytes of the cache, but a collection file of nearly the same size does not fit
  // beside them.
  if (GetParam().voll == SchreibOrdner::Cache) {
    // Room for the articles, none for the collection file built from them.
    platte = std::make_unique<test::KleinesDateisystem>(ordner.cache, 160 << 10);
  } else {
    // 16384 bytes are far less than the 100000 of the decoded file, so writing breaks off partway.
    platte = std::make_unique<test::KleinesDateisystem>(ordner.download, 16 << 10);
  }
  // The small file system has to be in place by now: mounted over the cache later, it would hide
  // the articles.
  artikelAblegen(teile);

  DecodierErgebnis e = DateiDecodieren(item, ordner, &lauf);
  EXPECT_FALSE(e);
  EXPECT_TRUE(e.grund.starts_with(std::string("Decodieren fehlgeschlagen (") + GetParam().coder +
                                  "). Ausgabedatei konnte nicht erzeugt werden ! Fehlermeldung : "))
      << e.grund;
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  EXPECT_EQ(lauf.DownloadStatus.load(), kDownloadStopp);
  EXPECT_TRUE(lauf.SchreibenFehlgeschlagen.load());
  EXPECT_TRUE(statusGemeldet(GetParam().meldung));
  // The count equals the articles alone, so a half-written collection file must have been removed
  // again.
  EXPECT_EQ(cacheDateien(), teile.size());
  EXPECT_TRUE(downloads().empty());  // no partial file
}

// UU appears with both folders because it can run out of space at two points: while collecting the
// articles in the cache, or while writing the decoded file. The status text has to name the folder
// that was full.
INSTANTIATE_TEST_SUITE_P(
    Ordner, VolleFestplatteTest,
    testing::Values(VollerOrdner{"YEncIntoTheDownloadFolder", false, SchreibOrdner::Download, "YEnc",
                                 "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"},
                    VollerOrdner{"UUIntoTheDownloadFolder", true, SchreibOrdner::Download, "UUCode",
                                 "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"},
                    VollerOrdner{"UUCollectionInTheCache", true, SchreibOrdner::Cache, "UUCode",
                                 "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !"}),
    [](const testing::TestParamInfo<VollerOrdner>& i) { return std::string(i.param.name); });

// Outside reference: files encoded by uuenview decode to their source bytes.
TEST_F(DateiDecodierenTest, DecodesWhatUuenviewEncodes) {
  if (!uuenviewVorhanden()) GTEST_SKIP() << "uuenview (package uudeview) is not installed";
  const fs::path quelle = dir / "quelle";
  fs::create_directories(quelle);
  const std::string daten = test::zufallsBytes(61000, 4);
  test::dateiSchreiben(quelle / "Mein Archiv.rar", daten);
  test::dateiSchreiben(quelle / "nachricht.txt", "Subject: Test\n\nAnbei die Datei.\n");

  struct Fall {
    const char* was;
    std::vector<std::string> args;
    bool mitNachricht;
    Kodierung kodierung;
  };
  const Fall faelle[] = {
      {"yEnc in parts", {"-y", "-200", "-o", "Mein Archiv.rar"}, false, Kodierung::YEnc},
      {"UU in parts", {"-u", "-200", "-o", "Mein Archiv.rar"}, false, Kodierung::UU},
      // XX shares the UU header: the row counts as UU, its lines pick the alphabet.
      {"XX in parts", {"-x", "-200", "-o", "Mein Archiv.rar"}, false, Kodierung::UU},
      {"Base64 MIME attachment", {"-a", "-b", "Mein Archiv.rar"}, true, Kodierung::Base64},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    // Removes the part files of the case before, which would otherwise be gathered again as
    // articles of this one. The source file and the message text stay.
    for (const auto& e : fs::directory_iterator(quelle))
      if (e.path().filename() != "Mein Archiv.rar" && e.path().filename() != "nachricht.txt") fs::remove(e.path());
    // "Mein Archiv.rar" from the case before must go, or this one would be saved under a different
    // name.
    fs::remove_all(ordner.download);
    fs::create_directories(ordner.download);
    item.SetArticles({});

    // For the mail case the printed text is the article. For the others only success matters here,
    // and the parts are read from the files that uuenview wrote into `quelle`.
    std::optional<std::string> ausgabe = uuenview(quelle, f.args, f.mitNachricht ? "nachricht.txt" : nullptr);
    ASSERT_TRUE(ausgabe);
    std::vector<std::string> artikel;
    if (f.mitNachricht) {
      artikel.push_back(*ausgabe);  // one message: one article
    } else {
      std::vector<fs::path> teile;
      for (const auto& e : fs::directory_iterator(quelle))
        if (e.path().extension() != ".rar" && e.path().filename() != "nachricht.txt") teile.push_back(e.path());
      // artikelAblegen stores the articles in the order given, so the names are sorted to bring
      // the parts into sequence.
      std::sort(teile.begin(), teile.end());
      ASSERT_GE(teile.size(), 2u);
      for (const auto& t : teile) artikel.push_back(test::dateiInhalt(t));
    }
    artikelAblegen(artikel);
    DecodierErgebnis e = DateiDecodieren(item, ordner);
    ASSERT_TRUE(e) << e.grund;
    EXPECT_EQ(e.kodierung, f.kodierung);
    EXPECT_EQ(test::dateiInhalt(ordner.download / "Zeile" / "Mein Archiv.rar"), daten);
    EXPECT_EQ(cacheDateien(), 0u);
  }
}

// Old encoders write a blank for a zero symbol, and servers strip trailing
// blanks: uuenview's parts made so still decode to their source bytes, and a
// damaged data line fails the row and keeps its cache.
TEST_F(DateiDecodierenTest, UUWithStrippedBlanksDecodesAndADamagedLineFails) {
  if (!uuenviewVorhanden()) GTEST_SKIP() << "uuenview (package uudeview) is not installed";
  const fs::path quelle = dir / "quelle";
  fs::create_directories(quelle);
  std::string daten = test::zufallsBytes(30000, 9);
  // A full UU line holds 45 bytes. The zeros cover bytes 1000 to 1499, and the lines starting at
  // 1035 up to 1440 lie wholly inside, which makes ten lines of nothing but zero symbols.
  daten.replace(1000, 500, 500, '\0');  // whole lines of zeros too
  daten.replace(daten.size() - 7, 7, 7, '\0');
  test::dateiSchreiben(quelle / "a.bin", daten);
  ASSERT_TRUE(uuenview(quelle, {"-u", "-200", "-o", "a.bin"}));
  std::vector<fs::path> teile;
  for (const auto& e : fs::directory_iterator(quelle))
    if (e.path().filename() != "a.bin") teile.push_back(e.path());
  std::sort(teile.begin(), teile.end());
  ASSERT_GE(teile.size(), 2u);
  std::vector<std::string> artikel;
  std::size_t gekuerzt = 0;
  for (const auto& t : teile) {
    std::istringstream ein(test::dateiInhalt(t));
    std::string text;
    for (std::string zeile; std::getline(ein, zeile);) {
      if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
      // 'M' is 77 - 32 = 45 and marks a full data line; the lone backtick is the line of zero
      // bytes. Header, "end" and a shorter last data line are passed on unchanged.
      if (zeile.starts_with('M') || zeile == "`") {
        // Blank and backtick both stand for zero. A line of 45 zero bytes turns from 'M' and 60
        // backticks into a bare "M", and the decoder has to supply the missing symbols from the
        // length mark.
        std::replace(zeile.begin(), zeile.end(), '`', ' ');
        const std::size_t laenge = zeile.size();
        while (!zeile.empty() && zeile.back() == ' ') zeile.pop_back();
        gekuerzt += zeile.size() < laenge;
      }
      text += zeile + "\r\n";
    }
    artikel.push_back(text);
  }
  // Makes sure that the input really contains shortened lines, at least the ten full lines of
  // zeros; without them the decode below would prove nothing about stripped blanks.
  ASSERT_GE(gekuerzt, 10u);
  artikelAblegen(artikel);
  DecodierErgebnis e = DateiDecodieren(item, ordner);
  ASSERT_TRUE(e) << e.grund;
  EXPECT_TRUE(test::dateiInhalt(ordner.download / "Zeile" / "a.bin") == daten);

  // One small letter in a full data line.
  fs::remove_all(ordner.download);
  fs::create_directories(ordner.download);
  // The successful decode emptied the cache, so the row is built anew from the same texts with one
  // of them damaged.
  item.SetArticles({});
  std::string& mitte = artikel[1];
  // The match begins at the line break, and adding 2 moves to the 'M' itself. A full line has 61
  // characters, so position 30 falls among its data symbols. 'x' is 120 and lies above 96, the
  // highest UU symbol.
  const std::size_t zeile = mitte.find("\r\nM", mitte.size() / 2) + 2;
  mitte[zeile + 30] = 'x';
  artikelAblegen(artikel);
  e = DateiDecodieren(item, ordner);
  EXPECT_FALSE(e);
  EXPECT_TRUE(e.grund.starts_with("Decodieren fehlgeschlagen (UUCode). Ausgabedatei konnte nicht erzeugt werden ! "
                                  "Fehlermeldung : Damaged UU data in line "))
      << e.grund;
  EXPECT_EQ(item.Status(), kDecodierenFehlgeschlagen);
  // A damaged line leaves no file at all, unlike a missing "end" line, where the decoded part is
  // kept.
  EXPECT_TRUE(downloads().empty());
  EXPECT_EQ(cacheDateien(), artikel.size());
}

// uuenview is the reference for XX too.
TEST(Uuenview, XXThroughTheCoder) {
  if (!uuenviewVorhanden()) GTEST_SKIP() << "uuenview (package uudeview) is not installed";
  test::TempDir dir;
  const std::string daten = test::zufallsBytes(10000, 5);
  test::dateiSchreiben(dir / "x.bin", daten);
  std::optional<std::string> text = uuenview(dir.path(), {"-x", "x.bin"});
  ASSERT_TRUE(text);
  test::dateiSchreiben(dir / "x.xxe", *text);
  // The decoded file gets the name x.bin from the header, so it needs a folder of its own; the
  // source of that name lies in the temp folder.
  fs::create_directory(dir / "aus");
  TQuelmUUCode k;
  // Here the alphabet is set by hand and the coder is called directly, with no row or cache
  // involved. Only a folder is given as output, and the file name comes from the encoded text.
  k.Algorithm = TAlgorithm::xxdecode;
  k.InputFile = dir / "x.xxe";
  k.OutputDir = dir / "aus";
  k.UUCode();
  EXPECT_TRUE(k.EndeGefunden());
  EXPECT_EQ(test::dateiInhalt(dir / "aus" / "x.bin"), daten);
}

}  // namespace
}  // namespace zelvarin::core
