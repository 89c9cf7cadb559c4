// The whole engine against a real INN: multi-part files posted by a real
// outside encoder (uuenview: yEnc, UU and MIME Base64, posted by the fixture
// script over IHAVE), an NZB of their message-IDs, and download and check
// runs with four authenticated lines over the plain and the TLS port; the
// headless driver once as its own program.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "core/base/Hilfsfunktionen.h"
#include "core/queue/NzbImport.h"
#include "core/run/DownloadCenter.h"
#include "lines/Leitungen.h"
#include "support/InnZustand.h"
#include "support/Kindprozess.h"
#include "support/LaufFixture.h"
#include "support/NzbBuilder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string lies(const fs::path& pfad) {
  std::ifstream f(pfad, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> zeilenVon(const fs::path& pfad) {
  std::istringstream in(lies(pfad));
  std::vector<std::string> z;
  for (std::string zeile; std::getline(in, zeile);)
    if (!zeile.empty()) z.push_back(zeile);
  return z;
}

// The kinds the fixture script posted, by the name of their files there.
const char* const kArten[] = {"yenc", "uu", "b64"};

struct Programmlauf {
  int rc = -1;  // -1: killed after the time limit
  std::string ausgabe;
};

// Runs `argv` with its standard output in a pipe, for at most `frist`; a
// program still running then is killed by its pid.
[[maybe_unused]] Programmlauf ausfuehren(const std::vector<std::string>& argv, std::chrono::seconds frist) {
  test::Kindprozess programm(argv);
  const auto ende = programm.warten(frist);
  std::cerr << ende.fehler;
  Programmlauf lauf;
  lauf.ausgabe = ende.ausgabe;
  if (ende.vonSelbst) lauf.rc = ende.rc;
  return lauf;
}

class EngineInterop : public test::LaufTest {
 protected:
  void SetUp() override {
    test::LaufTest::SetUp();
    auto zustand = test::innZustandLesen(ZELVARIN_INN_ZUSTAND, {"E2E_SKIP"});
    if (zustand.skipGrund) GTEST_SKIP() << *zustand.skipGrund;
    wert = std::move(zustand.wert);
    // The program's own waiting times: a real server on a busy machine.
    setzeZeitvorgaben(Zeitvorgaben{});
  }
  void TearDown() override {
    pool.reset();
    test::LaufTest::TearDown();
  }

  fs::path artikel(const std::string& datei) { return fs::path(wert["ARTICLES"]) / datei; }
  std::string erste(const std::string& datei) {
    const auto z = zeilenVon(artikel(datei));
    return z.empty() ? std::string() : z.front();
  }

  // The NZB entry of one posted file, as an indexer would write it.
  test::NzbDatei datei(const std::string& art) {
    test::NzbDatei d;
    d.subject = erste("e2e-" + art + ".subject");
    d.groups = {"test.zelvarin"};
    int teil = 0;
    for (const auto& id : zeilenVon(artikel("e2e-" + art + ".ids"))) {
      ++teil;
      const auto bytes = fs::file_size(artikel("e2e-" + art + "." + std::to_string(teil) + ".body"));
      d.segments.push_back({id, static_cast<std::int64_t>(bytes), teil});
    }
    return d;
  }
  std::vector<test::NzbDatei> alleDateien() {
    std::vector<test::NzbDatei> d;
    for (const char* art : kArten) d.push_back(datei(art));
    return d;
  }

  // Four authenticated lines to the plain or the TLS port, trusting the
  // fixture's CA.
  void verbindung(bool tls) {
    const int port = std::stoi(wert[tls ? "TLS_PORT" : "PLAIN_PORT"]);
    aendereEinstellungen([&](Einstellungen& e) {
      e.HostName = wert["HOST"];
      e.Port = port;
      e.PortSSL = true;
      e.Username = wert["USER"];
      e.Password = wert["PASS"];
      e.TarifLeitungen = 4;
    });
    lines::LeitungenOptionen o;
    o.ports = {{{tls ? 119 : port, false}, {80, false}, {443, true}, {tls ? port : 563, true}}};
    o.tls = std::make_shared<platform::TlsKontext>(wert["CA_FILE"]);
    pool = std::make_unique<lines::Leitungen>(o);
  }
  fs::path nzbSchreiben(const std::vector<test::NzbDatei>& dateien) {
    const fs::path nzb = home.path() / "job.nzb";
    test::nzbSchreiben(nzb, dateien);
    return nzb;
  }
  void importieren(const std::vector<test::NzbDatei>& dateien) {
    ASSERT_TRUE(NZBLaden(liste, nzbSchreiben(dateien)).gelesen);
    ASSERT_EQ(liste.Items().size(), dateien.size());
  }

  // The decoded file `name` below `ordner`.
  static std::optional<fs::path> ausgabe(const fs::path& ordner, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(ordner, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename() == name) return it->path();
    return std::nullopt;
  }
  // Every posted file, found below `ordner`, holds its source bytes.
  void vergleichen(const fs::path& ordner) {
    for (const char* art : kArten) {
      SCOPED_TRACE(art);
      const std::string name = erste("e2e-" + std::string(art) + ".name");
      const auto gefunden = ausgabe(ordner, name);
      ASSERT_TRUE(gefunden) << name << " not decoded below " << ordner;
      const std::string quelle = lies(artikel(name));
      const std::string inhalt = lies(*gefunden);
      EXPECT_EQ(inhalt.size(), quelle.size());
      EXPECT_TRUE(inhalt == quelle) << name << " differs from the posted bytes";
    }
  }

  void herunterladen(bool tls) {
    verbindung(tls);
    importieren(alleDateien());
    DownloadCenter dc(liste, *pool, umgebung);
    dc.DownloadStarten();
    for (const auto& z : liste.Items()) EXPECT_EQ(z->Status(), kDownloadErfolgreich) << z->Name();
    ASSERT_EQ(ui->dialoge().size(), 1u);
    EXPECT_EQ(ui->dialoge()[0].titel, "Download beendet...");
    vergleichen(download());
    std::uint64_t bytes = 0;
    int leitungen = 0;
    for (int n = 1; n <= kMaxLeitungen; ++n) {
      bytes += pool->stand(n).bytes;
      leitungen += pool->stand(n).bytes > 0;
    }
    EXPECT_GT(bytes, 5'000'000u);  // every body came over the wire
    EXPECT_GE(leitungen, 2);       // side by side on the authenticated lines
    EXPECT_LE(leitungen, 4);
  }

  void einzelnerMimeTeil(bool tls);

  std::map<std::string, std::string> wert;
  std::unique_ptr<lines::Leitungen> pool;
  TTransferListe liste;
};

TEST_F(EngineInterop, DownloadRunOverThePlainPortDecodesEveryEncoding) { herunterladen(false); }

TEST_F(EngineInterop, DownloadRunOverTheTlsPortDecodesEveryEncoding) { herunterladen(true); }

// uuenview writes a file that fits one article as a single MIME part whose
// fields stand in the article's head; the body is plain Base64.
void EngineInterop::einzelnerMimeTeil(bool tls) {
  verbindung(tls);
  const auto d = datei("b64single");
  ASSERT_EQ(d.segments.size(), 1u);
  importieren({d});
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  const std::string name = erste("e2e-b64single.name");
  const auto gefunden = ausgabe(download(), name);
  ASSERT_TRUE(gefunden) << name << " not decoded";
  EXPECT_TRUE(lies(*gefunden) == lies(artikel(name)));
}

TEST_F(EngineInterop, SinglePartMimePostOverThePlainPortDecodes) { einzelnerMimeTeil(false); }

TEST_F(EngineInterop, SinglePartMimePostOverTheTlsPortDecodes) { einzelnerMimeTeil(true); }

TEST_F(EngineInterop, CheckRunPassesTheCompleteRowAndFailsTheRowWithAMissingArticle) {
  verbindung(true);
  auto ganz = datei("yenc");
  auto luecke = datei("uu");
  luecke.subject = "unvollständig " + luecke.subject;
  luecke.segments[2].messageId = "fehlt.nie.gepostet@zelvarin.interop";
  importieren({ganz, luecke});
  DownloadCenter dc(liste, *pool, umgebung);
  dc.PruefungStarten();
  const auto item = liste.Items();
  ASSERT_EQ(item.size(), 2u);
  ASSERT_FALSE(statusVon(item[0]->Name()).empty());
  ASSERT_FALSE(statusVon(item[1]->Name()).empty());
  EXPECT_EQ(letzterStatus(item[0]->Name()), kPruefungErfolgreich);
  EXPECT_EQ(letzterStatus(item[1]->Name()), kPruefungFehlgeschlagen);
  const std::string gesamt = std::to_string(ganz.segments.size() + luecke.segments.size());
  ASSERT_EQ(ui->dialoge().size(), 1u);
  EXPECT_EQ(ui->dialoge()[0].text, "Prüfen: 0 / Fehler: 1 / Gesamt: " + gesamt);
  for (const auto& z : item) EXPECT_EQ(z->Status(), kWarteAufDownload);
  EXPECT_FALSE(fs::exists(download()) && !fs::is_empty(download()));  // a check fetches no body
}

// INN answers the missing article with 430: the row fails its decode and
// keeps what came in its cache, and the run goes on to the next row.
TEST_F(EngineInterop, DownloadRunFailsTheRowWithAMissingArticleAndFinishesTheNext) {
  verbindung(false);
  auto luecke = datei("uu");
  luecke.segments[1].messageId = "fehlt.nie.gepostet@zelvarin.interop";
  importieren({luecke, datei("yenc")});
  DownloadCenter dc(liste, *pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDecodierenFehlgeschlagen);
  EXPECT_EQ(liste.Item(1)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(fs::exists(cache() / CacheDateiname(luecke.segments[0].messageId)));
  EXPECT_FALSE(fs::exists(cache() / CacheDateiname(luecke.segments[1].messageId)));
  const std::string name = erste("e2e-yenc.name");
  const auto datei = ausgabe(download(), name);
  ASSERT_TRUE(datei);
  EXPECT_TRUE(lies(*datei) == lies(artikel(name)));
}

TEST_F(EngineInterop, HeadlessDriverDownloadsTheJobAndReportsNoFailure) {
#ifndef ZELVARIN_DOWNLOAD_PROGRAMM
  GTEST_SKIP() << "zelvarin-download wird nicht gebaut";
#else
  const fs::path pass = home.path() / "pass";
  std::ofstream(pass) << wert["PASS"] << "\n";
  fs::permissions(pass, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path out = home.path() / "Ausgabe";
  const auto lauf = ausfuehren({ZELVARIN_DOWNLOAD_PROGRAMM, "--host", wert["HOST"], "--port", wert["TLS_PORT"], "--tls",
                                "--ca", wert["CA_FILE"], "--user", wert["USER"], "--pass-file", pass.string(),
                                "--lines", "4", "--out", out.string(), "--store", (home.path() / "Ablage").string(),
                                nzbSchreiben(alleDateien()).string()},
                               240s);
  EXPECT_EQ(lauf.rc, 0) << lauf.ausgabe;
  std::istringstream in(lauf.ausgabe);
  std::string letzte;
  for (std::string zeile; std::getline(in, zeile);)
    if (!zeile.empty()) letzte = zeile;
  EXPECT_EQ(letzte.rfind("rows=3 ok=3 failed=0 bytes=", 0), 0u) << lauf.ausgabe;
  vergleichen(out);
#endif
}

}  // namespace
}  // namespace zelvarin::core
