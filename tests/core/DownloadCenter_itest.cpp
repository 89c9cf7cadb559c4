// The download and check runs end to end: real lines against the scripted
// news server on loopback, the dispatcher, and the decoders.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <set>

#include "core/base/Hilfsfunktionen.h"
#include "core/codec/Crc32.h"
#include "core/queue/NzbImport.h"
#include "core/run/DateiDecodieren.h"
#include "core/run/Direktausgabe.h"
#include "core/run/Dispatcher.h"
#include "core/run/DownloadCenter.h"
#include "lines/Leitungen.h"
#include "support/Dateien.h"
#include "support/KleinesDateisystem.h"
#include "support/LaufFixture.h"
#include "support/NzbBuilder.h"
#include "support/TestNewsServer.h"

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// yEnc body of part `teil` (1-based) of `daten` cut into `teilGroesse` pieces.
std::string yencTeil(const std::string& name, const std::string& daten, std::size_t teilGroesse, int teil) {
  const int teile = static_cast<int>((daten.size() + teilGroesse - 1) / teilGroesse);
  const std::size_t anfang = static_cast<std::size_t>(teil - 1) * teilGroesse;
  const std::string_view stueck = std::string_view(daten).substr(anfang, teilGroesse);
  std::string out = "=ybegin part=" + std::to_string(teil) + " total=" + std::to_string(teile) +
                    " line=128 size=" + std::to_string(daten.size()) + " name=" + name + "\r\n";
  out += "=ypart begin=" + std::to_string(anfang + 1) + " end=" + std::to_string(anfang + stueck.size()) + "\r\n";
  std::string zeile;
  for (std::size_t i = 0; i < stueck.size(); ++i) {
    const auto c = static_cast<unsigned char>(static_cast<unsigned char>(stueck[i]) + 42);
    const bool rand = zeile.empty() || i + 1 == stueck.size();
    if (c == 0 || c == '\n' || c == '\r' || c == '=' || (rand && (c == ' ' || c == '\t')) ||
        (zeile.empty() && c == '.')) {
      zeile += '=';
      zeile += static_cast<char>(c + 64);
    } else {
      zeile += static_cast<char>(c);
    }
    if (zeile.size() >= 128) out += zeile + "\r\n", zeile.clear();
  }
  if (!zeile.empty()) out += zeile + "\r\n";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", CRC32Chain(0, stueck.data(), stueck.size()));
  out += "=yend size=" + std::to_string(stueck.size()) + " part=" + std::to_string(teil) + " pcrc32=" + crc + "\r\n";
  return out;
}

std::string zufall(std::size_t n, unsigned saat) { return test::zufallsBytes(n, saat); }

// Part `teil` of `daten` as plain text lines (hex), which no decoder takes:
// such an article goes to its own cache file.
std::string textTeil(const std::string& daten, std::size_t teilGroesse, int teil) {
  const std::string_view stueck =
      std::string_view(daten).substr(static_cast<std::size_t>(teil - 1) * teilGroesse, teilGroesse);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < stueck.size(); ++i) {
    out += kHex[static_cast<unsigned char>(stueck[i]) >> 4];
    out += kHex[static_cast<unsigned char>(stueck[i]) & 15];
    if (i % 64 == 63 || i + 1 == stueck.size()) out += "\r\n";
  }
  return out;
}

class LaufITest : public test::LaufTest {
 protected:
  static constexpr std::size_t kTeil = 20000;

  void SetUp() override {
    test::LaufTest::SetUp();
    // Waits and periods run 50 times faster. The limits that judge a line as
    // failed (connect, reply, stall) only 5 times: a loaded machine must not
    // trip them by chance. A test of one of them sets it itself.
    Zeitvorgaben z = skaliert(Zeitvorgaben{}, 0.02);
    const Zeitvorgaben grenzen = skaliert(Zeitvorgaben{}, 0.2);
    z.verbindungsAufbau = grenzen.verbindungsAufbau;
    z.antwortFrist = grenzen.antwortFrist;
    z.stillstand = grenzen.stillstand;
    setzeZeitvorgaben(z);
    aendereEinstellungen([&](Einstellungen& e) {
      e.HostName = server.host();
      e.Port = std::stoi(server.port());
      e.PortSSL = true;
      e.Username = "nutzer";
      e.Password = "geheim";
      e.TarifLeitungen = 4;
    });
    lines::LeitungenOptionen o;
    o.ports = {{{std::stoi(server.port()), false}, {80, false}, {443, true}, {563, true}}};
    pool = std::make_unique<lines::Leitungen>(o);
  }
  void TearDown() override {
    pool.reset();
    test::LaufTest::TearDown();
  }

  // Posts `daten` as file `name` in parts and adds it to the NZB.
  void posten(const std::string& name, const std::string& daten, std::vector<int> fehlend = {},
              std::size_t teil = kTeil, bool alsText = false) {
    test::NzbDatei d;
    d.subject = "\"" + name + "\" yEnc";
    const int teile = static_cast<int>((daten.size() + teil - 1) / teil);
    for (int t = 1; t <= teile; ++t) {
      const std::string id = name + "." + std::to_string(t) + "@zelvarin.test";
      d.segments.push_back({id, static_cast<std::int64_t>(teil), t});
      if (std::find(fehlend.begin(), fehlend.end(), t) == fehlend.end())
        server.artikel({id, "Subject: " + name + "\r\n",
                        alsText ? textTeil(daten, teil, t) : yencTeil(name, daten, teil, t)});
    }
    nzb.push_back(d);
    quellen[name] = daten;
  }
  void importieren() {
    const fs::path datei = home.path() / "job.nzb";
    test::nzbSchreiben(datei, nzb);
    ASSERT_TRUE(NZBLaden(liste, datei).gelesen);
  }
  std::optional<std::string> ausgabe(const std::string& name) const {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(download(), ec); it != fs::recursive_directory_iterator();
         ++it)
      if (it->path().filename() == name) {
        std::ifstream in(it->path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
    return std::nullopt;
  }
  void langsameBodies(std::chrono::milliseconds pause, std::size_t bytes) {
    test::TestRegel langsam;
    langsam.tropfenPause = pause;
    langsam.tropfenBytes = bytes;
    server.regel("BODY", langsam);
  }
  int bodies(const std::string& id) const {
    int n = 0;
    for (const auto& b : server.befehle()) n += b == "BODY <" + id + ">";
    return n;
  }

  test::TestNewsServer server;
  std::unique_ptr<lines::Leitungen> pool;
  TTransferListe liste;
  std::vector<test::NzbDatei> nzb;
  std::map<std::string, std::string> quellen;
};

TEST_F(LaufITest, MultiFileJobDownloadsAndDecodesToTheSourceBytes) {
  posten("eins.bin", zufall(5 * kTeil + 123, 1));
  posten("zwei.bin", zufall(3 * kTeil, 2));
  posten("drei.bin", zufall(777, 3));
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  for (const auto& [name, daten] : quellen) {
    auto inhalt = ausgabe(name);
    ASSERT_TRUE(inhalt) << name;
    EXPECT_TRUE(*inhalt == daten) << name;
  }
  for (const auto& z : liste.Items()) EXPECT_EQ(z->Status(), kDownloadErfolgreich) << z->Name();
  ASSERT_EQ(ui->dialoge().size(), 1u);
  EXPECT_EQ(ui->dialoge()[0].titel, "Download beendet...");
}

// Six posts of one file name (reposts, say) and the user's own file of that
// name in the folder: every row ends decoded, and no file replaces another.
TEST_F(LaufITest, RowsThatDecodeToOneNameKeepEachFileAndTheOneAlreadyThere) {
  std::vector<std::string> posts;
  for (int n = 0; n < 6; ++n) {
    posts.push_back(zufall(2 * kTeil + 100 * static_cast<std::size_t>(n + 1), 40 + static_cast<unsigned>(n)));
    test::NzbDatei d;
    d.subject = "\"gleich.bin\" yEnc (" + std::to_string(n) + ")";
    for (int t = 1; t <= 3; ++t) {
      const std::string id = "gleich" + std::to_string(n) + "." + std::to_string(t) + "@zelvarin.test";
      d.segments.push_back({id, static_cast<std::int64_t>(kTeil), t});
      server.artikel({id, "Subject: gleich.bin\r\n", yencTeil("gleich.bin", posts.back(), kTeil, t)});
    }
    nzb.push_back(d);
  }
  ASSERT_NO_FATAL_FAILURE(importieren());
  ASSERT_EQ(liste.Count(), 6);
  const fs::path ziel = ZielVerzeichnis(download(), liste.Item(0)->Verzeichnis(), liste.Item(0)->Gruppe());
  test::dateiSchreiben(ziel / "gleich.bin", "die Datei des Nutzers");
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  for (const auto& z : liste.Items()) EXPECT_EQ(z->Status(), kDownloadErfolgreich) << z->Name();
  EXPECT_EQ(test::dateiInhalt(ziel / "gleich.bin"), "die Datei des Nutzers");
  std::multiset<std::string> soll(posts.begin(), posts.end()), ist;
  for (int n = 2; n <= 7; ++n) ist.insert(test::dateiInhalt(ziel / ("gleich (" + std::to_string(n) + ").bin")));
  EXPECT_TRUE(ist == soll);
  EXPECT_EQ(std::distance(fs::directory_iterator(ziel), fs::directory_iterator()), 7);
}

TEST_F(LaufITest, CheckRunFailsTheRowWithAMissingArticleAndPassesTheCompleteOne) {
  posten("luecke.bin", zufall(4 * kTeil, 4), {3});
  posten("ganz.bin", zufall(2 * kTeil, 5));
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  dc.PruefungStarten();
  auto item = liste.Items();
  ASSERT_EQ(item.size(), 2u);
  EXPECT_EQ(letzterStatus(item[0]->Name()), kPruefungFehlgeschlagen);
  EXPECT_EQ(letzterStatus(item[1]->Name()), kPruefungErfolgreich);
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Prüfen: 0 / Fehler: 1 / Gesamt: 6"});
  for (const auto& z : item) EXPECT_EQ(z->Status(), kWarteAufDownload);
  for (const auto& b : server.befehle()) EXPECT_NE(b.rfind("BODY", 0), 0u) << b;
}

TEST_F(LaufITest, ACheckRunLogsEachLineInOnce) {
  posten("ganz.bin", zufall(12 * kTeil, 6));
  importieren();
  DownloadCenter dc(liste, *pool, umgebung);
  dc.PruefungStarten();
  EXPECT_EQ(statusVon(liste.Item(0)->Name()).back(), kPruefungErfolgreich);
  // The run's own connect of its four lines is the only one: the watchdog
  // does not connect them once more.
  int anmeldungen = 0;
  for (const auto& b : server.befehle()) anmeldungen += b.rfind("AUTHINFO USER", 0) == 0;
  EXPECT_EQ(anmeldungen, 4);
  EXPECT_EQ(server.verbindungenGesamt(), 4u);
}

// A body too large to hold in memory goes to its cache file; the row's decode
// joins it with the parts decoded on arrival.
TEST_F(LaufITest, AnOversizedBodyGoesToItsCacheFileAndTheRowStillDecodes) {
  constexpr std::size_t kGross = (std::size_t{16} << 20) + 1000;
  posten("gross.bin", zufall(kGross + 5000, 10), {}, kGross);
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(ausgabe("gross.bin") == quellen["gross.bin"]);
  EXPECT_TRUE(fs::is_empty(cache()));
}

TEST_F(LaufITest, MissingArticleFailsTheDecodeAndKeepsTheCache) {
  posten("fehlt.bin", zufall(3 * kTeil, 6), {2});
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDecodierenFehlgeschlagen);
  const auto zeile = liste.Item(0);
  EXPECT_TRUE(ArtikelImCache(cache(), *zeile, "fehlt.bin.1@zelvarin.test"));
  EXPECT_FALSE(ArtikelImCache(cache(), *zeile, "fehlt.bin.2@zelvarin.test"));
  EXPECT_TRUE(ArtikelImCache(cache(), *zeile, "fehlt.bin.3@zelvarin.test"));
}

TEST_F(LaufITest, StopMidRowKeepsItWaitingAndTheNextRunFetchesOnlyWhatIsMissing) {
  posten("stopp.bin", zufall(12 * kTeil, 7));
  ASSERT_NO_FATAL_FAILURE(importieren());
  langsameBodies(2ms, 2000);
  DownloadCenter dc(liste, *pool, umgebung);
  auto lauf = std::async(std::launch::async, [&] { dc.DownloadStarten(); });
  const auto zeile = liste.Item(0);
  ASSERT_TRUE(warteBis([&] { return ArtikelImCache(cache(), *zeile, "stopp.bin.1@zelvarin.test"); }, 20s));
  dc.DownloadAbbrechen();
  lauf.get();
  ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 20s));
  auto item = liste.Item(0);
  EXPECT_EQ(item->Status(), kWarteAufDownload);
  EXPECT_EQ(letzterDialog(),
            "Der Dateitransfer wurde unterbrochen. Er kann aber jederzeit fortgesetzt werden. Einfach den "
            "Download erneut starten...");

  std::vector<std::string> imCache;
  for (int t = 1; t <= 12; ++t) {
    const std::string id = "stopp.bin." + std::to_string(t) + "@zelvarin.test";
    if (ArtikelImCache(cache(), *item, id)) imCache.push_back(id);
  }
  ASSERT_FALSE(imCache.empty());
  std::map<std::string, int> vorher;
  for (const auto& id : imCache) vorher[id] = bodies(id);
  server.keineRegeln();
  dc.DownloadStarten();
  EXPECT_EQ(item->Status(), kDownloadErfolgreich);
  for (const auto& id : imCache) EXPECT_EQ(bodies(id), vorher[id]) << id << " was fetched again";
  EXPECT_TRUE(ausgabe("stopp.bin") == quellen["stopp.bin"]);
}

// The run took its settings at its start: folders changed meanwhile are the
// next run's.
TEST_F(LaufITest, ASettingsChangeDuringARunReachesOnlyTheNextRun) {
  posten("wert.bin", zufall(8 * kTeil, 11));
  ASSERT_NO_FATAL_FAILURE(importieren());
  langsameBodies(2ms, 2000);
  const fs::path anderer = home.path() / "anderer";
  fs::create_directories(anderer / "Download");
  fs::create_directories(anderer / "Cache");
  DownloadCenter dc(liste, *pool, umgebung);
  auto lauf = std::async(std::launch::async, [&] { dc.DownloadStarten(); });
  const auto zeile = liste.Item(0);
  ASSERT_TRUE(warteBis([&] { return ArtikelImCache(cache(), *zeile, "wert.bin.1@zelvarin.test"); }, 20s));
  aendereEinstellungen([&](Einstellungen& e) {
    e.DownloadVerzeichnis = (anderer / "Download").string();
    e.CacheVerzeichnis = (anderer / "Cache").string();
  });
  server.keineRegeln();
  lauf.get();
  EXPECT_EQ(zeile->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(ausgabe("wert.bin") == quellen["wert.bin"]);
  EXPECT_TRUE(fs::is_empty(anderer / "Download"));
  EXPECT_TRUE(fs::is_empty(anderer / "Cache"));
}

TEST_F(LaufITest, StallMidBodyRestartsTheRowAndTheFileStillDecodes) {
  posten("stau.bin", zufall(6 * kTeil, 8));
  ASSERT_NO_FATAL_FAILURE(importieren());
  test::TestRegel stau;
  stau.stoerung = test::TestRegel::Stoerung::Stocken;
  stau.nachBytes = 3000;
  stau.mal = 1;
  server.regel("BODY", stau);
  Zeitvorgaben z = zeitvorgaben();
  z.stillstand = Millis(1000);  // well below the reply limit, which would end the stall too
  setzeZeitvorgaben(z);
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(ausgabe("stau.bin") == quellen["stau.bin"]);
  auto s = ui->statusTexte();
  EXPECT_LE(std::count(s.begin(), s.end(), "Beginne mit dem Download der ausgewählten Dateien..."), 2);
}

TEST_F(LaufITest, FullDiskStopsTheRunWithItsMessage) {
  posten("voll.bin", zufall(10 * kTeil, 9));
  ASSERT_NO_FATAL_FAILURE(importieren());
  langsameBodies(5ms, 1000);
  umgebung.festplattenWache = true;
  umgebung.freierPlatz = [](const fs::path&) { return std::optional<std::uint64_t>(50ull << 20); };
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(dialogTexte(),
            std::vector<std::string>{"Der Download wurde abgebrochen da der Festplattenplatz erschöpft ist !"});
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
}

// Base64 in lines of 76 symbols, as posting tools write it.
std::string base64Zeilen(const std::string& daten) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text, zeile;
  for (std::size_t i = 0; i < daten.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, daten.size() - i);
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k)
      bits = bits << 8 | (k < n ? static_cast<unsigned char>(daten[i + k]) : 0u);
    for (std::size_t s = 0; s < 4; ++s) zeile += s <= n ? kAlphabet[(bits >> (18 - 6 * s)) & 63] : '=';
    if (zeile.size() == 76) text += zeile + "\r\n", zeile.clear();
  }
  if (!zeile.empty()) text += zeile + "\r\n";
  return text;
}

// One file per article with its MIME fields in the article's head, as
// posting tools write it, beside a multi-part MIME body and a yEnc post.
TEST_F(LaufITest, SinglePartMimeBase64PostDecodesByTheFieldsOfItsHead) {
  const std::string einzeln = zufall(30000, 13), anhang = zufall(5000, 14);
  server.artikel({"einzeln@zelvarin.test",
                  "Subject: [ einzeln.bin ] (001/001)\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: Application/Octet-Stream; name=\"einzeln.bin\"\r\nContent-Transfer-Encoding: Base64\r\n",
                  base64Zeilen(einzeln)});
  server.artikel({"mehrteilig@zelvarin.test",
                  "Subject: anhang.bin\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"==b1\"\r\n",
                  "--==b1\r\nContent-Type: text/plain\r\n\r\nAnbei.\r\n--==b1\r\n"
                  "Content-Type: application/octet-stream; name=\"anhang.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                      base64Zeilen(anhang) + "--==b1--\r\n"});
  for (const auto& [subject, id] : {std::pair{"[ einzeln.bin ] (001/001)", "einzeln@zelvarin.test"},
                                    std::pair{"anhang.bin", "mehrteilig@zelvarin.test"}}) {
    test::NzbDatei d;
    d.subject = subject;
    d.segments.push_back({id, 40000, 1});
    nzb.push_back(d);
  }
  posten("yenc.bin", zufall(2 * kTeil + 5, 15));
  importieren();
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  for (const auto& z : liste.Items()) EXPECT_EQ(z->Status(), kDownloadErfolgreich) << z->Name();
  EXPECT_TRUE(ausgabe("einzeln.bin") == einzeln);
  EXPECT_TRUE(ausgabe("anhang.bin") == anhang);
  EXPECT_TRUE(ausgabe("yenc.bin") == quellen["yenc.bin"]);
  EXPECT_TRUE(fs::is_empty(cache()));
}

// A server that does not know HEAD at all (answers 500, "command not
// recognised"), like some small test servers.
class OhneHeadTest : public LaufITest {
 protected:
  void SetUp() override {
    LaufITest::SetUp();
    aendereEinstellungen([](Einstellungen& e) { e.Logs = true; });  // the line logs are shown
    test::TestRegel r;
    r.antwort = "500 Unknown command";
    server.regel("HEAD", r);
  }
  std::size_t befehle(const std::string& verb) const {
    std::size_t n = 0;
    for (const auto& b : server.befehle()) n += b.rfind(verb, 0) == 0;
    return n;
  }
};

TEST_F(OhneHeadTest, DownloadFetchesEveryArticleByBodyAlone) {
  posten("ohnekopf.bin", zufall(9 * kTeil + 17, 11));
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.DownloadStarten(); }));
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(ausgabe("ohnekopf.bin") == quellen["ohnekopf.bin"]);
  EXPECT_EQ(leitungsLogZeilen("Der Server kennt den Befehl HEAD nicht, Artikel werden ohne Kopfabfrage geladen"), 1u);
  // Only the articles handed out before the first 500 came back asked HEAD.
  EXPECT_LE(befehle("HEAD "), 4u);
  EXPECT_EQ(befehle("BODY "), 10u);
  EXPECT_EQ(leitungsLogZeilen("wird getrennt und in 5 Sekunden wieder hergestellt"), 0u);
}

TEST_F(OhneHeadTest, CheckRunStopsWithItsReason) {
  posten("pruef.bin", zufall(3 * kTeil, 12));
  ASSERT_NO_FATAL_FAILURE(importieren());
  DownloadCenter dc(liste, *pool, umgebung);
  ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.PruefungStarten(); }));
  EXPECT_GE(leitungsLogZeilen("Der Server kennt den Befehl HEAD nicht, eine Prüfung der Artikel ist nicht möglich. "
                      "Beende die Prüfung !"),
            1u);
  EXPECT_EQ(dialogTexte(),
            std::vector<std::string>{"Die Dateiprüfung wurde unterbrochen. Sie kann aber jederzeit fortgesetzt werden."});
  EXPECT_NE(letzterStatus(liste.Item(0)->Name()), kPruefungErfolgreich);
  EXPECT_EQ(befehle("BODY "), 0u);
}

// --- hostile servers ----------------------------------------------------------

test::TestRegel zweiZweiZweiDannZu(const std::string& id) {
  test::TestRegel r;
  r.antwort = "222 0 <" + id + ">";
  r.stoerung = test::TestRegel::Stoerung::Schliessen;
  r.nachBytes = 1000;
  return r;
}

TEST_F(LaufITest, AnArticleThatKeepsFailingIsGivenUpAndTheRowEndsAsWithAMissingOne) {
  struct Fall {
    const char* name;
    std::function<test::TestRegel(const std::string& id)> regel;
  };
  const Fall faelle[] = {
      {"zu.bin", zweiZweiZweiDannZu},
      {"endlos.bin",
       [](const std::string& id) {
         test::TestRegel r;
         r.antwort = "222 0 <" + id + ">";
         r.stoerung = test::TestRegel::Stoerung::Endlos;
         r.muster = std::string(126, 'k') + "\r\n";
         return r;
       }},
      {"fremd.bin",
       [](const std::string&) {
         test::TestRegel r;
         r.antwort = "222 0 <fremd@zelvarin.test>\r\nfremd\r\n.";
         return r;
       }},
  };
  aendereEinstellungen([](Einstellungen& e) { e.Logs = true; });  // the line logs are shown
  unsigned saat = 20;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    nzb.clear();
    posten(f.name, zufall(3 * kTeil, saat++));
    importieren();
    const std::string schlecht = std::string(f.name) + ".2@zelvarin.test";
    server.regel("BODY <" + schlecht + ">", f.regel(schlecht));
    const std::size_t vorher = server.verbindungenGesamt();
    DownloadCenter dc(liste, *pool, umgebung);
    ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.DownloadStarten(); }));
    const auto zeile = liste.Item(liste.Count() - 1);
    EXPECT_EQ(zeile->Status(), kDecodierenFehlgeschlagen);
    EXPECT_EQ(bodies(schlecht), kFehlversucheJeArtikel);
    EXPECT_EQ(leitungsLogZeilen("Artikel " + schlecht + " ist 3 mal in Folge fehlgeschlagen"), 1u);
    // The first login of each line and one per failed try.
    EXPECT_LE(server.verbindungenGesamt() - vorher, 4u + kFehlversucheJeArtikel);
    // The good parts stay for another try; nothing is left of the bad one.
    EXPECT_TRUE(ArtikelImCache(cache(), *zeile, std::string(f.name) + ".1@zelvarin.test"));
    EXPECT_TRUE(ArtikelImCache(cache(), *zeile, std::string(f.name) + ".3@zelvarin.test"));
    EXPECT_FALSE(ArtikelImCache(cache(), *zeile, schlecht));
    for (const auto& e : fs::directory_iterator(cache()))
      EXPECT_EQ(e.path().filename().string().find(".teil"), std::string::npos) << e.path();
  }
}

TEST_F(LaufITest, ARunThatCannotMakeProgressEndsWithTheNoConnectionMessage) {
  // Every line logs in, and every article breaks its connection.
  aendereEinstellungen([](Einstellungen& e) { e.TarifLeitungen = 2; });
  posten("nie.bin", zufall(30 * kTeil, 30));
  importieren();
  for (int t = 1; t <= 30; ++t) {
    const std::string id = "nie.bin." + std::to_string(t) + "@zelvarin.test";
    server.regel("BODY <" + id + ">", zweiZweiZweiDannZu(id));
  }
  DownloadCenter dc(liste, *pool, umgebung);
  ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.DownloadStarten(); }));
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Es konnte keine Verbindung zu den Usenetservern hergestellt "
                                                    "werden. Der Download wurde abgebrochen !"});
  // Each line gives up after eight failures in a row, each with a login.
  EXPECT_LE(server.verbindungenGesamt(), 2u * (1 + 8 + 1));
  ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 20s));
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
}

TEST_F(LaufITest, NoConnectableLineEndsWithTheNoConnectionMessage) {
  posten("nie.bin", zufall(kTeil, 10));
  ASSERT_NO_FATAL_FAILURE(importieren());
  server.setzeKonto("nutzer", "anderes");
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Es konnte keine Verbindung zu den Usenetservern hergestellt "
                                                    "werden. Der Download wurde abgebrochen !"});
  // The run ends at once; its dispatcher sets the row waiting once its
  // lines have let go.
  ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 20s));
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
}

// A login the server refuses is tried once in a run, not by every line
// again and again: the run ends as with no connection, the server's reply
// is in the error log (the password nowhere) and stays in the status bar.
TEST_F(LaufITest, ARefusedLoginIsTriedOnceAndTheStatusBarSaysWhy) {
  struct Fall {
    const char* antwort;
    bool pruefung;
  };
  const Fall faelle[] = {
      {"481 Authentication failed", false},
      {"481 Authentication failed", true},
      {"482 Authentication commands issued out of sequence", false},
      {"502 Permission denied", false},
  };
  posten("nie.bin", zufall(kTeil, 10));
  ASSERT_NO_FATAL_FAILURE(importieren());
  aendereEinstellungen([](Einstellungen& e) { e.DebugModus = "1"; });  // the error log is written
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.antwort) + (f.pruefung ? ", check run" : ""));
    server.keineRegeln();
    if (std::string_view(f.antwort).starts_with("481")) {
      server.setzeKonto("nutzer", "anderes");
    } else {
      server.setzeKonto("nutzer", "geheim");
      test::TestRegel r;
      r.antwort = f.antwort;
      server.regel("AUTHINFO", r);
    }
    ui->vergessen();
    const std::size_t vorher = server.befehle().size();
    DownloadCenter dc(liste, *pool, umgebung);
    ASSERT_TRUE(endetVonSelbst(dc, [&] { f.pruefung ? dc.PruefungStarten() : dc.DownloadStarten(); }));
    const auto befehle = server.befehle();
    const auto anmeldungen = std::count_if(befehle.begin() + static_cast<std::ptrdiff_t>(vorher), befehle.end(),
                                           [](const std::string& b) { return b.starts_with("AUTHINFO USER"); });
    EXPECT_EQ(anmeldungen, 1);
    EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Es konnte keine Verbindung zu den Usenetservern hergestellt "
                                                      "werden. Der Download wurde abgebrochen !"});
    EXPECT_EQ(ui->letzterStatus(), std::string("Anmeldung abgelehnt: ") + f.antwort);
    std::size_t imFehlerLog = 0;
    for (const auto& z : ui->memoVerlauf(kFehlerLog)) imFehlerLog += z.find(f.antwort) != std::string::npos;
    EXPECT_EQ(imFehlerLog, 1u);
    for (int memo = 1; memo <= kFehlerLog; ++memo)
      for (const auto& z : ui->memoVerlauf(memo)) EXPECT_EQ(z.find("geheim"), std::string::npos) << z;
    ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 20s));
  }
}

// The cache or the download folder on a small tmpfs that fills up during the
// run. Skips where this process cannot mount.
class VolleFestplatteITest : public LaufITest {
 protected:
  void SetUp() override {
    // Before the lines' threads start: they must live where the mount is.
    std::string grund;
    if (!test::KleinesDateisystem::moeglich(&grund)) GTEST_SKIP() << grund;
    LaufITest::SetUp();
  }
  void TearDown() override {
    platte.reset();
    LaufITest::TearDown();
  }

  void kleinePlatte(const fs::path& ordner, std::size_t bytes) {
    platte = std::make_unique<test::KleinesDateisystem>(ordner, bytes);
  }
  // The run with a bound on its time: a run that fetches without end is
  // stopped, and then it did not end by itself.
  Laufende laufen(DownloadCenter& dc) {
    Laufende ende;
    EXPECT_TRUE(endetVonSelbst(dc, [&] { ende = dc.DownloadStarten(); }, 20s)) << "the run did not end by itself";
    return ende;
  }
  // BODY commands by message-ID, of the articles of file `name`.
  std::map<std::string, int> bodiesJeArtikel(const std::string& name) const {
    std::map<std::string, int> n;
    for (const auto& b : server.befehle())
      if (b.rfind("BODY <" + name + ".", 0) == 0) ++n[b.substr(6, b.size() - 7)];
    return n;
  }
  std::size_t statusAnzahl(const std::string& text) const {
    const auto s = ui->statusTexte();
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), text));
  }
  bool teilDateiUebrig() const {
    for (const auto& e : fs::directory_iterator(cache()))
      if (e.path().filename().string().find(".teil") != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<test::KleinesDateisystem> platte;
};

// A write into the cache that fails (no room) ends the run with the disk-full
// message at once: the article is not fetched again and again, and what was
// fetched stays for the next run. Articles that the row's working file takes
// (yEnc) and articles that go to their own cache files (text).
TEST_F(VolleFestplatteITest, AFullCacheStopsTheRunAndKeepsWhatWasFetched) {
  for (const bool alsText : {false, true}) {
    SCOPED_TRACE(alsText ? "text articles in cache files" : "yEnc articles in the working file");
    const std::string name = alsText ? "text.bin" : "yenc.bin";
    kleinePlatte(cache(), 200 << 10);
    posten(name, zufall(30 * kTeil, 20), {}, kTeil, alsText);
    liste.Clear();
    importieren();
    const auto zeile = liste.Item(0);
    ui->vergessen();
    DownloadCenter dc(liste, *pool, umgebung);

    const Laufende ende = laufen(dc);
    EXPECT_EQ(ende.art, Laufende::Art::FestplatteVoll);
    EXPECT_EQ(dialogTexte(),
              std::vector<std::string>{"Der Download wurde abgebrochen da der Festplattenplatz erschöpft ist !"});
    EXPECT_EQ(statusAnzahl("Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !"), 1u);
    ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 20s));
    EXPECT_EQ(zeile->Status(), kWarteAufDownload);
    const auto erster = bodiesJeArtikel(name);
    for (const auto& [id, n] : erster) EXPECT_EQ(n, 1) << id << " was fetched again";
    EXPECT_LT(erster.size(), 30u);
    std::vector<std::string> behalten;
    for (const auto& id : zeile->Articles())
      if (ArtikelImCache(cache(), *zeile, id)) behalten.push_back(id);
    EXPECT_FALSE(behalten.empty());
    EXPECT_FALSE(teilDateiUebrig());

    // With room again the next run fetches only what is missing.
    platte->groesse(16 << 20);
    dc.DownloadStarten();
    const auto zweiter = bodiesJeArtikel(name);
    for (const auto& id : behalten) EXPECT_EQ(zweiter.at(id), 1) << id << " was fetched again";
    for (const auto& [id, n] : zweiter) EXPECT_LE(n, 2) << id;
    EXPECT_EQ(zweiter.size(), 30u);
    if (!alsText) {
      EXPECT_EQ(zeile->Status(), kDownloadErfolgreich);
      EXPECT_TRUE(ausgabe(name) == quellen[name]);
    }
    platte.reset();
    nzb.clear();
  }
}

// The decode that cannot write its file into the download folder ends the run
// the same way; the row waits with its articles, so the next run only decodes.
TEST_F(VolleFestplatteITest, AFullDownloadFolderStopsTheRunAndTheNextRunFetchesNothing) {
  kleinePlatte(download(), 64 << 10);
  posten("gross.bin", zufall(10 * kTeil, 21));
  importieren();
  DownloadCenter dc(liste, *pool, umgebung);

  EXPECT_EQ(laufen(dc).art, Laufende::Art::FestplatteVoll);
  EXPECT_EQ(dialogTexte(),
            std::vector<std::string>{"Der Download wurde abgebrochen da der Festplattenplatz erschöpft ist !"});
  EXPECT_EQ(statusAnzahl("Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"), 1u);
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
  const auto erster = bodiesJeArtikel("gross.bin");
  EXPECT_EQ(erster.size(), 10u);
  for (const auto& [id, n] : erster) EXPECT_EQ(n, 1) << id << " was fetched again";

  platte->groesse(4 << 20);
  EXPECT_EQ(dc.DownloadStarten().art, Laufende::Art::Fertig);
  EXPECT_EQ(bodiesJeArtikel("gross.bin"), erster);
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(ausgabe("gross.bin") == quellen["gross.bin"]);
}

}  // namespace
}  // namespace zelvarin::core
