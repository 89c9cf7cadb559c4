// The pool's operations and the link list against real FTP servers
// (pyftpdlib) on loopback: one for the index, one for a pool, one for the
// link list; the partner's hand-shake against the in-process HTTP server.
#include "services/NzbPool.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <regex>

#include "services/LinkListe.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"
#include "support/TestHttpServer.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TempDir;
using test::TestFtpOptionen;
using test::TestFtpServer;

std::string lies(const fs::path& p) { return test::dateiInhalt(p); }

// Test double for the pool's feedback interface that stores what it is told. The vectors keep
// growing across calls, so a test that reuses one object must look at back() for the newest
// message.
struct Aufzeichnung : PoolRueckmeldung {
  std::vector<std::string> stati, meldungen;
  std::vector<PoolErgebnis> zeilen;
  // Optional hook that runs inside ergebnisse after the rows are stored, which lets a test act in
  // the middle of a running search.
  std::function<void()> beiErgebnissen;
  void status(const std::string& t) override {
    // Blank status texts are dropped, so the list holds just the lines that carry wording.
    if (!t.empty()) stati.push_back(t);
  }
  void meldung(const std::string& t) override { meldungen.push_back(t); }
  void ergebnisse(std::vector<PoolErgebnis> z) override {
    // Rows are appended because one search can deliver several batches; replacing them would keep
    // just the last day's hits.
    zeilen.insert(zeilen.end(), z.begin(), z.end());
    if (beiErgebnissen) beiErgebnissen();
  }
  // Compares the whole text, not a part of it, so a change of one character in a status line fails
  // the tests that ask for it.
  bool hatStatus(const std::string& t) const { return std::find(stati.begin(), stati.end(), t) != stati.end(); }
};

// Generous: no test waits for a time-out, and a loaded machine must not fail one.
constexpr platform::FtpZeitlimits kLimits{milliseconds(30000), milliseconds(30000)};

// Fixture with two temporary folders: home_ is what the FTP server serves and lokal_ holds the
// user's own files. Tests mostly fill home_ first, then start a server on it and build an NzbPool
// with that server's account.
class NzbPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown.
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
  }
  void TearDown() override { NZBPoolTempLoeschen(); }
  // Describes the running server as a pool entry. The initialiser depends on the field order, the
  // port is text, and the folder "nzb" is why tests put their day folders under home_ / "nzb".
  PoolEintrag poolVon(const TestFtpServer& s, const std::string& name = "Pool A") {
    const auto k = s.konto();
    return {name, k.host, std::to_string(k.port), "nzb", k.benutzer, k.passwort, "Ein Pool"};
  }
  // Keeps the order of arrival, so comparing the result checks the sorting as well as the hits.
  std::vector<std::string> pfade(const Aufzeichnung& a) {
    std::vector<std::string> p;
    for (const auto& z : a.zeilen) p.push_back(z.pfad);
    return p;
  }
  TempDir home_, lokal_;
};

TEST_F(NzbPoolTest, SearchesEachCalendarDayAndReportsTheMissingOnes) {
  // The date is read once and each folder name is derived from it, so a run that crosses midnight
  // still compares matching days.
  const auto heute = PoolHeute();
  const std::string d0 = PoolOrdnerName(heute), d1 = PoolOrdnerName(heute - days(1)), d2 = PoolOrdnerName(heute - days(2));
  test::dateiAnlegen(home_ / "nzb" / d2 / "Alt_Film.nzb", "x");
  // The upper-case ending must still count as an NZB file, and the two bytes of content are what
  // "2 Bytes" is checked against later.
  test::dateiAnlegen(home_ / "nzb" / d0 / "Neu_Film.NZB", "xy");
  // A text file with the same base name marks Neu_Film as rated. Notiz.txt has no NZB beside it
  // and must not produce a row.
  test::dateiAnlegen(home_ / "nzb" / d0 / "Neu_Film.txt", "r");
  test::dateiAnlegen(home_ / "nzb" / d0 / "Serie.nzb", "s");
  test::dateiAnlegen(home_ / "nzb" / d0 / "Notiz.txt", "n");
  TestFtpServer server(home_.path());
  NzbPool pool(server.konto(), kLimits);

  Aufzeichnung gesamt;
  // The 2 means two days back plus the start day: d2, d1 and d0, oldest first. The filter "film"
  // ignores case, so Alt_Film and Neu_Film match while Serie is left out.
  pool.PoolGesamtSuche(poolVon(server), 2, heute, "film", gesamt);
  EXPECT_EQ(pfade(gesamt), (std::vector<std::string>{d2 + "/Alt_Film.nzb", d0 + "/Neu_Film.NZB"}));
  // A day without a folder gives a status line and the search goes on, as the hit in d0 shows; the
  // check after it makes sure that a day with hits is not reported as well.
  EXPECT_TRUE(gesamt.hatStatus("Für das Datum " + d1 + " sind keine Daten in der NZB-Pool Suche vorhanden."));
  EXPECT_FALSE(gesamt.hatStatus("Für das Datum " + d0 + " sind keine Daten in der NZB-Pool Suche vorhanden."));
  ASSERT_EQ(gesamt.zeilen.size(), 2u);
  EXPECT_FALSE(gesamt.zeilen[0].bewertung);
  EXPECT_TRUE(gesamt.zeilen[1].bewertung);
  EXPECT_EQ(gesamt.zeilen[1].groesse, "2 Bytes");
  EXPECT_TRUE(gesamt.meldungen.empty());

  Aufzeichnung tag;
  // An empty filter matches every NZB of the day, so Serie.nzb now appears too, but the text files
  // still do not.
  pool.PoolTagSuche(poolVon(server), d0, "", tag);
  EXPECT_EQ(pfade(tag), (std::vector<std::string>{d0 + "/Neu_Film.NZB", d0 + "/Serie.nzb"}));
  Aufzeichnung fehlt;
  pool.PoolTagSuche(poolVon(server), d1, "", fehlt);
  EXPECT_TRUE(fehlt.zeilen.empty());
  // The single-day search reports a missing folder as a message, where the search over several
  // days uses a status line.
  EXPECT_EQ(fehlt.meldungen, (std::vector<std::string>{"Für dieses Datum gibt es keine NZB-Files zum Anzeigen."}));

  PoolEintrag falsch = poolVon(server);
  // The wrong password is a distinctive word, so the loop below can search each status line for it
  // and show that none repeats the password.
  falsch.passwort = "falsch";
  Aufzeichnung abgewiesen;
  pool.PoolTagSuche(falsch, d0, "", abgewiesen);
  EXPECT_EQ(abgewiesen.meldungen, (std::vector<std::string>{"Verbindung zum NZB-Pool Suche fehlgeschlagen !"}));
  for (const auto& s : abgewiesen.stati) EXPECT_EQ(s.find("falsch"), std::string::npos) << s;
}

TEST_F(NzbPoolTest, AbortEndsTheSearchAfterTheCurrentDayAndTheNextSearchRunsWhole) {
  const auto heute = PoolHeute();
  // Creates six folders, for today and the five days before it, with one file each, so the number
  // of rows equals the number of days searched.
  for (int k = 0; k <= 5; ++k) test::dateiAnlegen(home_ / "nzb" / PoolOrdnerName(heute - days(k)) / "a.nzb", "x");
  TestFtpServer server(home_.path());
  NzbPool pool(server.konto(), kLimits);
  Aufzeichnung a;
  // The abort is requested while the first day's rows are being delivered, that is, from inside
  // the running search.
  a.beiErgebnissen = [&] { pool.abbrechen(); };
  pool.PoolGesamtSuche(poolVon(server), 5, heute, "", a);
  // The day in progress is still delivered and the other five are not. Afterwards the request is
  // already cleared, so it cannot linger after the search it was meant for.
  EXPECT_EQ(a.zeilen.size(), 1u);
  EXPECT_FALSE(pool.abbruchVerlangt());

  pool.abbrechen();  // a request left over from before does not touch the next search
  // beginnen() has to come between the old request and the new search; it discards the request,
  // and the search then returns all six rows.
  pool.beginnen();
  Aufzeichnung b;
  pool.PoolGesamtSuche(poolVon(server), 5, heute, "", b);
  EXPECT_EQ(b.zeilen.size(), 6u);
}

TEST_F(NzbPoolTest, UploadSkipsNamesTheListingHoldsAndReportsByTheLastFile) {
  const std::string heute = PoolOrdnerName(PoolHeute());
  // The listing check goes by containment: "a.NZB" is found inside "xa.NZB", so the upload below
  // counts a.NZB as already present and does not store it.
  test::dateiAnlegen(home_ / "nzb" / heute / "xa.NZB", "alt");
  // Each local file contains its own name, which lets the checks on the server side tell which
  // file arrived.
  for (const char* n : {"a.NZB", "kaputt.nzb", "b.nzb"}) test::dateiAnlegen(lokal_ / n, std::string("neu ") + n);
  // The server refuses to store kaputt.nzb and accepts the others, so one call can mix failure,
  // skip and success.
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.ablegenVerweigern = {"kaputt"}; return o; }());
  NzbPool pool(server.konto(), kLimits);

  Aufzeichnung schonDa;
  EXPECT_EQ(pool.NZBHochladen(poolVon(server), {lokal_ / "a.NZB"}, heute, schonDa), HochladenAusgang::NichtsVerarbeitet);
  EXPECT_EQ(schonDa.meldungen.back(),
            "Dateien sind schon in der NZB-Pool Suche vorhanden. Es wurden keine Dateien verarbeitet !");
  EXPECT_FALSE(fs::exists(home_ / "nzb" / heute / "a.NZB"));

  Aufzeichnung gemischt;
  // The three files fail, are skipped and succeed, in that order. The outcome follows the last
  // one, b.nzb, so it is Hochgeladen, and the earlier failure shows up just as a status line.
  EXPECT_EQ(pool.NZBHochladen(poolVon(server), {lokal_ / "kaputt.nzb", lokal_ / "a.NZB", lokal_ / "b.nzb"}, heute,
                              gemischt),
            HochladenAusgang::Hochgeladen);
  EXPECT_EQ(gemischt.meldungen.back(), "Dateien hochgeladen !");
  EXPECT_TRUE(gemischt.hatStatus("Hochladen des NZB-Files kaputt.nzb fehlgeschlagen !"));
  EXPECT_EQ(lies(home_ / "nzb" / heute / "b.nzb"), "neu b.nzb");

  // A new day's folder is made first.
  fs::remove_all(home_ / "nzb" / heute);
  Aufzeichnung neu;
  // With the order turned round, the last file fails and the outcome is Fehlgeschlagen although
  // b.nzb was stored. A caller must not read this outcome as "nothing arrived".
  EXPECT_EQ(pool.NZBHochladen(poolVon(server), {lokal_ / "b.nzb", lokal_ / "kaputt.nzb"}, heute, neu),
            HochladenAusgang::Fehlgeschlagen);
  EXPECT_EQ(lies(home_ / "nzb" / heute / "b.nzb"), "neu b.nzb");
}

TEST_F(NzbPoolTest, FetchImportsEachRowItCanAndKeepsLocalNamesInsideTheTemporaryFolder) {
  test::dateiAnlegen(home_ / "nzb/01.02.2024/eins.nzb", "1");
  // The tab is part of the file name; it tests what happens to a control character on the way to a
  // local name.
  test::dateiAnlegen(home_ / "nzb/01.02.2024/drei\t.nzb", "3");
  test::dateiAnlegen(home_ / "nzb/geheim.nzb", "g");
  TestFtpServer server(home_.path());
  NzbPool pool(server.konto(), kLimits);
  const std::vector<PoolEintrag> index{poolVon(server)};
  std::vector<PoolErgebnis> zeilen(4);
  zeilen[0].pfad = "01.02.2024/eins.nzb";
  zeilen[1].pfad = "01.02.2024/zwei.nzb";  // not on the server
  zeilen[2].pfad = "01.02.2024/drei\t.nzb";
  // The path climbs out of its day folder. The server resolves it to nzb/geheim.nzb, and the local
  // copy must still land directly in the temporary folder.
  zeilen[3].pfad = "01.02.2024/../geheim.nzb";
  // The rows write the pool name in capitals while the index has "Pool A", so the lookup must
  // ignore case.
  for (auto& z : zeilen) z.server = "POOL A";
  PoolEintrag aktuell;
  std::vector<std::pair<fs::path, std::string>> importiert;
  Aufzeichnung a;
  // The callback reads the file at once, because the local copy is gone when the call returns.
  const auto erledigt = pool.NZBZumDownload(
      zeilen, index, aktuell, [&](const fs::path& p) { importiert.emplace_back(p, lies(p)); }, a);
  // The result lists the rows that were dealt with, not the ones imported: rows 1 and 2 fail, yet
  // their indexes are included.
  EXPECT_EQ(erledigt, (std::vector<std::size_t>{0, 1, 2, 3}));
  // aktuell is an output too: it started empty and now holds the index entry that the rows' server
  // name led to.
  EXPECT_EQ(aktuell.name, "Pool A");
  EXPECT_TRUE(a.hatStatus("Herunterladen des NZB-Files 01.02.2024/zwei.nzb auf Pool A ist fehlgeschlagen..."));
  const fs::path temp = NZBPoolTempDatei();
  std::vector<std::string> inhalte;
  for (const auto& [p, inhalt] : importiert) {
    EXPECT_EQ(p.parent_path(), temp) << p;
    // The cast matters because plain char may be signed, and a UTF-8 byte above 0x7F would then
    // compare as negative.
    for (char c : p.filename().string()) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << p;
    EXPECT_FALSE(fs::exists(p));  // deleted once imported
    inhalte.push_back(inhalt);
  }
  // libcurl will not send a control character in a path, so that row fails
  // like a missing file; nothing lands outside the temporary folder.
  EXPECT_EQ(inhalte, (std::vector<std::string>{"1", "g"}));
}

TEST_F(NzbPoolTest, RatingIsCreatedThenAppendedAndAFailedReadNeverReplacesIt) {
  test::dateiAnlegen(home_ / "nzb/01.02.2024/Film.NZB", "x");
  // This server exists just to fill in an entry and is gone when the lambda returns. Its port is
  // therefore stale, and each later server has to write its own port into a copy.
  const std::vector<PoolEintrag> index = [&] {
    TestFtpServer s(home_.path());
    return std::vector<PoolEintrag>{poolVon(s)};
  }();
  // Replaces the date and time of a rating with the letter D, so blocks written at different
  // moments can be compared with fixed text.
  auto normiert = [](std::string s) {
    return std::regex_replace(s, std::regex("Datum : \\d\\d\\.\\d\\d\\.\\d{4} Zeit: \\d\\d:\\d\\d:\\d\\d"), "Datum : D");
  };
  // Layout of one rating: a line of 38 asterisks, the path without its ending, the date, 38
  // dashes, the text and another 38 asterisks, each line closed by CR LF.
  const std::string block1 = std::string(38, '*') + "\r\n01.02.2024/Film\r\nDatum : D\r\n" + std::string(38, '-') +
                             "\r\nGut.\r\n" + std::string(38, '*') + "\r\n";
  // The text is passed in with a bare LF between its lines and must be stored with CR LF.
  const std::string block2 = std::string(38, '*') + "\r\n01.02.2024/Film\r\nDatum : D\r\n" + std::string(38, '-') +
                             "\r\nSehr gut, \xc3\xa4hnlich.\r\nZweite Zeile\r\n" + std::string(38, '*') + "\r\n";
  {
    TestFtpServer server(home_.path());
    auto pools = index;
    pools[0].port = std::to_string(server.port());
    NzbPool pool(server.konto(), kLimits);
    PoolEintrag aktuell;
    Aufzeichnung a;
    // The empty text goes first, so the later comparison with block1 alone also shows that this
    // call left nothing in the file.
    EXPECT_EQ(pool.BewertungSchreiben("01.02.2024/Film.txt", "Pool A", "", pools, aktuell, a), BewertungAusgang::KeinText);
    EXPECT_EQ(pool.BewertungSchreiben("01.02.2024/Film.txt", "Pool A", "Gut.", pools, aktuell, a),
              BewertungAusgang::Gespeichert);
    EXPECT_TRUE(a.hatStatus("Noch kein NZB-Bewertung-File vorhanden auf Pool A. Lege ein neues NZB-Bewertung-File an..."));
    EXPECT_EQ(normiert(lies(home_ / "nzb/01.02.2024/Film.txt")), block1);
    // The second rating must keep the first: the file afterwards is block1 followed by block2, not
    // block2 alone.
    EXPECT_EQ(pool.BewertungSchreiben("01.02.2024/Film.txt", "Pool A", "Sehr gut, \xc3\xa4hnlich.\nZweite Zeile", pools,
                                      aktuell, a),
              BewertungAusgang::Gespeichert);
    const std::string datei = lies(home_ / "nzb/01.02.2024/Film.txt");
    // The letter ä is the single byte E4 in CP1252 but the two bytes C3 A4 in UTF-8, so finding E4
    // proves the conversion on writing.
    EXPECT_NE(datei.find("\xe4hnlich"), std::string::npos);  // CP1252 on the server
    EXPECT_EQ(normiert(platform::cp1252ToUtf8(datei)), block1 + block2);

    PoolErgebnis zeile;
    zeile.pfad = "01.02.2024/Film.NZB";
    zeile.server = "Pool A";
    zeile.bewertung = true;
    // The row names the NZB file, and reading derives Film.txt from it and returns UTF-8.
    EXPECT_EQ(normiert(pool.BewertungLesen({zeile}, pools, aktuell, a)), block1 + block2);
    // The row's flag decides whether anything is fetched: with false the result is empty even
    // though the rating file exists.
    zeile.bewertung = false;
    EXPECT_EQ(pool.BewertungLesen({zeile}, pools, aktuell, a), "");
  }
  // A rating file whose download breaks off is not taken for a missing one.
  const std::string vorher = lies(home_ / "nzb/01.02.2024/Film.txt");
  // The transfer of Film.txt breaks off early. If that were treated as "no rating yet", a file
  // holding just the new text would overwrite both earlier ratings.
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.abschneiden = {{"Film.txt", 10}}; return o; }());
  auto pools = index;
  pools[0].port = std::to_string(server.port());
  NzbPool pool(server.konto(), kLimits);
  PoolEintrag aktuell;
  Aufzeichnung a;
  EXPECT_EQ(pool.BewertungSchreiben("01.02.2024/Film.txt", "Pool A", "Neu", pools, aktuell, a),
            BewertungAusgang::Fehlgeschlagen);
  EXPECT_EQ(lies(home_ / "nzb/01.02.2024/Film.txt"), vorher);
}

TEST_F(NzbPoolTest, TheIndexListsPoolsGrowsByOneRowAndStaysWholeWhenTheStoreFails) {
  // One index line per pool: each field, the last included, ends with a semicolon, and the line
  // ends with CR LF.
  const std::string alt = "Pool A;127.0.0.1;21;nzb;u;geheim;Erster;\r\n";
  test::dateiAnlegen(home_ / "NZBPoolIndex/NZBPoolIndex", alt);
  // The port "abc" and the empty description are written as they stand, which gives the two
  // semicolons at the end of the expected line.
  const PoolEintrag neu{"Pool B", "10.0.0.2", "abc", "/", "user", "pw", ""};
  {
    TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.ablegenVerweigern = {"NZBPoolIndex"}; return o; }());
    NzbPool pool(server.konto(), kLimits);
    Aufzeichnung a;
    const auto index = pool.PoolIndexLaden(a);
    // ASSERT rather than EXPECT, because the next lines dereference the result.
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), 1u);
    EXPECT_EQ((*index)[0].passwort, "geheim");
    // When the store is refused, the caller gets no index at all and the copy on the server stays
    // byte for byte the same.
    EXPECT_FALSE(pool.PoolIndexErweitern(neu, a));
    EXPECT_EQ(a.meldungen.back(), "Speichern des NZB-Pool-Index ist fehlgeschlagen !");
    EXPECT_EQ(lies(home_ / "NZBPoolIndex/NZBPoolIndex"), alt);
    for (const auto& s : a.stati) EXPECT_EQ(s.find("geheim"), std::string::npos) << s;
    PoolEintrag mitSemikolon = neu;
    // A semicolon inside a field would split it in two when the line is read back, so the entry is
    // refused with a message of its own.
    mitSemikolon.beschreibung = "a;b";
    EXPECT_FALSE(pool.PoolIndexErweitern(mitSemikolon, a));
    EXPECT_EQ(a.meldungen.back(), kFeldUnzulaessig);
  }
  TestFtpServer server(home_.path());
  NzbPool pool(server.konto(), kLimits);
  Aufzeichnung a;
  // On success the extended index is returned directly, so no second download is needed to show
  // the new pool.
  const auto index = pool.PoolIndexErweitern(neu, a);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->size(), 2u);
  EXPECT_EQ(a.meldungen.back(), "Anlage des NZB-Pool im Index war erfolgreich !");
  EXPECT_EQ(lies(home_ / "NZBPoolIndex/NZBPoolIndex"), alt + "Pool B;10.0.0.2;abc;/;user;pw;;\r\n");

  fs::remove(home_ / "NZBPoolIndex/NZBPoolIndex");
  Aufzeichnung ohne;
  // A missing index is reported as a failed download and gives an empty result, not an index with
  // no pools.
  EXPECT_FALSE(pool.PoolIndexLaden(ohne));
  EXPECT_TRUE(ohne.hatStatus("Herunterladen des NZB-Pool-Index ist fehlgeschlagen..."));
}

TEST_F(NzbPoolTest, LinkListRoundTripAndFavouritesStayLocal) {
  // The server's list contains a favourite row as well, and loading must leave it out.
  test::dateiAnlegen(home_ / "Linkliste", "Foren;http://forum.example;Forum;Usa;\r\nFavoriten;http://f.example;F;Usa;\r\n");
  TestFtpServer server(home_.path());
  Aufzeichnung a;
  auto links = LinklisteHolen(server.konto(), kLimits, a);
  ASSERT_TRUE(links);
  EXPECT_EQ(*links, (std::vector<Link>{{"Foren", "http://forum.example", "Forum", "Usa"}}));

  const Link neu{"Indexing", "https://index.example", "Ein Index", "Lettland"};
  // A link of any other category goes to the server's list, at its end, and the local favourites
  // file is not created.
  ASSERT_TRUE(LinkHinzufuegen(neu, lokal_ / "Daten/Favoriten.txt", server.konto(), kLimits, a));
  links = LinklisteHolen(server.konto(), kLimits, a);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->size(), 2u);
  EXPECT_EQ(links->back(), neu);
  EXPECT_FALSE(fs::exists(lokal_ / "Daten/Favoriten.txt"));

  const Link fav{"Favoriten", "http://mein.example", "Meins", "Deutschland"};
  test::dateiAnlegen(lokal_ / "Favoriten.txt", "Foren;http://x;X;Usa;\r\n");  // the older place
  ASSERT_TRUE(LinkHinzufuegen(fav, lokal_ / "Daten/Favoriten.txt", server.konto(), kLimits, a));
  EXPECT_EQ(FavoritenLaden(lokal_ / "Daten/Favoriten.txt", lokal_ / "Favoriten.txt"), std::vector<Link>{});
  ASSERT_TRUE(LinkHinzufuegen(fav, lokal_ / "Daten/Favoriten.txt", server.konto(), kLimits, a));
  EXPECT_EQ(FavoritenLaden(lokal_ / "Daten/Favoriten.txt", lokal_ / "Favoriten.txt"), std::vector<Link>{fav});
  EXPECT_FALSE(fs::exists(lokal_ / "Favoriten.txt"));

  platform::FtpKonto falsch = server.konto();
  falsch.passwort = "nein";
  Aufzeichnung f;
  EXPECT_FALSE(LinklisteHolen(falsch, kLimits, f));
  EXPECT_TRUE(f.hatStatus("Die Verbindung zur Link Liste fehlgeschlagen !"));
  // Both calls fail on the wrong password with the same wording, but loading reports it as a
  // status and adding as a message.
  EXPECT_FALSE(LinkHinzufuegen(neu, lokal_ / "Daten/Favoriten.txt", falsch, kLimits, f));
  EXPECT_EQ(f.meldungen.back(), "Die Verbindung zur Link Liste fehlgeschlagen !");
}

// Returns the MD5 digest as lower-case hex. The sixteen bytes give 32 characters.
std::string md5(std::string_view text) {
  unsigned char roh[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), roh, &n, EVP_md5(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  // The high half of the byte comes first and a leading zero is kept: 0x0A becomes "0a".
  for (unsigned i = 0; i < n; ++i) hex += {kHex[roh[i] >> 4], kHex[roh[i] & 15]};
  return hex;
}

TEST(PartnerHandshake, HashesTheAnswerWithCrLfAndTheConstant) {
  test::TestHttpServer http([](const test::TestHttpAnfrage&) {
    // The answer separates its lines with a bare LF, while the hash expected below is taken over
    // CR LF.
    return test::TestHttpAntwort{test::TestHttpAntwort::Art::Antworten, 200, "192.0.2.7\nzweite"};
  });
  const std::string basis = "http://" + http.adresse();
  const std::string konstante = "0123456789abcdef0123456789abcdef";
  platform::HttpKlient klient;
  // The hash function is passed in as a parameter, so the test can compute the expected address
  // with the same md5.
  const auto adresse = PartnerAdresse(klient, basis, konstante, md5);
  ASSERT_TRUE(adresse);
  EXPECT_EQ(*adresse, basis + "/zelv.php?id=" + md5("192.0.2.7\r\nzweite" + konstante));
  EXPECT_EQ(md5("192.0.2.7\r\nzweite" + konstante).size(), 32u);
  // Exactly one request is allowed, and the ASSERT protects the access to element 0 that follows.
  ASSERT_EQ(http.anfragen().size(), 1u);
  EXPECT_EQ(http.anfragen()[0].methode, "POST");
  EXPECT_EQ(http.anfragen()[0].ziel, "/zelv.php?request=ip");

  // From here on the server answers with status 500, which must give no address and a filled error
  // text.
  http.setzeBeantworter([](const test::TestHttpAnfrage&) {
    return test::TestHttpAntwort{test::TestHttpAntwort::Art::Antworten, 500, ""};
  });
  std::string fehler;
  EXPECT_FALSE(PartnerAdresse(klient, basis, konstante, md5, &fehler));
  EXPECT_FALSE(fehler.empty());
  // An existing CR LF is not doubled, a lone LF becomes CR LF, and the constant follows with no
  // separator.
  EXPECT_EQ(PartnerHashEingabe("a\r\nb\n", "K"), "a\r\nb\r\nK");
  // This test uses no fixture, so no TearDown clears the temporary folder for it.
  NZBPoolTempLoeschen();
}

}  // namespace
}  // namespace zelvarin::services
