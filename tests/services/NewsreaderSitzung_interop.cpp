// The newsreader's connection against a real INN (nnrpd with AUTHINFO, read
// access only), plain and TLS; the fixture script posted the articles.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "services/NewsreaderSitzung.h"
#include "support/InnZustand.h"

namespace zelvarin::services {
namespace {

// Holds the key and value pairs that the running server's state file supplies; the tests take
// host, ports, account and article folder from there.
class NewsreaderInnInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto zustand = test::innZustandLesen(ZELVARIN_INN_ZUSTAND);
    // GTEST_SKIP returns from SetUp and the test body does not run, so wert is filled only when
    // the server can be used.
    if (zustand.skipGrund) GTEST_SKIP() << *zustand.skipGrund;
    wert = std::move(zustand.wert);
  }
  NewsreaderServer server(bool tls) {
    NewsreaderServer s;
    // operator[] adds an empty string for a missing key, so a gap in the state file shows up later
    // as a failed connection or login and not here.
    s.host = wert["HOST"];
    s.port = wert[tls ? "TLS_PORT" : "PLAIN_PORT"];
    s.tls = tls;
    s.tlsKontext = std::make_shared<platform::TlsKontext>(wert["CA_FILE"]);
    s.benutzer = wert["USER"];
    s.passwort = wert["PASS"];
    return s;
  }
  // The .id file holds the message ID on its first line without angle brackets, while overview and
  // article carry it with them. A file that cannot be read gives "<>", which should match no
  // article.
  std::string id(const char* name) {
    std::ifstream f(wert["ARTICLES"] + "/" + name + ".id");
    std::string zeile;
    std::getline(f, zeile);
    return "<" + zeile + ">";
  }
  std::map<std::string, std::string> wert;
};

TEST_F(NewsreaderInnInterop, ListsGroupsLoadsTheOverviewAndAnArticle) {
  // Both passes expect the same results; a new session per pass keeps the plain connection out of
  // the TLS one.
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    NewsreaderSitzung sitzung(server(tls));
    auto gruppen = sitzung.GruppenlisteAbrufen("zelvarin");
    ASSERT_EQ(gruppen.ergebnis, NewsErgebnis::Ok) << gruppen.meldung;
    ASSERT_EQ(gruppen.wert.size(), 1u);
    EXPECT_EQ(gruppen.wert[0].FGruppe, "test.zelvarin");

    auto liste = sitzung.ArtikelListeLaden("test.zelvarin");
    ASSERT_EQ(liste.ergebnis, NewsErgebnis::Ok) << liste.meldung;
    const auto& k = liste.wert.knoten;
    // Looked up by ID, because neither the article's number nor its place in the group is known
    // beforehand. The number for ArticleLaden below is then taken from FIndex.
    auto punkte = std::find_if(k.begin(), k.end(), [&](const TTreeData& d) { return d.FMsgId == id("punkte"); });
    ASSERT_NE(punkte, k.end());
    EXPECT_EQ(punkte->FBetreff, "punkte");
    EXPECT_EQ(punkte->FVon, "Tester <tester@zelvarin.interop>");

    auto artikel = sitzung.ArtikelLaden("test.zelvarin", std::stoll(punkte->FIndex));
    ASSERT_EQ(artikel.ergebnis, NewsErgebnis::Ok) << artikel.meldung;
    EXPECT_EQ(artikel.wert.MessageId(), id("punkte"));
    // Lines that begin with a dot travel with one dot more, so "." arrives as ".." and must lose
    // exactly one. Removing none, or more than one, would change the first three lines or "...".
    EXPECT_EQ(artikel.wert.Body(), (std::vector<std::string>{".", "..", ".punkt am Anfang", "", "nach einer Leerzeile",
                                                             "...", "Ende"}));
  }
}

TEST_F(NewsreaderInnInterop, PostingWithoutPostRightsIsReportedWithItsCode) {
  NewsreaderSitzung sitzung(server(false));
  // The article itself is complete, so the refusal comes from the account's missing right to post.
  auto a = sitzung.Posten("From: a <a@b>\r\nNewsgroups: test.zelvarin\r\nSubject: x\r\n\r\ny\r\n");
  EXPECT_EQ(a.ergebnis, NewsErgebnis::Fehler);
  // Only the code at the beginning and at the end is compared, since the words in between are the
  // server's own.
  EXPECT_EQ(a.meldung.rfind("(Newsreader) Fehler : 440", 0), 0u) << a.meldung;
  EXPECT_NE(a.meldung.find(" NNTP Status: 440"), std::string::npos) << a.meldung;
}

}  // namespace
}  // namespace zelvarin::services
