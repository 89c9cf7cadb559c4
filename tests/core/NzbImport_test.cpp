/*
 * Feeds NZB documents to the importer and compares the rows that arrive in the transfer list.
 * Documents are built in memory, by nzbText or by hand where they must be odd, and go through
 * laden() to NZBTextLaden; the case with broken files writes them to disk and uses NZBLaden, which
 * gives one result per path. Rows are appended in document order, so tests address them by index.
 * Since a subject already in the list is skipped, loops that reuse one clear the list first.
 */
#include "core/queue/NzbImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/base/Einstellungen.h"
#include "core/queue/ZeilenTexte.h"
#include "core/run/Ereignisse.h"
#include "platform/text.h"
#include "support/NzbBuilder.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

using test::NzbDatei;
using test::nzbSegmente;
using test::nzbText;

class NzbImport : public ::testing::Test {
 protected:
  // ParDownloadPause is a global setting; left on, it would change the status of rows in later
  // tests.
  void TearDown() override { parPause("0"); }
  static void parPause(const char* wert) {
    aendereEinstellungen([&](Einstellungen& e) { e.ParDownloadPause = std::string_view(wert) == "1"; });
  }
  NzbImportErgebnis laden(std::string_view doc, std::string_view datei = "test.nzb") {
    return NZBTextLaden(liste, doc, datei, datei);
  }
  // Wraps the segments in a document with a single file of subject s and group g. The expected log
  // messages further down rely on that subject.
  static std::string datei(std::string_view segmente) {
    return "<nzb><file subject=\"s\" date=\"0\"><groups><group>g</group></groups><segments>" +
           std::string(segmente) + "</segments></file></nzb>";
  }
  test::ScopedUiRecorder ui;
  TTransferListe liste;
};

TEST_F(NzbImport, RowFromFileElement) {
  NzbDatei d;
  d.subject = "Ein Test \"a.rar\" yEnc (1/3)";
  d.groups = {"alt.binaries.a", "alt.binaries.b"};
  d.date = 1700000000;  // 14.11.2023 22:13:20 UTC
  d.segments = nzbSegmente(3, 1000000000);
  // File name and title differ on purpose, so that both appear in the folder name.
  const auto r = laden(nzbText({d}, "Titel"), "sammlung.nzb");
  ASSERT_TRUE(r.gelesen) << r.fehler;
  ASSERT_EQ(liste.Count(), 1);
  const auto row = liste[0];
  EXPECT_EQ(row->Status(), kWarteAufDownload);
  EXPECT_EQ(row->Name(), d.subject);
  EXPECT_EQ(row->Gruppe(), "alt.binaries.a");
  EXPECT_EQ(row->Gruppe2(), "alt.binaries.b");
  EXPECT_EQ(row->Gruppe3(), "");
  EXPECT_EQ(row->Verzeichnis(), "sammlung{{Titel}}");
  EXPECT_EQ(TeileText(row->Teile()), "3");
  EXPECT_EQ(GroesseText(row->Groesse()), "3.000.000.000");  // past 2 GiB, no wrap
  EXPECT_EQ(row->Datum(), "14.11.2023");
  EXPECT_EQ(row->Articles(), (std::vector<std::string>{"part.1@zelvarin.test", "part.2@zelvarin.test",
                                                       "part.3@zelvarin.test"}));
  EXPECT_FALSE(row->Selektiert());
}

TEST_F(NzbImport, FolderRule) {
  struct Fall {
    const char* datei;
    const char* titel;
    const char* ordner;
  };
  // The b after ü is written as an escape, because a plain b is a hex digit and would extend the
  // escape before it.
  for (const Fall& f : std::vector<Fall>{{"mytitle.part1.nzb", "MyTitle", "mytitle.part1"},
                                         {"other.nzb", "MyTitle", "other{{MyTitle}}"},
                                         {"abc.nzb", "", "abc"},
                                         {"abc.nzb2", "", "abc.nzb2"},
                                         {"abc.xml", "BC", "abc"},
                                         {"\xC3\xA4\xC3\xB6\xC3\xBC.n\xC3\xBC\x62", "", "\xC3\xA4\xC3\xB6\xC3\xBC"},
                                         {"nzb", "", "nzb"}}) {
    // Every round uses the subject s, so without clearing the second row would be dropped as a
    // duplicate.
    liste.Clear();
    NzbDatei d;
    d.subject = "s";
    ASSERT_TRUE(laden(nzbText({d}, f.titel), f.datei).gelesen);
    EXPECT_EQ(liste[0]->Verzeichnis(), f.ordner) << f.datei << " / " << f.titel;
  }
  // The title is per file: a file without meta after one with a title.
  NzbDatei d;
  // The list is not cleared from here on: the loop left one row, so new subjects are needed and
  // the next rows get the indices 1 and 2.
  d.subject = "t";
  ASSERT_TRUE(laden(nzbText({d}), "other.nzb").gelesen);
  EXPECT_EQ(liste[1]->Verzeichnis(), "other");
  // The last meta element wins, whatever its type.
  d.subject = "u";
  std::string doc = nzbText({d});
  // A length of 0 makes this an insertion in front of the first file element.
  doc.replace(doc.find("<file"), 0,
              "<head><meta type=\"title\">Eins</meta><meta type=\"password\">Zwei</meta></head>");
  ASSERT_TRUE(laden(doc, "x.nzb").gelesen);
  EXPECT_EQ(liste[2]->Verzeichnis(), "x{{Zwei}}");
}

// With the setting on, a subject containing .par2 in any case is deactivated unless it has exactly
// one segment. No segments at all also deactivates it, so the test is not simply for more than
// one. The name .par is no match, and with the setting off nothing is deactivated.
TEST_F(NzbImport, Par2Rule) {
  struct Fall {
    const char* setting;
    const char* subject;
    int segmente;
    ItemStatus status;
  };
  for (const Fall& f : std::vector<Fall>{
           {"1", "x.vol00+01.PAR2 (1/3)", 3, kDownloadDeaktiviert},
           {"1", "x.par2 (1/1)", 1, kWarteAufDownload},
           {"1", "x.Par2 (1/2)", 2, kDownloadDeaktiviert},
           {"1", "x.par2 ohne Segmente", 0, kDownloadDeaktiviert},
           {"1", "x.rar (1/50)", 50, kWarteAufDownload},
           {"1", "x.par (1/5)", 5, kWarteAufDownload},
           {"0", "x.vol00+01.PAR2 (1/3)", 3, kWarteAufDownload},
       }) {
    // Must come before laden(), since the status is checked straight after the import.
    parPause(f.setting);
    liste.Clear();
    NzbDatei d;
    d.subject = f.subject;
    d.segments = nzbSegmente(f.segmente);
    ASSERT_TRUE(laden(nzbText({d})).gelesen);
    EXPECT_EQ(liste[0]->Status(), f.status) << f.setting << " " << f.subject;
  }
}

// Names are compared without regard to ASCII case, both within a document and against rows already
// in the list.
TEST_F(NzbImport, DuplicateRule) {
  NzbDatei a, b, c;
  a.subject = "Datei A";
  b.subject = "datei a";  // differs in ASCII case only
  c.subject = "Datei \xC3\x84";
  a.segments = nzbSegmente(2);
  b.segments = nzbSegmente(5);
  const std::string doc = nzbText({a, b, c});
  auto r = laden(doc);
  // Three file elements give two rows: b falls to a, and c has a name of its own.
  EXPECT_EQ(r.neueZeilen, 2);
  ASSERT_EQ(liste.Count(), 2);
  // 2 comes from a alone; 5 would mean that b had replaced it, and 7 that the segments were
  // merged.
  EXPECT_EQ(TeileText(liste[0]->Teile()), "2");  // the first one wins, nothing of the second leaks in
  EXPECT_EQ(liste[0]->GetArticleCount(), 2);
  // Loading the same document again is no error: it counts as read and reports zero new rows.
  r = laden(doc);
  EXPECT_TRUE(r.gelesen);
  EXPECT_EQ(r.neueZeilen, 0);
  EXPECT_EQ(liste.Count(), 2);
  // A lower-case umlaut is another name than the upper-case one.
  NzbDatei d;
  d.subject = "datei \xC3\xA4";
  laden(nzbText({d}));
  EXPECT_EQ(liste.Count(), 3);
}

// Surplus groups are dropped silently; they neither fail the import nor push out earlier ones.
TEST_F(NzbImport, FiveGroupsKeepTheFirstThree) {
  NzbDatei d;
  d.subject = "s";
  d.groups = {"g1", "g2", "g3", "g4", "g5"};
  ASSERT_TRUE(laden(nzbText({d})).gelesen);
  EXPECT_EQ(liste[0]->Gruppe(), "g1");
  EXPECT_EQ(liste[0]->Gruppe2(), "g2");
  EXPECT_EQ(liste[0]->Gruppe3(), "g3");
}

// The three figures are gathered independently: parts count the segments with a number, size adds
// up their bytes, and Articles collects the IDs. In the first case this gives one part, 10 + 5 =
// 15 bytes and two IDs.
TEST_F(NzbImport, MissingAttributesAndEmptyElements) {
  struct Fall {
    const char* name;
    std::string doc;
    int zeilen;
    const char* teile;
    const char* groesse;
    std::vector<std::string> ids;
  };
  const std::vector<Fall> faelle = {
      {"segment without number adds its ID, not a part",
       datei("<segment bytes=\"10\">a@x</segment><segment bytes=\"5\" number=\"2\">b@x</segment>"), 1,
       "1", "15", {"a@x", "b@x"}},
      {"segment without bytes", datei("<segment number=\"1\">a@x</segment>"), 1, "1", "0", {"a@x"}},
      {"no segments", datei(""), 1, "0", "0", {}},
      {"empty-element segments contribute nothing",
       datei("<segment bytes=\"10\" number=\"1\"/><segment bytes=\"7\" number=\"2\">b@x</segment>"), 1,
       "1", "7", {"b@x"}},
      {"file without subject is skipped",
       "<nzb><file date=\"0\"><segments><segment number=\"1\">a@x</segment></segments></file></nzb>", 0,
       "", "", {}},
      {"empty-element file is skipped", "<nzb><file subject=\"s\"/></nzb>", 0, "", "", {}},
      {"unknown elements and attributes are ignored",
       "<nzb><x subject=\"y\"/><file poster=\"p\" subject=\"s\" extra=\"1\"><segments><segment "
       "number=\"1\" bytes=\"3\" other=\"q\">a@x</segment></segments><zz>t</zz></file></nzb>",
       1, "1", "3", {"a@x"}},
      {"element names are case-sensitive",
       "<nzb><FILE subject=\"s\"/><file subject=\"t\"><Segment number=\"1\">a@x</Segment></file></nzb>",
       1, "0", "0", {}},
  };
  for (const auto& f : faelle) {
    liste.Clear();
    const auto r = laden(f.doc);
    // Documents that yield no row count as read too; a skipped file element is not a failure.
    ASSERT_TRUE(r.gelesen) << f.name << ": " << r.fehler;
    ASSERT_EQ(liste.Count(), f.zeilen) << f.name;
    // Without a row there is no liste[0] to look at.
    if (!f.zeilen) continue;
    EXPECT_EQ(TeileText(liste[0]->Teile()), f.teile) << f.name;
    EXPECT_EQ(GroesseText(liste[0]->Groesse()), f.groesse) << f.name;
    EXPECT_EQ(liste[0]->Articles(), f.ids) << f.name;
  }
}

// A date that is no number falls back to today, while a missing attribute leaves the field empty.
// 4102444800 lies beyond the signed 32-bit range, so the value must be held in something wider.
TEST_F(NzbImport, DateAttribute) {
  const std::string heute = platform::formatDatum(platform::datumAus(std::time(nullptr)));
  struct Fall {
    const char* attr;
    std::string datum;
  };
  for (const Fall& f : std::vector<Fall>{{"date=\"0\"", "01.01.1970"},
                                         {"date=\"1234567890\"", "13.02.2009"},
                                         {"date=\"4102444800\"", "01.01.2100"},
                                         {"date=\"gestern\"", heute},
                                         {"", ""}}) {
    liste.Clear();
    // The first file is an empty element and adds no row, hence the count of 1. Its date,
    // 02.01.1970, must not carry over to the file that follows, which matters most when that one
    // has no date.
    laden(std::string("<nzb><file date=\"86400\" subject=\"vorher\"/><file ") + f.attr +
          " subject=\"s\"></file></nzb>");
    ASSERT_EQ(liste.Count(), 1);
    EXPECT_EQ(liste[0]->Datum(), f.datum) << f.attr;
  }
}

TEST_F(NzbImport, CharactersOutsideWindows1252) {
  // U+65E5 (CJK) and U+1F600 (emoji) cannot be held; ü and € can.
  const std::string doc =
      "<nzb><head><meta type=\"title\">T\xE6\x97\xA5</meta></head>"
      "<file subject=\"\xE6\x97\xA5 \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80\"><groups><group>g\xE6\x97\xA5"
      "</group></groups><segments><segment number=\"1\">id\xE6\x97\xA5@x</segment></segments></file>"
      "</nzb>";
  ASSERT_TRUE(laden(doc, "a.nzb").gelesen);
  // Each character that cannot be held becomes one ¿, whether it took three bytes or four.
  EXPECT_EQ(liste[0]->Name(), "\xC2\xBF \xC3\xBC \xE2\x82\xAC \xC2\xBF");
  EXPECT_EQ(liste[0]->Gruppe(), "g\xC2\xBF");
  EXPECT_EQ(liste[0]->Verzeichnis(), "a{{T\xC2\xBF}}");
  // Message-IDs are kept byte for byte: another ID would fetch another article.
  EXPECT_EQ(liste[0]->GetArticle(0), "id\xE6\x97\xA5@x");
}

// The check sees the ID after XML decoding, so the escaped angle brackets and the tab written as a
// reference are caught as well as the blank. Refusing an ID does not fail the file.
TEST_F(NzbImport, MalformedMessageIdsAreRefusedRestKept) {
  const auto r = laden(datei("<segment number=\"1\">ok1@x</segment>"
                             "<segment number=\"2\">&lt;spitz@x&gt;</segment>"
                             "<segment number=\"3\">mit leer@x</segment>"
                             "<segment number=\"4\">nul&#x9;tab@x</segment>"
                             "<segment number=\"5\">ok2@x</segment>"
                             // The two words of the working list are no article.
                             "<segment number=\"6\">Aktiv</segment>"
                             "<segment number=\"7\">Fertig</segment>"));
  ASSERT_TRUE(r.gelesen);
  EXPECT_EQ(r.verworfeneIds, 5);
  EXPECT_EQ(liste[0]->Articles(), (std::vector<std::string>{"ok1@x", "ok2@x"}));
  // Parts still count all seven numbered segments, so the row shows more parts than it has
  // articles.
  EXPECT_EQ(TeileText(liste[0]->Teile()), "7");
  // A wait of zero means that the message must be there by the time laden() returns.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "Ungültige Message-ID \"<spitz@x>\" in s verworfen",
                                std::chrono::milliseconds(0)));
}

TEST_F(NzbImport, MessageIdsLongerThanACommandMayCarryAreRefused) {
  // 250 octets with the angle brackets is the most a command may carry.
  const std::string passt = std::string(246, 'a') + "@x";
  // 247 letters, @x and the two brackets make 251, one above the limit; passt comes to exactly
  // 250.
  const std::string zuLang = std::string(247, 'b') + "@x";
  const auto r = laden(datei("<segment number=\"1\">" + passt + "</segment>"
                             "<segment number=\"2\">" + zuLang + "</segment>"));
  ASSERT_TRUE(r.gelesen);
  EXPECT_EQ(r.verworfeneIds, 1);
  EXPECT_EQ(liste[0]->Articles(), std::vector<std::string>{passt});
  // The message shows only the first 100 characters of the ID, so an overlong one cannot flood the
  // log.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "Ungültige Message-ID \"" + std::string(100, 'b') + "...\" in s verworfen",
                                std::chrono::milliseconds(0)));
}

// The first value is the largest a signed 64-bit number holds. It is valid alone, and adding 9
// would overflow, so the second segment is the one reported and the whole file is refused.
TEST_F(NzbImport, ByteSumBeyondSixtyFourBitsIsRefused) {
  const auto r = laden(datei("<segment bytes=\"9223372036854775807\" number=\"1\">a@x</segment>"
                             "<segment bytes=\"9\" number=\"2\">b@x</segment>"));
  EXPECT_FALSE(r.gelesen);
  EXPECT_NE(r.fehler.find("\"9\" ist keine gültige Byteanzahl"), std::string::npos) << r.fehler;
  EXPECT_EQ(liste.Count(), 0);
}

TEST_F(NzbImport, MalformedFileLeavesListAsItWas) {
  test::TempDir dir;
  NzbDatei gut;
  gut.subject = "gut";
  gut.segments = nzbSegmente(2);
  test::nzbSchreiben(dir / "1.nzb", {gut});
  NzbDatei a, b;
  a.subject = "vor dem Fehler";
  a.segments = nzbSegmente(2);
  b.subject = "mit dem Fehler";
  b.segments = nzbSegmente(2);
  std::string kaputt = nzbText({a, b});
  // rfind hits the last segment of b, so a has been read completely before the error appears. The
  // 14 characters are the whole attribute with its quotes.
  kaputt.replace(kaputt.rfind("bytes=\"750000\""), 14, "bytes=\"75x\"");
  {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir / "2.nzb", std::ios::binary) << kaputt;
  }
  std::string abgeschnitten = nzbText({b});
  // Half a document ends with elements still open, which is an error of its own kind beside the
  // bad number.
  abgeschnitten.resize(abgeschnitten.size() / 2);
  {
    std::ofstream(dir / "3.nzb", std::ios::binary) << abgeschnitten;
  }
  // A good file after two broken ones shows that the batch carries on.
  NzbDatei danach;
  danach.subject = "danach";
  test::nzbSchreiben(dir / "4.nzb", {danach});

  const auto r = NZBLaden(liste, {dir / "1.nzb", dir / "2.nzb", dir / "3.nzb", dir / "4.nzb",
                                  dir / "fehlt.nzb"});
  ASSERT_EQ(r.size(), 5u);
  EXPECT_TRUE(r[0].gelesen);
  EXPECT_FALSE(r[1].gelesen);
  EXPECT_NE(r[1].fehler.find("\"75x\" ist keine gültige Byteanzahl"), std::string::npos) << r[1].fehler;
  EXPECT_FALSE(r[2].gelesen);
  EXPECT_NE(r[2].fehler.find("nicht abgeschlossen"), std::string::npos) << r[2].fehler;
  EXPECT_TRUE(r[3].gelesen);
  EXPECT_FALSE(r[4].gelesen);
  std::vector<std::string> namen;
  for (const auto& row : liste.Items()) namen.push_back(row->Name());
  // Import is all or nothing per file: even the valid row in front of the bad one is missing.
  EXPECT_EQ(namen, (std::vector<std::string>{"gut", "danach"}));
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("vor dem Fehler"));

  const auto status = ui->statusTexte();
  const auto hat = [&](const std::string& t) {
    return std::find(status.begin(), status.end(), t) != status.end();
  };
  EXPECT_TRUE(hat("Beim Laden der Datei 2.nzb ist ein Fehler aufgetreten !"));
  EXPECT_TRUE(hat("Beim Laden der Datei 3.nzb ist ein Fehler aufgetreten !"));
  EXPECT_TRUE(hat("Beim Laden der Datei fehlt.nzb ist ein Fehler aufgetreten !"));
  EXPECT_TRUE(hat("Transferliste kann nicht gefüllt werden !"));
  // The last text clears the status, so no error message is left standing after the batch.
  EXPECT_EQ(status.back(), "");

  // With a path, the message names the path.
  ui->vergessen();
  EXPECT_FALSE(NZBLaden(liste, dir / "fehlt.nzb").gelesen);
  EXPECT_EQ(ui->statusTexte(),
            (std::vector<std::string>{"Beim Laden der Datei " + (dir / "fehlt.nzb").string() +
                                          " ist ein Fehler aufgetreten !",
                                      "Transferliste kann nicht gefüllt werden !", ""}));
}

}  // namespace
}  // namespace zelvarin::core
