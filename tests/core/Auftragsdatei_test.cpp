/*
 * Checks how a transfer list is turned into job file bytes and back, for the current format and
 * two older generations. Input is either a list of rows from zeile or a byte stream put together
 * with Strom; it goes through the reader or writer, and the tests compare rows, statuses, raw
 * bytes and the messages caught by the UI recorder. Loading adds to the list it is given and skips
 * names already in it, so a test that loads twice into the same list clears it first. Settings are
 * shared by the whole program, so the fixture resets them after each test.
 */
#include "core/queue/Auftragsdatei.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/base/Einstellungen.h"
#include "core/queue/NzbImport.h"
#include "core/queue/ZeilenTexte.h"
#include "core/run/Ereignisse.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives two lowercase hex digits per byte with spaces between, so a failed comparison shows which
// byte differs. The loop variable must be unsigned: where char is signed, a byte such as 0xC3
// would be negative and c >> 4 would index before the digit table. Here 0xC3 gives "c3".
std::string hex(std::string_view s) {
  static const char* ziffern = "0123456789abcdef";
  std::string r;
  for (const unsigned char c : s) {
    if (!r.empty()) r += ' ';
    r += ziffern[c >> 4];
    r += ziffern[c & 15];
  }
  return r;
}

// Reads in binary mode so that no line ending is translated and the bytes can be compared one for
// one. A file that cannot be opened gives an empty string and no error, so callers that need the
// file must check for that, as gleichGolden does.
std::string lesen(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and can
// be read back at once. Existing content is replaced.
void schreiben(const fs::path& p, std::string_view inhalt) {
  std::ofstream(p, std::ios::binary) << inhalt;
}

// The fixed group, folder, size and date reappear as literal strings in GoldenBytesOfAFile, so a
// change here must be made there too. The size text "1.234" is the number 1234 with a thousands
// separator.
TransferItemPtr zeile(std::string_view name, std::vector<std::string> ids = {},
                      ItemStatus status = kWarteAufDownload) {
  auto row = std::make_shared<TTransferListeItem>();
  row->SetStatus(status);
  row->SetName(name);
  row->SetGruppe("alt.binaries.test");
  row->SetVerzeichnis("ordner");
  // Must come before SetArticles, which moves ids away; afterwards the size could no longer be
  // relied on.
  row->SetTeile(static_cast<std::int64_t>(ids.size()));
  row->SetGroesse(GroesseAusText("1.234"));
  row->SetDatum("14.11.2023");
  row->SetArticles(std::move(ids));
  return row;
}

std::vector<std::string> namen(const TTransferListe& liste) {
  std::vector<std::string> n;
  for (const auto& row : liste.Items()) n.push_back(row->Name());
  return n;
}

// Builds job files and companions of any generation by hand.
struct Strom {
  // Every stream starts with the signature, so a test for a wrong signature has to spell out its
  // bytes without this helper.
  std::string bytes = "TPF0";
  // Writes tag 7, a one-byte length and the characters, so the identifier can have at most 255
  // bytes. The returned reference may point into a temporary Strom{}; a chain that starts that way
  // has to copy bytes within the same statement, as the tests do.
  Strom& kennung(std::string_view k) {
    bytes += '\x07';
    bytes += static_cast<char>(k.size());
    bytes += k;
    return *this;
  }
  // Appends bytes with no tag or length. A zero byte has to be passed as "\0"s, because a plain
  // "\0" literal converts to an empty view and nothing would be appended.
  Strom& roh(std::string_view b) {
    bytes += b;
    return *this;
  }
  // Uses the program's own string encoder, so these streams are only as right as that encoder.
  // GoldenBytesOfEachStringTag pins its output against bytes written by hand.
  Strom& text(std::string_view t) {
    AuftragTextAnhaengen(bytes, t);
    return *this;
  }
  Strom& texte(std::initializer_list<std::string_view> t) {
    for (const auto s : t) text(s);
    return *this;
  }
};

class Auftragsdatei : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so a setting changed halfway through a test
  // does not reach the next one in the same process.
  void TearDown() override {
    aendereEinstellungen([](Einstellungen& e) {
      e.ParDownloadPause = false;
      e.Automatic = "20000";
      e.ZVRPfad.clear();
    });
  }
  // Loads into the fixture's list under the name auftrag.zvr, which then appears in messages. The
  // companion is handed over as a callback; without the second argument it returns nullopt, which
  // stands for a missing companion file.
  AuftragLadeErgebnis laden(std::string_view bytes,
                            std::optional<std::string> begleiter = std::nullopt) {
    return AuftragsdateiLesen(liste, bytes, "auftrag.zvr", [&] { return begleiter; });
  }
  test::ScopedUiRecorder ui;
  test::TempDir dir;
  TTransferListe liste;
};

TEST_F(Auftragsdatei, GoldenBytesOfEachStringTag) {
  struct Fall {
    std::string text;
    std::string bytes;
  };
  // Each case fixes which tag the encoder picks. ASCII up to 255 bytes takes tag 06 with a
  // one-byte length, longer ASCII takes 0C with a four-byte length, low byte first: 2C 01 00 00 is
  // 300. Other text takes UTF-8 (14, length in bytes) only if that is shorter than UTF-16 (12,
  // length in 16-bit units). "Grüße" needs 7 bytes against 10, so it is UTF-8; the lone emoji
  // needs 4 either way, so it is UTF-16 with a count of 2. Some literals are split because a hex
  // escape would swallow a following hex digit such as a or e.
  const std::vector<Fall> faelle = {
      {"", "\x12\0\0\0\0"s},
      {"abc", "\x06\x03" "abc"s},
      {std::string(255, 'a'), "\x06\xFF"s + std::string(255, 'a')},
      {std::string(300, 'a'), "\x0C\x2C\x01\0\0"s + std::string(300, 'a')},
      {"Grüße", "\x14\x07\0\0\0Gr\xC3\xBC\xC3\x9F" "e"s},
      // One umlaut alone is no shorter in UTF-8 than in UTF-16.
      {"\xC3\xBC", "\x12\x01\0\0\0\xFC\0"s},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\x12\x02\0\0\0\xE5\x65\x2C\x67"s},
      {"\xF0\x9F\x98\x80", "\x12\x02\0\0\0\x3D\xD8\x00\xDE"s},
      {"a\xF0\x9F\x98\x80" "bc", "\x14\x07\0\0\0a\xF0\x9F\x98\x80" "bc"s},
  };
  for (const auto& f : faelle) {
    std::string out;
    AuftragTextAnhaengen(out, f.text);
    EXPECT_EQ(hex(out), hex(f.bytes)) << f.text;
    // And each reads back as the same text.
    TTransferListe l;
    // The smallest complete file around the text: list start, status, name, seven empty fields, an
    // article count of zero and the list end. The text stands in the name field so it can be read
    // back through Name().
    const std::string datei = Strom{}.kennung(kAuftragKennung).roh("\x01").text("Warte auf Download")
                                  .text(f.text).texte({"", "", "", "", "", "", ""}).text("00000")
                                  .roh("\0"s).bytes;
    ASSERT_TRUE(AuftragsdateiLesen(l, datei, "x", nullptr).ok()) << f.text;
    EXPECT_EQ(l[0]->Name(), f.text);
  }
}

TEST_F(Auftragsdatei, GoldenBytesOfAFile) {
  // A row whose download is just beginning is written as "Warte auf Download", because a download
  // in progress does not survive a save. The finished row keeps its status.
  liste.Add(zeile("a", {"m1@x", "m2@x"}, kBeginneMitDownload));
  liste.Add(zeile("b", {}, kDownloadErfolgreich));
  std::string erwartet = "TPF0\x07\x0BZelvarin950\x01"s;
  const auto s = [&](std::string_view t) { AuftragTextAnhaengen(erwartet, t); };
  // Nine fields come first, then the articles. The first article string is the five-digit count
  // joined directly to the first ID, so "00002m1@x" means two IDs, the first being m1@x. A row
  // without articles still writes "00000".
  for (const auto t : {"Warte auf Download", "a", "alt.binaries.test", "", "", "ordner", "2", "1.234",
                       "14.11.2023", "00002m1@x", "m2@x"})
    s(t);
  for (const auto t : {"Download erfolgreich", "b", "alt.binaries.test", "", "", "ordner", "0", "1.234",
                       "14.11.2023", "00000"})
    s(t);
  erwartet += '\0';
  EXPECT_EQ(hex(AuftragsdateiBytes(liste)), hex(erwartet));
  // Checks the start against plain hex, independent of the string encoder that built the rest of
  // the expected bytes. The signature, identifier and list start take 18 bytes; then come tag 06,
  // length 0x12 for the 18 letters of "Warte auf Download", and its first four letters.
  EXPECT_EQ(hex(erwartet.substr(0, 24)),
            "54 50 46 30 07 0b 5a 65 6c 76 61 72 69 6e 39 35 30 01 06 12 57 61 72 74");
}

TEST_F(Auftragsdatei, SaveAndLoadRoundTrip) {
  std::vector<std::string> ids;
  for (int i = 0; i < 57; ++i) ids.push_back("id" + std::to_string(i) + "@x");
  liste.Add(zeile("läuft", ids, kBeginneMitDownload));
  liste.Add(zeile("ohne Artikel", {}, kWarteAufDownload));
  liste.Add(zeile("fertig", {"f@x"}, kDownloadErfolgreich));
  liste.Add(zeile("aus", {"d@x"}, kDownloadDeaktiviert));
  liste[0]->SetGruppe2("g2");
  liste[0]->SetGruppe3("g\xE2\x82\xAC");
  const fs::path datei = dir / "auftrag.zvr";
  TransferlisteSpeichern(liste, datei);
  const std::string bytes = lesen(datei);
  // Five digits plus the five characters of id0@x make a string of 10 bytes, hence the length 0A.
  EXPECT_NE(bytes.find("\x06\x0A" "00057id0@x"), std::string::npos);

  TTransferListe neu;
  const auto r = TransferlisteLaden(neu, datei);
  ASSERT_TRUE(r.ok()) << r.fehler;
  EXPECT_EQ(r.neueZeilen, 4);
  EXPECT_EQ(namen(neu), namen(liste));
  // The row was saved while beginning its download and comes back waiting, so the next run picks
  // it up again.
  EXPECT_EQ(neu[0]->Status(), kWarteAufDownload);
  EXPECT_EQ(neu[0]->Articles(), ids);
  EXPECT_EQ(neu[0]->Gruppe2(), "g2");
  EXPECT_EQ(neu[0]->Gruppe3(), "g\xE2\x82\xAC");
  EXPECT_EQ(neu[1]->GetArticleCount(), 0);
  EXPECT_EQ(neu[2]->Status(), kDownloadErfolgreich);
  EXPECT_EQ(neu[2]->Articles(), std::vector<std::string>{"f@x"});
  EXPECT_EQ(neu[3]->Status(), kDownloadDeaktiviert);

  // Loading again adds nothing; a list holding one of the names gets the others.
  EXPECT_EQ(TransferlisteLaden(neu, datei).neueZeilen, 0);
  TTransferListe teil;
  // The file holds "fertig" in lower case. Names are compared without regard to case, so that row
  // counts as present and only the other three are added.
  teil.Add(zeile("FERTIG"));
  EXPECT_EQ(TransferlisteLaden(teil, datei).neueZeilen, 3);
  EXPECT_EQ(teil.Count(), 4);
}

TEST_F(Auftragsdatei, RowAboveTheFiveDigitCountKeepsWhatFits) {
  std::vector<std::string> ids;
  // The loop includes the limit itself, so the row gets 100000 IDs, one more than five digits can
  // count.
  for (int i = 0; i <= kMaxAuftragArtikel; ++i) ids.push_back(std::to_string(i) + "@x");
  liste.Add(zeile("riesig", ids));
  liste.Add(zeile("danach", {"n@x"}));
  TTransferListe neu;
  ASSERT_TRUE(AuftragsdateiLesen(neu, AuftragsdateiBytes(liste), "x", nullptr).ok());
  ASSERT_EQ(neu.Count(), 2);
  // The last ID is dropped and the count written is 99999. Count and IDs must agree, or the reader
  // would take the surplus ID for the start of the next row; the intact row after it shows that
  // they do.
  EXPECT_EQ(neu[0]->GetArticleCount(), kMaxAuftragArtikel);
  EXPECT_EQ(neu[0]->GetArticle(kMaxAuftragArtikel - 1), "99998@x");
  EXPECT_EQ(neu[1]->Articles(), std::vector<std::string>{"n@x"});
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "riesig hat mehr als 99999 Artikel",
                                std::chrono::milliseconds(0)));
}

TEST_F(Auftragsdatei, RowsWithoutArticlesFromEarlierVersions) {
  // Earlier versions wrote nothing at all for a row without articles.
  const auto satz = [](Strom& s, std::string_view name) {
    s.texte({"Warte auf Download", name, "g", "", "", "o", "0", "0", "01.01.2020"});
  };
  Strom s;
  s.kennung(kAuftragKennung).roh("\x01");
  satz(s, "leer1");
  satz(s, "voll");
  // Only this row has a count. After "leer1" the reader meets the status of the next row where a
  // count could stand, and after "leer2" it meets the list end. It has to accept both as a row
  // with no articles.
  s.texte({"00002a@x", "b@x"});
  satz(s, "leer2");
  s.roh("\0"s);
  const auto r = laden(s.bytes);
  ASSERT_TRUE(r.ok()) << r.fehler;
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"leer1", "voll", "leer2"}));
  EXPECT_EQ(liste[1]->Articles(), (std::vector<std::string>{"a@x", "b@x"}));
}

TEST_F(Auftragsdatei, OlderGenerations) {
  // 932: seven strings, then the articles.
  const std::string g932 = Strom{}
                               .kennung(kAuftragKennung932)
                               .roh("\x01")
                               .texte({"Download erfolgreich", "alt", "g1", "o", "2", "10", "01.01.2010",
                                       "00002x1@y", "x2@y"})
                               .roh("\0"s)
                               .bytes;
  // The older layout has a single group, so the fields after it move up by two. Reading it with
  // the current layout would put the folder into Gruppe2; the checks below make sure each field
  // lands where it belongs.
  auto r = laden(g932);
  ASSERT_TRUE(r.ok()) << r.fehler;
  ASSERT_EQ(liste.Count(), 1);
  EXPECT_EQ(liste[0]->Status(), kDownloadErfolgreich);
  EXPECT_EQ(liste[0]->Gruppe(), "g1");
  EXPECT_EQ(liste[0]->Gruppe2(), "");
  EXPECT_EQ(liste[0]->Verzeichnis(), "o");
  EXPECT_EQ(liste[0]->Datum(), "01.01.2010");
  EXPECT_EQ(liste[0]->Articles(), (std::vector<std::string>{"x1@y", "x2@y"}));

  // 822: seven strings per row, the articles in the companion.
  liste.Clear();
  // The four rows cover a part count below, above and equal to zero against the companion, and a
  // name that occurs twice.
  const std::string g822 = Strom{}
                               .kennung(kAuftragKennung822)
                               .roh("\x01")
                               .texte({"Warte auf Download", "r1", "g", "o", "2", "0", "d"})
                               .texte({"Warte auf Download", "r2", "g", "o", "5", "0", "d"})
                               .texte({"Warte auf Download", "r1", "anders", "o", "1", "0", "d"})
                               .texte({"Warte auf Download", "r3", "g", "o", "0", "0", "d"})
                               .roh("\0"s)
                               .bytes;
  // A companion record joins the five-digit count to the row name, not to the first ID, and the
  // IDs follow as strings of their own. "00003r1" means three IDs for r1.
  const std::string zvx = Strom{}
                              .kennung(kAuftragKennung822)
                              .roh("\x01")
                              .texte({"00003r1", "a@x", "b@x", "c@x"})
                              .texte({"00002r2", "d@x", "e@x"})
                              .texte({"00001r1", "z@x"})
                              .texte({"00001r3", "q@x"})
                              .roh("\0"s)
                              .bytes;
  r = laden(g822, zvx);
  ASSERT_TRUE(r.ok()) << r.fehler;
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(liste[0]->Gruppe(), "g");  // the second r1 record is skipped
  EXPECT_EQ(liste[0]->Articles(), (std::vector<std::string>{"a@x", "b@x"}));  // first Teile IDs
  EXPECT_EQ(liste[1]->Articles(), (std::vector<std::string>{"d@x", "e@x"}));  // fewer than Teile
  EXPECT_EQ(liste[2]->GetArticleCount(), 0);                                 // Teile 0

  // Without its companion nothing of it is taken; a companion of another
  // generation gets the information box.
  liste.Clear();
  r = laden(g822);
  EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::Beschaedigt);
  EXPECT_EQ(liste.Count(), 0);
  r = laden(g822, Strom{}.kennung(kAuftragKennung).roh("\x01\0"s).bytes);
  EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::VeraltetesFormat);
  EXPECT_EQ(liste.Count(), 0);

  // From disk, the companion is found beside the job file.
  schreiben(dir / "alt.zvr", g822);
  schreiben(dir / "alt.zvx", zvx);
  EXPECT_EQ(AuftragBegleitdatei(dir / "alt.zvr"), dir / "alt.zvx");
  EXPECT_EQ(TransferlisteLaden(liste, dir / "alt.zvr").neueZeilen, 3);
}

TEST_F(Auftragsdatei, UnknownIdentifierShowsTheBox) {
  // The second case has the current identifier text but tag 06 in front of it instead of 07. The
  // reader goes by the tag as well, so this also counts as an outdated format and not as a damaged
  // file.
  for (const std::string& bytes :
       {Strom{}.kennung("Zelvarin700").roh("\x01\0"s).bytes,
        "TPF0\x06\x0BZelvarin950\x01\0"s}) {
    // The recorder keeps what earlier rounds of the loop showed, so it is emptied to make the
    // count of one dialog hold for this case alone.
    ui->vergessen();
    const auto r = laden(bytes);
    EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::VeraltetesFormat);
    const auto d = ui->dialoge();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text,
              "auftrag.zvr ist ein veraltetes Format der Zelvarins ZVR Datei und kann deshalb "
              "nicht mehr geladen werden.");
    EXPECT_EQ(liste.Count(), 0);
  }
}

TEST_F(Auftragsdatei, TruncatedFileKeepsTheRowsBefore) {
  liste.Add(zeile("eins", {"a@x", "b@x"}));
  liste.Add(zeile("zwei", {"c@x"}));
  liste.Add(zeile("drei", {"d@x", "e@x", "f@x"}));
  const std::string voll = AuftragsdateiBytes(liste);
  int vorher = 0;
  // Tries each shorter length of the file, from empty up to one byte short of complete. None may
  // load as ok, not even when only the final list end is missing.
  for (std::size_t n = 0; n < voll.size(); ++n) {
    TTransferListe l;
    const auto r = AuftragsdateiLesen(l, std::string_view(voll).substr(0, n), "x", nullptr);
    ASSERT_FALSE(r.ok()) << n;
    // The reported number of new rows has to match the list even after an error, since the message
    // to the user is built on it.
    ASSERT_EQ(r.neueZeilen, l.Count());
    ASSERT_GE(l.Count(), vorher) << n;  // never fewer rows for more bytes
    vorher = l.Count();
    for (int i = 0; i < l.Count(); ++i)
      ASSERT_EQ(l[i]->Articles(), liste[i]->Articles()) << n;  // no half row
  }
  EXPECT_EQ(vorher, 3);  // the last row is complete before the list end

  ui->vergessen();
  TTransferListe l;
  // Cuts the file after "dr", inside the name of the third row, so exactly two rows are complete.
  const std::size_t mitten = voll.find("drei") + 2;
  const auto r = AuftragsdateiLesen(l, std::string_view(voll).substr(0, mitten), "a.zvr", nullptr);
  EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::Beschaedigt);
  EXPECT_EQ(namen(l), (std::vector<std::string>{"eins", "zwei"}));
  const auto status = ui->statusTexte();
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0], "Beim Laden der Datei a.zvr ist ein Fehler aufgetreten.");
  EXPECT_NE(status[1].find("beschädigt"), std::string::npos);
  EXPECT_NE(status[1].find("2 Einträge davor wurden übernommen"), std::string::npos);
}

TEST_F(Auftragsdatei, DamagedValuesAreRefused) {
  // Builds a good row "vorher" and then a row "kaputt" whose article part is given by the caller.
  // tag is put in raw just before the article strings, so a case can place a bad string header
  // where the count is expected.
  const auto mit = [](std::initializer_list<std::string_view> artikel, std::string_view tag = "") {
    Strom s;
    s.kennung(kAuftragKennung).roh("\x01");
    s.texte({"Warte auf Download", "vorher", "g", "", "", "o", "1", "0", "d", "00001v@x"});
    s.texte({"Warte auf Download", "kaputt", "g", "", "", "o", "1", "0", "d"});
    s.roh(tag);
    s.texte(artikel);
    s.roh("\0"s);
    return s.bytes;
  };
  struct Fall {
    const char* name;
    std::string bytes;
  };
  // "0x002a@x" has to fail although 0x002 could be read as a hexadecimal number: the first five
  // characters must be decimal digits. "00009a@x" promises nine IDs where the list ends after one.
  // The length cases claim about 2 GB and 4 billion UTF-16 units, so a length has to be checked
  // against the remaining bytes before anything is reserved, and without overflow when units are
  // doubled into bytes.
  for (const Fall& f : std::vector<Fall>{
           {"count not a number", mit({"0x002a@x", "b@x"})},
           {"count too short", mit({"12"})},
           {"count beyond the data", mit({"00009a@x"})},
           {"unknown tag", mit({}, "\x09\x01")},
           {"length beyond the data", mit({}, "\x14\xFF\xFF\xFF\x7F")},
           {"UTF-16 length beyond the data", mit({}, "\x12\xFF\xFF\xFF\xFF")},
           {"wrong signature", "TPF1\x07\x0BZelvarin950\x01\0"s},
           {"no list start", Strom{}.kennung(kAuftragKennung).roh("\x02\0"s).bytes},
       }) {
    TTransferListe l;
    const auto r = AuftragsdateiLesen(l, f.bytes, "x", nullptr);
    EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::Beschaedigt) << f.name;
    // The broken row must not be taken in part. The row before it is left unchecked here because
    // two of the cases fail before any row is read.
    EXPECT_FALSE(l.TransferlisteEintragvorhanden("kaputt")) << f.name;
  }
}

TEST_F(Auftragsdatei, MalformedMessageIdsAreRefused) {
  const std::string bytes = Strom{}
                                .kennung(kAuftragKennung)
                                .roh("\x01")
                                .texte({"Warte auf Download", "r", "g", "", "", "o", "4", "0", "d",
                                        "00004<a@x>", "b@x", "c\r\nQUIT@x", "d e@x"})
                                .roh("\0"s)
                                .bytes;
  const auto r = laden(bytes);
  ASSERT_TRUE(r.ok());
  // A bad ID costs only itself: the file still loads and the row keeps b@x. Refused are the ID in
  // angle brackets, the one with a space and the one with CR LF, which would end a command line
  // early when sent to the server.
  EXPECT_EQ(r.verworfeneIds, 3);
  EXPECT_EQ(liste[0]->Articles(), std::vector<std::string>{"b@x"});
  // The two control characters are shown as question marks, so one ID cannot break the log into
  // several lines.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "Ungültige Message-ID \"c??QUIT@x\" in r verworfen",
                                std::chrono::milliseconds(0)));
}

TEST_F(Auftragsdatei, MessageIdsLongerThanACommandMayCarryAreRefused) {
  // The limit is tested on both sides: 246 + 2 = 248 characters pass and 249 do not. In the angle
  // brackets that NNTP puts around a message ID, 248 become 250.
  const std::string passt = std::string(246, 'a') + "@x";
  const std::string zuLang = std::string(247, 'b') + "@x";
  const std::string bytes = Strom{}
                                .kennung(kAuftragKennung)
                                .roh("\x01")
                                .texte({"Warte auf Download", "r", "g", "", "", "o", "2", "0", "d", "00002" + passt, zuLang})
                                .roh("\0"s)
                                .bytes;
  const auto r = laden(bytes);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.verworfeneIds, 1);
  EXPECT_EQ(liste[0]->Articles(), std::vector<std::string>{passt});
  // The log quotes only the first 100 characters of a long ID and marks the cut with dots.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "Ungültige Message-ID \"" + std::string(100, 'b') + "...\" in r verworfen",
                                std::chrono::milliseconds(0)));
}

// Rows hold a status, a part count and a size, not the texts: texts that this
// program never writes come back in the form it writes.
TEST_F(Auftragsdatei, TextsOfOtherWritersAreReadAsValues) {
  const std::string bytes = Strom{}
                                .kennung(kAuftragKennung)
                                .roh("\x01")
                                .texte({"Wartet", "fremd", "g", "", "", "o", "zwei", "1500000", "d",
                                        "00002a@x", "b@x"})
                                .texte({"Download erfolgreich", "punkt", "g", "", "", "o", "1", "1,234",
                                        "d", "00001c@x"})
                                .roh("\0"s)
                                .bytes;
  ASSERT_TRUE(laden(bytes).ok());
  ASSERT_EQ(liste.Count(), 2);
  // An unknown status keeps the row out of runs, as before, with its articles.
  EXPECT_EQ(liste[0]->Status(), kDownloadDeaktiviert);
  EXPECT_EQ(liste[0]->Articles(), (std::vector<std::string>{"a@x", "b@x"}));
  EXPECT_TRUE(ui->warteAufZeile(
      kHauptLog, "Unbekannter Status \"Wartet\" von fremd als \"Download deaktiviert\" übernommen",
      std::chrono::milliseconds(0)));
  // "zwei" is not a number, so the part count is unset rather than 0, and it is written back as an
  // empty string below.
  EXPECT_FALSE(liste[0]->Teile().has_value());
  EXPECT_EQ(liste[0]->Groesse(), 1500000);
  // A comma is accepted as a thousands separator like the point, so "1,234" is 1234 and is saved
  // as "1.234".
  EXPECT_EQ(liste[1]->Groesse(), 1234);

  std::string erwartet = "TPF0\x07\x0BZelvarin950\x01"s;
  for (const auto t : {"Download deaktiviert", "fremd", "g", "", "", "o", "", "1.500.000", "d",
                       "00002a@x", "b@x", "Download erfolgreich", "punkt", "g", "", "", "o", "1",
                       "1.234", "d", "00001c@x"})
    AuftragTextAnhaengen(erwartet, t);
  erwartet += '\0';
  EXPECT_EQ(hex(AuftragsdateiBytes(liste)), hex(erwartet));
}

TEST_F(Auftragsdatei, Par2RuleOnLoad) {
  aendereEinstellungen([](Einstellungen& e) { e.ParDownloadPause = true; });
  TTransferListe quelle;
  // The setting turns a waiting par2 volume into a deactivated row on load, whatever the case of
  // the extension. The index file x.par2 stays waiting, and the finished volume stays finished
  // because the rule touches only rows that still wait.
  quelle.Add(zeile("x.vol00+01.PAR2", {"a@x", "b@x", "c@x"}));
  quelle.Add(zeile("x.par2", {"a@x"}));
  quelle.Add(zeile("y.vol01+02.par2", {"a@x", "b@x"}, kDownloadErfolgreich));
  quelle.Add(zeile("x.rar", {"a@x", "b@x"}));
  const auto r = laden(AuftragsdateiBytes(quelle));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(liste[0]->Status(), kDownloadDeaktiviert);
  EXPECT_EQ(liste[1]->Status(), kWarteAufDownload);
  EXPECT_EQ(liste[2]->Status(), kDownloadErfolgreich);
  EXPECT_EQ(liste[3]->Status(), kWarteAufDownload);
}

TEST_F(Auftragsdatei, TheProgramsLoadMakesARowLeftDecodingWaitAgain) {
  TTransferListe quelle;
  quelle.Add(zeile("a.rar", {"a@x"}, kDecodiereDownload));
  quelle.Add(zeile("c.rar", {"c@x"}, kDownloadErfolgreich));
  const fs::path datei = dir.path() / "auftrag.zvr";
  TransferlisteSpeichern(quelle, datei);
  liste.Add(zeile("schon.da", {"s@x"}, kDecodiereDownload));  // a row already listed stays as it is

  // This is the load the program itself uses. It goes one step beyond TransferlisteLaden and sets
  // rows it has just added from decoding back to waiting. New rows follow those already in the
  // list, so the old row keeps index 0.
  ASSERT_TRUE(DownloadauftragLaden(liste, datei).ok());
  ASSERT_EQ(liste.Count(), 3);
  EXPECT_EQ(liste[0]->Status(), kDecodiereDownload);
  EXPECT_EQ(liste[1]->Status(), kWarteAufDownload);
  EXPECT_EQ(liste[2]->Status(), kDownloadErfolgreich);
  // The reader itself keeps what the file says.
  TTransferListe roh;
  ASSERT_TRUE(TransferlisteLaden(roh, datei).ok());
  EXPECT_EQ(roh[0]->Status(), kDecodiereDownload);
}

TEST_F(Auftragsdatei, FileThatCannotBeOpenedOrWritten) {
  const auto r = TransferlisteLaden(liste, dir / "fehlt.zvr");
  EXPECT_EQ(r.art, AuftragLadeErgebnis::Art::NichtGeoeffnet);
  EXPECT_EQ(ui->statusTexte(),
            (std::vector<std::string>{"Beim Laden der Datei " + (dir / "fehlt.zvr").string() +
                                          " ist ein Fehler aufgetreten.",
                                      "Transferliste kann nicht gefüllt werden !", ""}));
  liste.Add(zeile("a"));
  // The two save functions report failure differently: TransferlisteSpeichern throws, while
  // DownloadauftragSpeichern returns false for the same missing folder.
  EXPECT_THROW(TransferlisteSpeichern(liste, dir / "kein" / "ordner.zvr"), std::runtime_error);
  EXPECT_FALSE(DownloadauftragSpeichern(liste, dir / "kein" / "ordner.zvr"));
  EXPECT_TRUE(DownloadauftragSpeichern(liste, dir / "da.zvr"));
  // The row "a" is already listed, so loading the file just saved leaves the count at one.
  DownloadauftragLaden(liste, dir / "da.zvr");
  EXPECT_EQ(liste.Count(), 1);
}

TEST_F(Auftragsdatei, Autosave) {
  const fs::path ordner = dir / "jobs";
  const fs::path datei = ordner / "automatic.zvr";
  aendereEinstellungen([&](Einstellungen& e) {
    e.ZVRPfad = ordner.string();
    // "0" turns automatic saving off, so even the save at program end does nothing and the folder
    // is not created.
    e.Automatic = "0";
  });
  EXPECT_FALSE(AutomatischSpeichernBeenden(liste));
  EXPECT_FALSE(fs::exists(ordner));

  aendereEinstellungen([](Einstellungen& e) { e.Automatic = "20000"; });
  EXPECT_FALSE(AutomatischSpeichern(liste));  // no rows, no folder yet
  // The save at the end also writes an empty list, unlike the one during the run. Otherwise an old
  // automatic.zvr would bring back rows the user has since removed.
  EXPECT_TRUE(AutomatischSpeichernBeenden(liste));
  EXPECT_EQ(lesen(datei), "TPF0\x07\x0BZelvarin950\x01\0"s);

  // A companion left over from an older generation is placed here. The current format keeps its
  // articles in the job file itself, so saving has to remove the stale companion.
  schreiben(ordner / "automatic.zvx", "alt");
  liste.Add(zeile("a", {"m@x"}));
  EXPECT_TRUE(AutomatischSpeichern(liste));
  EXPECT_FALSE(fs::exists(ordner / "automatic.zvx"));
  EXPECT_EQ(lesen(datei), AuftragsdateiBytes(liste));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()), 1);

  aendereEinstellungen([](Einstellungen& e) { e.ZVRPfad.clear(); });
  EXPECT_FALSE(AutomatischSpeichern(liste));
}

// Job files as this program writes them, kept beside the test as golden files:
// an import that holds every status, size form and string tag, and the two
// older generations saved anew. The writer must give exactly these bytes, and
// loading and saving any of them must give them back unchanged.
class AuftragsdateiGolden : public Auftragsdatei {
 protected:
  static fs::path golden(std::string_view name) {
    return fs::path(ZELVARIN_TESTS_DIR) / "core" / "golden" / name;
  }
  // Compares `bytes` with the golden file and names the first difference.
  static void gleichGolden(std::string_view name, const std::string& bytes) {
    const std::string soll = lesen(golden(name));
    // A missing golden file reads as empty and must fail here, or an empty result would pass as
    // equal.
    ASSERT_FALSE(soll.empty()) << golden(name) << " fehlt";
    // Counts the equal bytes at the start. If one side is just longer, i stops at the shorter
    // length, which is still a valid start for substr, and the size check above reports the
    // difference.
    std::size_t i = 0;
    while (i < soll.size() && i < bytes.size() && soll[i] == bytes[i]) ++i;
    EXPECT_EQ(bytes.size(), soll.size()) << name;
    EXPECT_EQ(i, soll.size()) << name << ": first difference at byte " << i << ": "
                              << hex(std::string_view(bytes).substr(i, 16)) << " instead of "
                              << hex(std::string_view(soll).substr(std::min(i, soll.size()), 16));
  }
  // Loads the golden file into a fresh list and writes that list again.
  static std::string geladenUndGespeichert(std::string_view name) {
    TTransferListe l;
    // Uses the plain reader on purpose. DownloadauftragLaden would turn a decoding row into a
    // waiting one, and the saved bytes would no longer match the golden file.
    const auto r = TransferlisteLaden(l, golden(name));
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(r.ok()) << name << ": " << r.fehler;
    return AuftragsdateiBytes(l);
  }

  // One row per case the writer has to get right, imported the way a user's
  // NZB file is, then given every status a row can have.
  void importieren() {
    // Has to be on before the import, as that is when the par2 volume is deactivated. It is
    // switched off again at the end so that it does not affect what the test does next.
    aendereEinstellungen([](Einstellungen& e) { e.ParDownloadPause = true; });
    const std::string lang(300, 'L');
    const std::string nzb =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n"
        " <head><meta type=\"title\">Sammlung</meta></head>\n"
        // Five groups (three are kept), 3 parts, a size with two separators.
        " <file poster=\"p\" date=\"1700000000\" subject=\"Datei &quot;a.rar&quot; yEnc (1/3)\">\n"
        "  <groups><group>alt.binaries.a</group><group>alt.binaries.b</group>"
        "<group>alt.binaries.c</group><group>alt.binaries.d</group><group>alt.binaries.e</group></groups>\n"
        "  <segments><segment bytes=\"750000\" number=\"1\">a1@zelvarin.test</segment>"
        "<segment bytes=\"750000\" number=\"2\">a2@zelvarin.test</segment>"
        "<segment bytes=\"123456\" number=\"3\">a3@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // Umlauts in name and group (UTF-8 strings), a size of exactly 1.000.
        " <file date=\"1600000000\" subject=\"Grüße aus Köln.r00 (1/2)\">\n"
        "  <groups><group>alt.binaries.grüße</group></groups>\n"
        "  <segments><segment bytes=\"999\" number=\"1\">g1@zelvarin.test</segment>"
        "<segment bytes=\"1\" number=\"2\">g2@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // A name past 255 bytes (long ASCII string), a part of 0 bytes.
        " <file date=\"946684800\" subject=\"" + lang + "\">\n"
        "  <groups><group>alt.binaries.lang</group></groups>\n"
        "  <segments><segment bytes=\"0\" number=\"1\">l1@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // Past 4 GiB.
        " <file date=\"1700000000\" subject=\"gross.mkv (1/2)\">\n"
        "  <groups><group>alt.binaries.gross</group></groups>\n"
        "  <segments><segment bytes=\"3000000000\" number=\"1\">b1@zelvarin.test</segment>"
        "<segment bytes=\"3000000000\" number=\"2\">b2@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // No segments at all: parts and size 0, the count alone.
        " <file date=\"1700000000\" subject=\"leer (0/0)\">\n"
        "  <groups><group>alt.binaries.leer</group></groups>\n"
        " </file>\n"
        // No date, a segment without a number, a negative byte count.
        " <file subject=\"ohne Datum\">\n"
        "  <groups><group>alt.binaries.o</group></groups>\n"
        "  <segments><segment bytes=\"-1500\" number=\"1\">o1@zelvarin.test</segment>"
        "<segment bytes=\"500\">o2@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // A par2 volume, deactivated by the import.
        " <file date=\"1700000000\" subject=\"x.vol00+01.PAR2 (1/3)\">\n"
        "  <groups><group>alt.binaries.p</group></groups>\n"
        "  <segments><segment bytes=\"10\" number=\"1\">p1@zelvarin.test</segment>"
        "<segment bytes=\"10\" number=\"2\">p2@zelvarin.test</segment>"
        "<segment bytes=\"10\" number=\"3\">p3@zelvarin.test</segment></segments>\n"
        " </file>\n"
        // The par2 index stays waiting; a one-letter umlaut name is UTF-16.
        " <file date=\"1700000000\" subject=\"x.par2 (1/1)\">\n"
        "  <groups><group>alt.binaries.p</group></groups>\n"
        "  <segments><segment bytes=\"42\" number=\"1\">i1@zelvarin.test</segment></segments>\n"
        " </file>\n"
        " <file date=\"1700000000\" subject=\"ü\">\n"
        "  <groups><group>alt.binaries.u</group></groups>\n"
        "  <segments><segment bytes=\"12345678\" number=\"1\">u1@zelvarin.test</segment></segments>\n"
        " </file>\n"
        " <file date=\"1700000000\" subject=\"geprüft.r01 (1/1)\">\n"
        "  <groups><group>alt.binaries.u</group></groups>\n"
        "  <segments><segment bytes=\"7\" number=\"1\">c1@zelvarin.test</segment></segments>\n"
        " </file>\n"
        "</nzb>\n";
    // The row order follows the file elements above, and the indexes below depend on it. Row 0
    // gives a size of 750000 + 750000 + 123456 = 1623456, hence two separators.
    const auto r = NZBTextLaden(liste, nzb, "golden.nzb", "golden.nzb");
    ASSERT_TRUE(r.gelesen) << r.fehler;
    ASSERT_EQ(liste.Count(), 10);
    // Rows 0, 8 and 9 stay waiting and row 6 keeps the deactivated status from the import, so
    // together with these six each status occurs. Row 1 is still written as waiting.
    liste[1]->SetStatus(kBeginneMitDownload);
    liste[2]->SetStatus(kDecodiereDownload);
    liste[3]->SetStatus(kDownloadErfolgreich);
    liste[4]->SetStatus(kDecodierenFehlgeschlagen);
    liste[5]->SetStatus(kPruefungErfolgreich);
    liste[7]->SetStatus(kPruefungFehlgeschlagen);
    aendereEinstellungen([](Einstellungen& e) { e.ParDownloadPause = false; });
  }

  // Generation 932, with a status in the ANSI code page.
  static std::string alt932() {
    // The second status is written raw because text() would encode the umlaut as Unicode: 0x16 is
    // 22 characters, with FC as the single byte for ü. The first row is a waiting par2 volume once
    // read, so the result holds only while ParDownloadPause is off.
    return Strom{}
        .kennung(kAuftragKennung932)
        .roh("\x01")
        .texte({"Beginne mit Download", "x.vol00+01.par2", "g", "o", "3", "1.500.000", "01.01.2010",
                "00003a@b", "c@d", "e@f"})
        .roh("\x06\x16Pr\xFC" "fung fehlgeschlagen")
        .texte({"zweite", "g", "o", "1", "999", "02.01.2010", "00001z@y"})
        .roh("\0"s)
        .bytes;
  }
  // Generation 822 and its companion.
  static std::string alt822() {
    return Strom{}
        .kennung(kAuftragKennung822)
        .roh("\x01")
        .texte({"Warte auf Download", "r1", "g", "o", "2", "2.000", "d"})
        .texte({"Download erfolgreich", "r2", "g", "o", "5", "10.737.418.240", "03.03.2003"})
        .roh("\0"s)
        .bytes;
  }
  // r1 has three IDs here but only two parts in the job file, so the third one must not appear in
  // the saved result.
  static std::string alt822Begleiter() {
    return Strom{}
        .kennung(kAuftragKennung822)
        .roh("\x01")
        .texte({"00003r1", "a@x", "b@x", "c@x"})
        .texte({"00002r2", "d@x", "e@x"})
        .roh("\0"s)
        .bytes;
  }
};

TEST_F(AuftragsdateiGolden, AnImportIsWrittenAsTheGoldenFile) {
  importieren();
  gleichGolden("import.zvr", AuftragsdateiBytes(liste));
  // The same bytes reach the disk.
  TransferlisteSpeichern(liste, dir / "import.zvr");
  gleichGolden("import.zvr", lesen(dir / "import.zvr"));
}

TEST_F(AuftragsdateiGolden, OlderGenerationsAreSavedAsTheGoldenFiles) {
  ASSERT_TRUE(laden(alt932()).ok());
  gleichGolden("aus932.zvr", AuftragsdateiBytes(liste));
  // Without this the rows of the 932 file would still be in the list and would be saved along with
  // the new ones.
  liste.Clear();
  ASSERT_TRUE(laden(alt822(), alt822Begleiter()).ok());
  gleichGolden("aus822.zvr", AuftragsdateiBytes(liste));
}

TEST_F(AuftragsdateiGolden, EveryGoldenFileLoadsAndSavesUnchanged) {
  // Also shows that the writer's form is stable: what was converted from an older generation loads
  // as the current one and is not changed a second time.
  for (const char* name : {"import.zvr", "aus932.zvr", "aus822.zvr"})
    gleichGolden(name, geladenUndGespeichert(name));
}

}  // namespace
}  // namespace zelvarin::core
