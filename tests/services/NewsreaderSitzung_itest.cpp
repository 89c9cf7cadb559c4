/*
 * Runs NewsreaderSitzung against a scripted news server in the same process. A test sets replies
 * for commands, calls the session and then looks at the result as well as at what the server
 * recorded: commands, connections and posted bytes. Rules have to be set before the call that
 * triggers them, and a rule stays until it is replaced or removed.
 */
#include "services/NewsreaderSitzung.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/NewsPost.h"
#include "support/TestNewsServer.h"

namespace zelvarin::services {
namespace {

using namespace std::chrono_literals;
using test::TestNewsServer;
using test::TestRegel;

class NewsreaderSitzungTest : public ::testing::Test {
 protected:
  // The defaults are the login that succeeds; a test for a refused one passes another password.
  // The limits of two seconds keep a hanging connection from stalling the run.
  NewsreaderServer serverDaten(std::string benutzer = "nutzer", std::string passwort = "geheim") {
    NewsreaderServer s;
    s.host = server.host();
    s.port = server.port();
    s.benutzer = std::move(benutzer);
    s.passwort = std::move(passwort);
    s.zeitlimits = {2000ms, 2000ms};
    return s;
  }
  // The text is given without its last line end, so a reply of several lines closes with "\r\n."
  // here.
  void antwort(const std::string& befehl, std::string text) {
    TestRegel r;
    r.antwort = std::move(text);
    server.regel(befehl, r);
  }
  // Compares whole command lines, arguments included.
  bool gesendet(const std::string& befehl) {
    auto b = server.befehle();
    return std::find(b.begin(), b.end(), befehl) != b.end();
  }
  TestNewsServer server;
};

TEST_F(NewsreaderSitzungTest, GroupListIsFetchedAfterLoginAndFiltered) {
  // The filter "de." leaves two of three groups. 20 - 11 + 1 gives 10, and the third group has a
  // count above 2^31, which a 32-bit number could not hold.
  antwort("LIST", "215 list follows\r\nde.test 20 11 y\r\nalt.test 5 5 n\r\nde.mod 3000000001 1 m\r\n.");
  NewsreaderSitzung sitzung(serverDaten());
  auto a = sitzung.GruppenlisteAbrufen("de.");
  ASSERT_EQ(a.ergebnis, NewsErgebnis::Ok);
  ASSERT_EQ(a.wert.size(), 2u);
  EXPECT_EQ(a.wert[0], (TServerData{"de.test", "10", "R/W"}));
  EXPECT_EQ(a.wert[1], (TServerData{"de.mod", "3000000001", "MOD"}));
  EXPECT_TRUE(gesendet("AUTHINFO USER nutzer"));
  EXPECT_TRUE(gesendet("LIST"));
  // The server notices the closing in its own time, so the test waits for up to two seconds
  // instead of looking once.
  EXPECT_TRUE(server.warteBisOffen(0, 2s)) << "the list's connection is closed again";
}

TEST_F(NewsreaderSitzungTest, ListFormsSendTheirArgument) {
  antwort("LIST", "215 list follows\r\nde.test 2 1 y\r\n.");
  lines::TSslNntpCli c;
  c.setHost(server.host());
  c.setPort(server.port());
  // The test server speaks plain text here, so the client must not try TLS.
  c.setTlsWahl(lines::TlsWahl::Nie);
  ASSERT_EQ(c.Connect(), 0);
  lines::NntpTextZiel ziel;
  EXPECT_EQ(c.List("ACTIVE de.*", &ziel), 0);
  // The target receives the lines alone, without the status line and the closing dot.
  EXPECT_EQ(ziel.text, "de.test 2 1 y\r\n");
  antwort("LIST", "503 program error");
  // Success is returned as 0, a refusal as the server's own code.
  EXPECT_EQ(c.List("NEWSGROUPS"), 503);
  // A line break in the argument would send a second command. The exception has to come before
  // anything is written, which the recorded commands below confirm: they hold neither this LIST
  // nor a POST.
  EXPECT_THROW(c.List("ACTIVE\r\nPOST"), lines::NntpException);
  auto b = server.befehle();
  EXPECT_EQ(std::vector<std::string>(b.begin(), b.end()),
            (std::vector<std::string>{"LIST ACTIVE de.*", "LIST NEWSGROUPS"}));
}

TEST_F(NewsreaderSitzungTest, RefusedLoginOrNoServerIsNoConnection) {
  NewsreaderSitzung falsch(serverDaten("nutzer", "falsch"));
  EXPECT_EQ(falsch.GruppenlisteAbrufen("").ergebnis, NewsErgebnis::KeineVerbindung);
  NewsreaderServer weg = serverDaten();
  // A free port on which nobody listens; the failed connection gives the same result as the
  // refused login above.
  weg.port = std::to_string(test::freierPort());
  NewsreaderSitzung niemand(weg);
  EXPECT_EQ(niemand.ArtikelListeLaden("de.test").ergebnis, NewsErgebnis::KeineVerbindung);
}

TEST_F(NewsreaderSitzungTest, OverviewAndArticlesAboveTwoToThe31Load) {
  antwort("GROUP", "211 3 3000000000 3000000002 de.test");
  // The range is made from the lowest and highest number in the GROUP reply, so this rule matches
  // only if both survive unshortened.
  antwort("XOVER 3000000000-3000000002",
          "224 overview\r\n"
          "3000000000\tStart\tA <a@x>\tFri, 1 Jan 2027 12:00:00 +0000\t<a@x>\t\t100\t2\r\n"
          "3000000001\tRe: Start\tB <b@x>\tFri, 1 Jan 2027 13:00:00 +0000\t<b@x>\t<a@x>\t200\t3\r\n"
          "3000000002\t..Punkt\tC <c@x>\tFri, 1 Jan 2027 14:00:00 +0000\t<c@x>\t<a@x> <b@x>\t300\t4\r\n.");
  // The References header is folded: its value stands on the next line after a blank and must come
  // out as "<a@x>" alone. In the body "..mit Punkt" loses the dot added for sending.
  antwort("ARTICLE 3000000001",
          "220 3000000001 <b@x>\r\nSubject: Re: Start\r\nMessage-ID: <b@x>\r\nReferences:\r\n <a@x>\r\n\r\n"
          "Text\r\n..mit Punkt\r\n.");
  NewsreaderSitzung sitzung(serverDaten());
  auto liste = sitzung.ArtikelListeLaden("de.test");
  ASSERT_EQ(liste.ergebnis, NewsErgebnis::Ok);
  ASSERT_EQ(liste.wert.knoten.size(), 3u);
  // The third article names "<a@x> <b@x>" and hangs below node 1, the last of the two.
  EXPECT_EQ(liste.wert.eltern, (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(liste.wert.knoten[2].FIndex, "3000000002");
  EXPECT_EQ(liste.wert.knoten[2].FBetreff, "..Punkt") << "only a dot that starts a line is stuffing";

  auto artikel = sitzung.ArtikelLaden("de.test", 3000000001);
  ASSERT_EQ(artikel.ergebnis, NewsErgebnis::Ok);
  EXPECT_EQ(artikel.wert.Subject(), "Re: Start");
  EXPECT_EQ(artikel.wert.MessageId(), "<b@x>");
  EXPECT_EQ(artikel.wert.References(), "<a@x>");
  EXPECT_EQ(artikel.wert.Body(), (std::vector<std::string>{"Text", ".mit Punkt"}));
  // Counted after the first article, so a second load that opened a new connection would raise the
  // number.
  const auto verbindungen = server.verbindungenGesamt();
  EXPECT_EQ(sitzung.ArtikelLaden("de.test", 3000000001).ergebnis, NewsErgebnis::Ok);
  EXPECT_EQ(server.verbindungenGesamt(), verbindungen) << "the article's connection is kept";
  // The server has no such article. That is an error of the request and not a lost connection, so
  // the result differs from KeineVerbindung.
  EXPECT_EQ(sitzung.ArtikelLaden("de.test", 7).ergebnis, NewsErgebnis::Fehler);
}

TEST_F(NewsreaderSitzungTest, ServerWithoutXoverIsAskedWithOver) {
  antwort("GROUP", "211 1 5 5 de.test");
  // A rule with the bare command name also answers the command with arguments, here "XOVER 5-5";
  // the 500 makes the session repeat the same range with OVER.
  antwort("XOVER", "500 what?");
  antwort("OVER 5-5", "224 overview\r\n5\tS\tA\tx\t<a@x>\t\t1\t1\r\n.");
  NewsreaderSitzung sitzung(serverDaten());
  auto liste = sitzung.ArtikelListeLaden("de.test");
  ASSERT_EQ(liste.ergebnis, NewsErgebnis::Ok);
  ASSERT_EQ(liste.wert.knoten.size(), 1u);
  // The node keeps the date field as it came, even when it is no date.
  EXPECT_EQ(liste.wert.knoten[0].FGesendet, "x");
}

TEST_F(NewsreaderSitzungTest, PostedArticlesArriveDotStuffedByteForByte) {
  PostDaten d;
  d.name = "Erika";
  d.email = "e@x";
  d.gruppe = "de.test";
  d.betreff = "Hallo";
  // The first two lines begin with dots: "." has to travel as ".." and "..zwei" as "...zwei".
  // Unstuffed, the first line would end the article at once.
  d.text = ".\n..zwei\nEnde";
  NewsreaderSitzung sitzung(serverDaten());
  ASSERT_EQ(sitzung.Posten(ArtikelBauen(d, "<1@h>", "D")).ergebnis, NewsErgebnis::Ok);
  // The same data becomes a reply, which brings in the References line and leaves out X-NoArchive.
  d.antwort = true;
  d.betreff = "Re: Hallo";
  d.references = "<1@h>";
  ASSERT_EQ(sitzung.Posten(ArtikelBauen(d, "<2@h>", "D")).ergebnis, NewsErgebnis::Ok);
  auto gepostet = server.gepostet();
  ASSERT_EQ(gepostet.size(), 2u);
  const std::string kopf = "From: Erika <e@x>\r\nPath: Zelvarin\r\nNewsgroups: de.test\r\n";
  // Starts with the empty line that ends the headers. Before the closing dot comes the empty line
  // that ArtikelBauen puts at the end of the article.
  const std::string text = "\r\n..\r\n...zwei\r\nEnde\r\n\r\n.\r\n";
  EXPECT_EQ(gepostet[0], kopf +
                             "Subject: Hallo\r\nMessage-ID: <1@h>\r\nDate: D\r\nX-Newsreader:  Zelvarin\r\n"
                             "X-NoArchive: yes\r\nOrganization: Brova Ltd.\r\n" +
                             text);
  EXPECT_EQ(gepostet[1], kopf +
                             "Subject: Re: Hallo\r\nMessage-ID: <2@h>\r\nDate: D\r\nReferences: <1@h>\r\n"
                             "X-Newsreader:  Zelvarin\r\nOrganization: Brova Ltd.\r\n" +
                             text);
}

TEST_F(NewsreaderSitzungTest, RefusedPostingReportsTheReplyAndCode) {
  NewsreaderSitzung sitzung(serverDaten());
  // A posting can fail at two points. Here the server refuses the POST command itself, before any
  // text is sent.
  antwort("POST", "440 Posting not permitted");
  auto a = sitzung.Posten("Subject: x\r\n\r\ny\r\n");
  EXPECT_EQ(a.ergebnis, NewsErgebnis::Fehler);
  EXPECT_EQ(a.meldung, "(Newsreader) Fehler : 440 Posting not permitted NNTP Status: 440");
  // Without this the 440 would still answer POST and the second stage would not be reached.
  server.keineRegeln();
  // This rule answers once the article has been sent. The same session is used again, so the
  // refusal before must not have left it unusable.
  antwort("POSTED", "441 Posting failed");
  a = sitzung.Posten("Subject: x\r\n\r\ny\r\n");
  EXPECT_EQ(a.meldung, "(Newsreader) Fehler : 441 Posting failed NNTP Status: 441");
}

}  // namespace
}  // namespace zelvarin::services
