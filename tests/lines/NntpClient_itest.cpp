/*
 * Drives the NNTP client over real sockets against a scripted news server in the same process. The
 * fixture builds both and records the client's callbacks, so a test can compare return value,
 * status code, state and the order of events. Rules set on the server replace or disturb its reply
 * to one command: another text, a stall, a close, a slow drip or endless data. A request needs a
 * connected client, so tests connect and log in first. Failures that break the connection leave
 * the client unconnected, and it has to connect again before the next request.
 */
#include "lines/NntpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "support/TestNewsServer.h"

namespace zelvarin::lines {
namespace {

using namespace std::chrono_literals;
using test::TestArtikel;
using test::TestNewsServer;
using test::TestNewsServerOptionen;
using test::TestRegel;
using Stoerung = TestRegel::Stoerung;

// What the client reported, in order; shared with threads that abort.
struct Protokoll {
  // Guards the members below while callbacks run. Some tests run a request on a second thread and
  // call Abort from the first, so entries can come from either.
  std::mutex mutex;
  std::vector<std::string> ereignisse;  // "begin", "end", "done <kind> <err>"
  std::vector<std::pair<TNntpRequest, std::uint16_t>> fertig;
  std::size_t zeilen = 0;
  // Lets a test wait until data really flows. A promise takes its value once and throws on a
  // second set_value, so only the line that brings zeilen to 1 may set it; clearing zeilen in a
  // test would break that.
  std::promise<void> ersteZeile;
  bool ersteZeileGemeldet = false;

  void merke(std::string e) {
    std::lock_guard lock(mutex);
    ereignisse.push_back(std::move(e));
  }
  // Returns a copy made under the lock, so the caller can compare it while another thread still
  // adds entries.
  std::vector<std::pair<TNntpRequest, std::uint16_t>> abschluesse() {
    std::lock_guard lock(mutex);
    return fertig;
  }
};

class NntpClientTest : public ::testing::Test {
 protected:
  // May be called again within a test: server and client are then replaced by new ones, but
  // protokoll keeps its earlier entries.
  void starte(TestNewsServerOptionen optionen = {}) {
    server = std::make_unique<TestNewsServer>(optionen);
    client = std::make_unique<TSslNntpCli>();
    client->setHost("127.0.0.1");
    client->setPort(server->port());
    client->setUserName("nutzer");
    client->setPassWord("geheim");
    client->setTlsWahl(optionen.tls ? TlsWahl::Immer : TlsWahl::Nie);
    client->setSslContext(std::make_shared<platform::TlsKontext>(TestNewsServer::caDatei().string()));
    client->setZeitlimits({2000ms, 2000ms});
    client->OnMessageBegin = [this](TSslNntpCli&) { protokoll.merke("begin"); };
    client->OnMessageEnd = [this](TSslNntpCli&) { protokoll.merke("end"); };
    // Runs for every data line, so it only counts and stores no text. The count goes up under the
    // lock, which makes the test for the first line exact.
    client->OnMessageLine = [this](TSslNntpCli&, std::string_view) {
      std::lock_guard lock(protokoll.mutex);
      if (++protokoll.zeilen == 1) protokoll.ersteZeile.set_value();
    };
    client->OnRequestDone = [this](TSslNntpCli&, TNntpRequest art, std::uint16_t fehler) {
      std::lock_guard lock(protokoll.mutex);
      protokoll.fertig.emplace_back(art, fehler);
      protokoll.ereignisse.push_back("done");
    };
  }

  // Leaves two completions in protokoll, one for the connect and one for the login. Tests that
  // count completions clear the list afterwards or reckon with these two.
  void verbindeUndMelde() {
    ASSERT_EQ(client->Connect(), 0) << client->LastResponse();
    ASSERT_EQ(client->Authenticate(), 0) << client->LastResponse();
  }

  std::unique_ptr<TestNewsServer> server;
  std::unique_ptr<TSslNntpCli> client;
  Protokoll protokoll;
};

TEST_F(NntpClientTest, StoresDataLinesByTheDotRules) {
  struct Fall {
    std::string draht, gespeichert;
  } faelle[] = {
      {"..\r\n", ".\r\n"},                  // two dots: one dot
      {"..abc\r\n", ".abc\r\n"},            // leading dot dropped
      {".abc\r\n", ".abc\r\n"},             // a single dot with text stays
      {"\r\n", "\r\n"},                     // empty line: CR LF alone
      {"a\nb\r\n", "a\nb\r\n"},             // a bare LF is part of the line
      {"...\r\n", "..\r\n"},               // only the first dot goes
      {"x\r\n.y\r\n..\r\n\r\n", "x\r\n.y\r\n.\r\n\r\n"},
  };
  starte();
  verbindeUndMelde();
  for (const auto& f : faelle) {
    std::size_t zeilenVorher = protokoll.zeilen;
    TestRegel r;
    // The case's wire text stands between the status line and the closing dot line, so it reaches
    // the client exactly as written, without any dots added on the way.
    r.antwort = "222 0 <a@b> body\r\n" + f.draht + ".\r\n";
    r.mal = 1;
    server->regel("BODY", r);
    NntpTextZiel ziel;
    EXPECT_EQ(client->BodyByID("a@b", &ziel), 0);
    EXPECT_EQ(ziel.text, f.gespeichert) << f.draht;
    EXPECT_EQ(client->StatusCode(), 222);
    EXPECT_EQ(client->LastResponse(), "222 0 <a@b> body");
    // The ID is reported without the angle brackets that it has in the reply.
    EXPECT_EQ(client->ArticleID(), "a@b");
    EXPECT_GT(protokoll.zeilen, zeilenVorher);
    EXPECT_EQ(client->State(), TNntpState::nntpReady);
  }
  std::vector<std::string> erwartet{"done", "done"};  // connect, authenticate
  // Seven cases with three events each follow the two from the login, 23 in all. Comparing the
  // whole list also proves that "end" comes before "done" and that no event is doubled.
  for (std::size_t i = 0; i < std::size(faelle); ++i) erwartet.insert(erwartet.end(), {"begin", "end", "done"});
  EXPECT_EQ(protokoll.ereignisse, erwartet);
}

TEST_F(NntpClientTest, FetchesLargeBodiesByteForByte) {
  // yEnc-like lines with dots at line starts, over many reads.
  std::mt19937 zufall(7);
  std::string koerper = "=ybegin line=128 size=750000 name=x.bin\r\n";
  while (koerper.size() < 750000) {
    std::string zeile(128, ' ');
    // Gives characters 33 to 122, so never CR, LF or a space: each line stays one line. The fixed
    // seed makes every run send the same body.
    for (auto& c : zeile) c = static_cast<char>(33 + zufall() % 90);
    if (zufall() % 8 == 0) zeile[0] = '.';
    // Together with the line above, some lines start with two dots. They come back whole only if
    // exactly one dot is taken off for each one added.
    if (zufall() % 16 == 0) zeile[1] = '.';
    // Each round adds 130 bytes. From the 41 bytes of the first line, 5769 rounds reach 750011 and
    // end the loop.
    koerper += zeile + "\r\n";
  }
  koerper += "=yend size=750000\r\n";
  starte();
  server->artikel({"gross@test", "Subject: gross\r\nMessage-ID: <gross@test>\r\n", koerper});
  verbindeUndMelde();
  NntpTextZiel body, head;
  EXPECT_EQ(client->BodyByID("gross@test", &body), 0);
  EXPECT_EQ(body.text, koerper);
  EXPECT_EQ(client->HeadByID("gross@test", &head), 0);
  EXPECT_EQ(head.text, "Subject: gross\r\nMessage-ID: <gross@test>\r\n");
  EXPECT_EQ(client->StatusCode(), 221);
  EXPECT_EQ(client->HeadByID("gross@test"), 0);  // no sink: lines are dropped
}

// A body asked for together with its head arrives without a command of its
// own; a reply nobody asked for any more is read and dropped before the next
// request, and a new connection forgets it.
TEST_F(NntpClientTest, BodySentWithTheHead) {
  starte();
  server->artikel({"a@test", "Subject: a\r\n", "erste\r\n"});
  server->artikel({"b@test", "Subject: b\r\n", "zweite\r\n"});
  verbindeUndMelde();
  // Leaves out the login and other commands, so that the comparison sees only what was asked about
  // articles.
  const auto befehle = [&] {
    std::vector<std::string> b;
    for (const auto& c : server->befehle())
      if (c.starts_with("HEAD") || c.starts_with("BODY")) b.push_back(c);
    return b;
  };
  NntpTextZiel koerper;
  // The third argument asks for the body along with the head; its reply then waits unread on the
  // connection.
  EXPECT_EQ(client->HeadByID("a@test", nullptr, true), 0);
  EXPECT_EQ(client->StatusCode(), 221);
  EXPECT_EQ(client->BodyByID("a@test", &koerper), 0);
  EXPECT_EQ(koerper.text, "erste\r\n");
  // One BODY only: the call for the body read the waiting reply and sent nothing more.
  EXPECT_EQ(befehle(), (std::vector<std::string>{"HEAD <a@test>", "BODY <a@test>"}));

  // The body of a missing article, then of a wanted one that was not sent ahead.
  EXPECT_EQ(client->HeadByID("fehlt@test", nullptr, true), 430);
  NntpTextZiel zweiter;
  // The reply to the BODY sent along for the missing article is still due. It has to be read off
  // first, or it would be taken for the answer to this request.
  EXPECT_EQ(client->BodyByID("b@test", &zweiter), 0);
  EXPECT_EQ(zweiter.text, "zweite\r\n");
  // A body sent ahead and not taken, then the next head.
  EXPECT_EQ(client->HeadByID("a@test", nullptr, true), 0);
  EXPECT_EQ(client->HeadByID("b@test"), 0);
  // A 222 here would mean that the unread body of the first article had been taken for this head.
  EXPECT_EQ(client->StatusCode(), 221);
  EXPECT_EQ(client->ArticleID(), "b@test");
  EXPECT_EQ(client->Quit(), 0);
  // Sent ahead on the old connection: the new one sends the body again.
  verbindeUndMelde();
  EXPECT_EQ(client->HeadByID("a@test", nullptr, true), 0);
  EXPECT_EQ(client->Quit(), 0);
  verbindeUndMelde();
  NntpTextZiel neu;
  // If the client still counted on the body promised by the closed connection, it would wait for a
  // reply that never comes.
  EXPECT_EQ(client->BodyByID("a@test", &neu), 0);
  EXPECT_EQ(neu.text, "erste\r\n");
}

TEST_F(NntpClientTest, CompletesEachReplyClassWithItsCode) {
  struct Fall {
    const char* antwort;
    std::uint16_t fehler;
    bool datenphase;
  } faelle[] = {
      {"430 No such article", 430, false}, {"423 No article with that number", 423, false},
      {"411 No such group", 411, false},   {"480 Authentication required", 480, false},
      {"500 What?", 500, false},           {"502 Access denied", 502, false},
      {"503 Timeout", 503, false},         {"223 0 <a@b> exists", 0, false},
      {"221 0 <a@b> head\r\nX: 1\r\n.", 0, true},  // a head reply to BODY still has data
      {"222 0 <a@b>\r\n.", 0, true},
  };
  starte();
  verbindeUndMelde();
  for (const auto& f : faelle) {
    TestRegel r;
    r.antwort = f.antwort;
    r.mal = 1;
    server->regel("BODY", r);
    protokoll.ereignisse.clear();
    NntpTextZiel ziel;
    // Codes from 400 up are returned as they are, while the 2xx replies give 0. So 223 counts as
    // success although no text follows it.
    EXPECT_EQ(client->BodyByID("a@b", &ziel), f.fehler) << f.antwort;
    EXPECT_EQ(client->StatusCode(), std::stoi(f.antwort)) << f.antwort;
    // Only the status line is kept: the expected text is cut at the first CR, where the data of
    // the last two cases begins.
    EXPECT_EQ(client->LastResponse(), std::string(f.antwort).substr(0, std::string(f.antwort).find('\r')));
    EXPECT_EQ(!protokoll.ereignisse.empty() && protokoll.ereignisse.front() == "begin", f.datenphase) << f.antwort;
    if (!f.datenphase) {
      EXPECT_TRUE(ziel.text.empty());
    }
    // A refusal by the server, even 502 or 503, does not end the connection; the next case uses it
    // again without a new connect.
    EXPECT_EQ(client->State(), TNntpState::nntpReady);
  }
}

TEST_F(NntpClientTest, ConnectCompletesWithZeroForEveryBanner) {
  struct Fall {
    const char* banner;
    int code;
    bool posten;
  } faelle[] = {{"200 ok", 200, true}, {"201 no posting", 201, false}, {"400 go away", 400, false},
                {"502 no permission", 502, false}, {"banner without code", 0, false}};
  starte();
  for (const auto& f : faelle) {
    server->setzeBanner(f.banner);
    // A return of 0 says only that a banner was read. Whether the server welcomes the client has
    // to be taken from StatusCode, which is 0 for a banner without a number.
    EXPECT_EQ(client->Connect(), 0) << f.banner;
    EXPECT_EQ(client->StatusCode(), f.code);
    EXPECT_EQ(client->PostingPermited(), f.posten);
    EXPECT_EQ(client->LastResponse(), f.banner);
    EXPECT_EQ(client->State(), TNntpState::nntpReady);
    EXPECT_EQ(client->Authenticate(), 0);  // still sent while the connection is open
    // Connect throws while a connection is open, so each round has to end its own.
    client->Abort();
  }
}

TEST_F(NntpClientTest, AuthenticateOutcomes) {
  starte();
  ASSERT_EQ(client->Connect(), 0);
  EXPECT_EQ(client->Authenticate(), 0);
  EXPECT_EQ(client->StatusCode(), 281);

  client->setPassWord("falsch");
  EXPECT_EQ(client->Authenticate(), 481);
  EXPECT_EQ(client->StatusCode(), 481);

  TestRegel direkt;
  direkt.antwort = "281 welcome without password";
  direkt.mal = 1;
  server->regel("AUTHINFO", direkt);
  // Success therefore has two values: 0 after a password was sent, 281 when the user name alone
  // was enough.
  EXPECT_EQ(client->Authenticate(), 281);  // no password asked: the code, not 0

  TestRegel verweigert;
  verweigert.antwort = "502 not for you";
  verweigert.mal = 1;
  server->regel("AUTHINFO", verweigert);
  EXPECT_EQ(client->Authenticate(), 502);

  auto befehle = server->befehle();
  // The first two logins sent a user name and a password each, which makes four commands. The two
  // scripted replies came straight after the user name.
  ASSERT_GE(befehle.size(), 4u);
  EXPECT_EQ(befehle[0], "AUTHINFO USER nutzer");
  EXPECT_EQ(befehle[1].find("geheim"), std::string::npos);

  // A line break in the name would let its rest go out as a command of its own. The call throws
  // before anything is written, so the server's command count stays the same.
  client->setUserName("nutzer\r\nQUIT");
  EXPECT_THROW(client->Authenticate(), NntpException);
  EXPECT_EQ(server->befehle().size(), befehle.size());
}

TEST_F(NntpClientTest, RefusesBadArgumentsAndMisuseBeforeSending) {
  starte();
  // Misuse is thrown, unlike network failures and refusals by the server, which come back as a
  // return value.
  EXPECT_THROW(client->BodyByID("a@b"), NntpException);  // not connected
  try {
    client->HeadByID("a@b");
  } catch (const NntpException& e) {
    EXPECT_STREQ(e.what(), "Not ready for HEAD");
  }
  verbindeUndMelde();
  EXPECT_THROW(client->Connect(), NntpException);
  std::size_t vorher = server->befehle().size();
  // The length 3 keeps the NUL byte inside the string; without it the ID would end after "a". The
  // last ID is refused because the client puts the angle brackets on itself.
  for (std::string id : {std::string("a@b\r\nQUIT"), std::string("a\n@b"), std::string("a b@c"),
                         std::string("a\0b", 3), std::string(""), std::string("<a@b>")}) {
    EXPECT_THROW(client->BodyByID(id), NntpException) << id;
  }
  EXPECT_EQ(server->befehle().size(), vorher);
  // A refused call reports no completion, so whoever waits for OnRequestDone must not wait after
  // an exception.
  EXPECT_EQ(protokoll.abschluesse().size(), 2u);  // connect and authenticate only
  EXPECT_EQ(client->BodyByID("fehlt@test"), 430);  // the connection is still usable
}

TEST_F(NntpClientTest, QuitCompletesWithZeroWhateverTheReply) {
  starte();
  // The empty string sets no rule and leaves the server its usual 205. The second round gets a 4xx
  // reply, and the connection ends all the same.
  for (const char* antwort : {"", "400 busy"}) {
    verbindeUndMelde();
    if (*antwort) {
      TestRegel r;
      r.antwort = antwort;
      server->regel("QUIT", r);
    }
    EXPECT_EQ(client->Quit(), 0);
    EXPECT_EQ(client->StatusCode(), *antwort ? 400 : 205);
    EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  }
  EXPECT_TRUE(server->warteBisOffen(0, 2s));
}

TEST_F(NntpClientTest, SpeaksTlsWithAVerifiedServer) {
  TestNewsServerOptionen o;
  o.tls = true;
  starte(o);
  server->artikel({"t@test", "Subject: t\r\n", ".line\r\nzwei\r\n"});
  // The certificate is checked against the host as it was set, so it has to cover both the address
  // and the name.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    client->setHost(host);
    verbindeUndMelde();
    EXPECT_TRUE(client->istTls());
    NntpTextZiel ziel;
    EXPECT_EQ(client->BodyByID("t@test", &ziel), 0);
    EXPECT_EQ(ziel.text, ".line\r\nzwei\r\n");
    EXPECT_EQ(client->Quit(), 0);
  }
}

TEST_F(NntpClientTest, RefusesWrongOrUntrustedCertificates) {
  for (auto art : {test::TestZertifikat::FalscherName, test::TestZertifikat::Unbekannt}) {
    TestNewsServerOptionen o;
    o.tls = true;
    o.zertifikat = art;
    starte(o);
    // The host is a name here, so that in the first round the certificate fails on its name alone.
    client->setHost("localhost");
    EXPECT_EQ(client->Connect(), NntpFehlerTls);
    EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
    EXPECT_EQ(client->StatusCode(), 0);
    // No server reply exists yet, so LastResponse carries the reason for the failed handshake
    // instead.
    EXPECT_NE(client->LastResponse().find("Zertifikat"), std::string::npos) << client->LastResponse();
    // Nothing may be sent before the certificate is accepted, not even the user name.
    EXPECT_TRUE(server->befehle().empty());
  }
  // Without the test CA the valid certificate is untrusted too.
  TestNewsServerOptionen o;
  o.tls = true;
  starte(o);
  // A null context does not turn the check off: the handshake still fails for lack of a known
  // issuer.
  client->setSslContext(nullptr);
  EXPECT_EQ(client->Connect(), NntpFehlerTls);
}

TEST_F(NntpClientTest, ConnectGivesUpAfterItsTimeOut) {
  starte();
  test::VolleWarteschlange voll;
  // Connects to this port neither succeed nor get refused but hang, which the time-out needs.
  client->setPort(voll.port());
  client->setZeitlimits({300ms, 2000ms});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client->Connect(), NntpFehlerZeitueberschreitung);
  auto dauer = std::chrono::steady_clock::now() - start;
  // Shows that the client really waited and did not fail at once. The bound lies a little below
  // the 300 ms limit to leave room for timer rounding.
  EXPECT_GE(dauer, 250ms);
  EXPECT_LT(dauer, 3s);
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  EXPECT_EQ(protokoll.abschluesse(), (std::vector<std::pair<TNntpRequest, std::uint16_t>>{
                                         {TNntpRequest::nntpConnect, NntpFehlerZeitueberschreitung}}));

  // The port has to be read before the server goes, since the next connect aims at the port that
  // it gave up.
  std::string frei = server->port();
  server.reset();  // nobody listens there any more
  client->setPort(frei);
  EXPECT_EQ(client->Connect(), NntpFehlerVerweigert);
}

TEST_F(NntpClientTest, StalledRepliesFailAfterTheInactivityDeadline) {
  starte();
  server->artikel({"s@test", "Subject: s\r\n", std::string(5000, 'x') + "\r\n"});
  client->setZeitlimits({2000ms, 300ms});
  struct Fall {
    const char* befehl;
    // How much of the reply arrives before the server falls silent. 0 means not even a status
    // line; 3000 stops inside the single line of 5000 characters, so the last line never ends.
    std::size_t nachBytes;
  } faelle[] = {{"BANNER", 0}, {"BANNER", 3}, {"BODY", 0}, {"BODY", 30}, {"BODY", 3000}};
  for (const auto& f : faelle) {
    TestRegel r;
    r.stoerung = Stoerung::Stocken;
    r.nachBytes = f.nachBytes;
    // The rule is used up after one reply. The BODY cases depend on it: they have to get past a
    // normal banner first.
    r.mal = 1;
    server->regel(f.befehl, r);
    protokoll.fertig.clear();
    // Connects directly and without ASSERT, because in the BANNER cases this very call is the one
    // that must fail.
    std::uint16_t fehler = client->Connect();
    if (std::string(f.befehl) == "BODY") {
      ASSERT_EQ(fehler, 0);
      NntpTextZiel ziel;
      fehler = client->BodyByID("s@test", &ziel);
    }
    EXPECT_EQ(fehler, NntpFehlerZeitueberschreitung) << f.befehl << " " << f.nachBytes;
    // The status goes back to 0 even where a 222 had already arrived, so an old success code
    // cannot be read after a failure.
    EXPECT_EQ(client->StatusCode(), 0);
    EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
    EXPECT_EQ(protokoll.abschluesse().size(), std::string(f.befehl) == "BODY" ? 2u : 1u);
  }
  EXPECT_TRUE(server->warteBisOffen(0, 2s));
}

TEST_F(NntpClientTest, ABodyCutShortIsAFailure) {
  starte();
  server->artikel({"c@test", "Subject: c\r\n", std::string(100000, 'y') + "\r\n"});
  for (auto stoerung : {Stoerung::Schliessen, Stoerung::Zuruecksetzen}) {
    // 10 bytes end inside the status line, as "222 0 <c@test>" alone has 14 characters. 50000
    // bytes end in the middle of the data line.
    for (std::size_t nachBytes : {std::size_t(10), std::size_t(50000)}) {
      verbindeUndMelde();
      TestRegel r;
      r.stoerung = stoerung;
      r.nachBytes = nachBytes;
      r.mal = 1;
      server->regel("BODY", r);
      protokoll.fertig.clear();
      NntpTextZiel ziel;
      std::uint16_t fehler = client->BodyByID("c@test", &ziel);
      // Either code passes for either kind of break, as it depends on timing how the end of the
      // connection shows up.
      EXPECT_TRUE(fehler == NntpFehlerGeschlossen || fehler == NntpFehlerZurueckgesetzt) << fehler;
      EXPECT_EQ(client->StatusCode(), 0);
      EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
      EXPECT_EQ(protokoll.abschluesse(),
                (std::vector<std::pair<TNntpRequest, std::uint16_t>>{{TNntpRequest::nntpBodyByID, fehler}}));
    }
  }
}

TEST_F(NntpClientTest, ALineAboveTheLimitFailsAndCloses) {
  starte();
  // The first line has exactly 100 characters and passes, so the failure can only come from the
  // second with 101. The CR LF does not count towards the limit.
  server->artikel({"l@test", "Subject: l\r\n", std::string(100, 'a') + "\r\n" + std::string(101, 'b') + "\r\n"});
  server->artikel({"k@test", "Subject: k\r\n", std::string(100, 'a') + "\r\n"});
  client->setLineLimit(100);
  verbindeUndMelde();
  NntpTextZiel ziel;
  EXPECT_EQ(client->BodyByID("k@test", &ziel), 0);  // exactly the limit is fine
  EXPECT_EQ(client->BodyByID("l@test", &ziel), NntpFehlerZeileZuLang);
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  EXPECT_EQ(client->StatusCode(), 0);
  EXPECT_TRUE(server->warteBisOffen(0, 2s));

  // Status lines fall under the same limit: this banner has 204 characters, and the connect itself
  // fails.
  TestRegel lang;
  lang.antwort = "200 " + std::string(200, 'z');
  server->regel("BANNER", lang);
  EXPECT_EQ(client->Connect(), NntpFehlerZeileZuLang);
}

TEST_F(NntpClientTest, AbortDuringABodyGivesOneCompletionAndClosesAtOnce) {
  starte();
  std::string koerper;
  for (int i = 0; i < 20000; ++i) koerper += "zeile " + std::to_string(i) + "\r\n";
  server->artikel({"langsam@test", "Subject: l\r\n", koerper});
  verbindeUndMelde();
  TestRegel tropfen;
  tropfen.tropfenPause = 5ms;
  tropfen.tropfenBytes = 200;  // about ten seconds for the whole body
  tropfen.mal = 1;
  server->regel("BODY", tropfen);
  // The inactivity limit is longer than every wait below, so only Abort can end the request in
  // time.
  client->setZeitlimits({2000ms, 10000ms});
  protokoll.fertig.clear();
  auto ersteZeile = protokoll.ersteZeile.get_future();
  NntpTextZiel ziel;
  auto laeuft = std::async(std::launch::async, [&] { return client->BodyByID("langsam@test", &ziel); });
  // Waiting for the first line makes sure that Abort meets the request while its data is coming
  // in, not before it has started.
  ASSERT_EQ(ersteZeile.wait_for(5s), std::future_status::ready);
  auto start = std::chrono::steady_clock::now();
  client->Abort();
  ASSERT_EQ(laeuft.wait_for(2s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // An aborted request returns 0 just like a complete one. What tells them apart is the
  // completion, nntpAbort in place of nntpBodyByID, and the state.
  EXPECT_EQ(laeuft.get(), 0);
  EXPECT_EQ(protokoll.abschluesse(),
            (std::vector<std::pair<TNntpRequest, std::uint16_t>>{{TNntpRequest::nntpAbort, 0}}));
  EXPECT_EQ(client->StatusCode(), 205);
  EXPECT_EQ(client->LastResponse(), "205 Closing connection - goodbye");
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  EXPECT_TRUE(server->warteBisOffen(0, 2s));
  // The sink keeps the part that had arrived, so the text must not be taken for a whole body. The
  // second fetch uses a new sink for that reason.
  EXPECT_LT(ziel.text.size(), koerper.size());

  // The client connects again and fetches the whole body.
  verbindeUndMelde();
  NntpTextZiel nochmal;
  EXPECT_EQ(client->BodyByID("langsam@test", &nochmal), 0);
  EXPECT_EQ(nochmal.text, koerper);
}

TEST_F(NntpClientTest, AbortWithoutARequestCompletesAtOnce) {
  starte();
  verbindeUndMelde();
  protokoll.fertig.clear();
  client->Abort();
  // Without a running request, Abort reports its completion before it returns, so no wait is
  // needed here.
  EXPECT_EQ(protokoll.abschluesse(),
            (std::vector<std::pair<TNntpRequest, std::uint16_t>>{{TNntpRequest::nntpAbort, 0}}));
  EXPECT_EQ(client->StatusCode(), 205);
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  EXPECT_THROW(client->Quit(), NntpException);  // no longer ready
  EXPECT_TRUE(server->warteBisOffen(0, 2s));
  client->Abort();  // again: harmless, one more completion
  EXPECT_EQ(protokoll.abschluesse().size(), 2u);
}

TEST_F(NntpClientTest, AbortEndsAHangingConnectAtOnce) {
  starte();
  test::VolleWarteschlange voll;
  client->setPort(voll.port());
  // With limits of 20 seconds, an end within the 2 seconds below can come only from Abort.
  client->setZeitlimits({20000ms, 20000ms});
  auto laeuft = std::async(std::launch::async, [&] { return client->Connect(); });
  ASSERT_EQ(laeuft.wait_for(200ms), std::future_status::timeout);  // hangs in the connect
  client->Abort();
  ASSERT_EQ(laeuft.wait_for(2s), std::future_status::ready);
  // 0 does not mean connected here; only State shows that the connect was broken off.
  EXPECT_EQ(laeuft.get(), 0);
  EXPECT_EQ(protokoll.abschluesse(),
            (std::vector<std::pair<TNntpRequest, std::uint16_t>>{{TNntpRequest::nntpAbort, 0}}));
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  client->setPort(server->port());
  EXPECT_EQ(client->Connect(), 0);  // an earlier abort does not hang over the next connect
}

TEST_F(NntpClientTest, SlowDripWithinTheDeadlineStillCompletes) {
  starte();
  server->artikel({"d@test", "Subject: d\r\n", "eins\r\n.zwei\r\ndrei\r\n"});
  verbindeUndMelde();
  TestRegel tropfen;
  tropfen.tropfenPause = 20ms;
  tropfen.tropfenBytes = 1;
  server->regel("BODY", tropfen);
  // The deadline starts anew with arriving bytes. The data takes 23 bytes on the wire with its
  // added dot and closing line, so at 20 ms each it needs at least 460 ms, well over the 300 ms
  // limit.
  client->setZeitlimits({2000ms, 300ms});  // far longer than one pause, far shorter than the reply
  NntpTextZiel ziel;
  EXPECT_EQ(client->BodyByID("d@test", &ziel), 0);
  EXPECT_EQ(ziel.text, "eins\r\n.zwei\r\ndrei\r\n");
}

TEST_F(NntpClientTest, AFailingSinkFailsTheRequestAndCloses) {
  struct Voll : NntpZiel {
    // An exception from the sink must not leave the client: it becomes an error code, and its text
    // goes into LastResponse.
    void schreiben(const char*, std::size_t) override { throw std::runtime_error("Datenträger voll"); }
  } voll;
  starte();
  server->artikel({"v@test", "Subject: v\r\n", "daten\r\n"});
  verbindeUndMelde();
  EXPECT_EQ(client->BodyByID("v@test", &voll), NntpFehlerZiel);
  EXPECT_NE(client->LastResponse().find("Datenträger voll"), std::string::npos);
  EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
}

// Counts what reaches the sink.
struct ZaehlZiel : NntpZiel {
  void schreiben(const char*, std::size_t laenge) override { bytes += laenge; }
  std::uint64_t bytes = 0;
};

TEST_F(NntpClientTest, DataAboveTheLimitIsCutAndCloses) {
  constexpr std::uint64_t kGrenze = 1 << 20;
  const std::string zeile = std::string(126, 'z') + "\r\n";
  starte();
  std::string genau;  // exactly the limit, line ends included
  while (genau.size() + 2 * zeile.size() <= kGrenze) genau += zeile;
  // The loop stops after 8191 lines of 128 bytes, at 1048448. The 128 bytes left are filled with
  // 126 characters and CR LF, which gives exactly 1048576.
  genau += std::string(kGrenze - genau.size() - 2, 'r') + "\r\n";
  server->artikel({"genau@test", "Subject: g\r\n", genau});
  client->setDatenGrenze(kGrenze);
  verbindeUndMelde();
  NntpTextZiel ganz;
  EXPECT_EQ(client->BodyByID("genau@test", &ganz), 0);
  EXPECT_EQ(ganz.text, genau);

  // An endless body, an endless head, and an endless line (cut by the line
  // limit first): each ends soon, with the connection.
  struct Fall {
    const char* befehl;
    std::string muster;
    std::uint16_t fehler;
  };
  for (const Fall& f : {Fall{"BODY", zeile, NntpFehlerZuGross}, Fall{"HEAD", "X-Kopf: " + zeile, NntpFehlerZuGross},
                        Fall{"BODY", std::string(4096, 'e'), NntpFehlerZeileZuLang}}) {
    SCOPED_TRACE(f.befehl + std::string(" ") + std::to_string(f.fehler));
    // Connected still from the fetch above in the first round; after that, each cut has closed the
    // connection.
    if (client->State() != TNntpState::nntpReady) verbindeUndMelde();
    TestRegel endlos;
    endlos.antwort = f.befehl == std::string("BODY") ? "222 0 <e@test>" : "221 0 <e@test>";
    endlos.stoerung = Stoerung::Endlos;
    // The first two patterns end in CR LF and so reach the size limit. The third never ends its
    // line, so the line limit strikes.
    endlos.muster = f.muster;
    endlos.mal = 1;
    server->regel(f.befehl, endlos);
    ZaehlZiel ziel;
    const auto start = std::chrono::steady_clock::now();
    const std::uint16_t fehler =
        f.befehl == std::string("BODY") ? client->BodyByID("e@test", &ziel) : client->HeadByID("e@test", &ziel);
    EXPECT_EQ(fehler, f.fehler);
    // The limit holds for the sink too: data beyond it is not written first and refused
    // afterwards.
    EXPECT_LE(ziel.bytes, kGrenze);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(client->StatusCode(), 0);
    EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
  }
  EXPECT_TRUE(server->warteBisOffen(0, 5s));
}

TEST_F(NntpClientTest, AReplyNamingAnotherArticleFails) {
  struct Fall {
    const char* befehl;
    std::string antwort;
    std::uint16_t fehler;
  } faelle[] = {
      {"BODY", "222 0 <andere@test>\r\nfremd\r\n.", NntpFehlerFalscherArtikel},
      {"BODY", "220 0 <andere@test>\r\nX: 1\r\n\r\nfremd\r\n.", NntpFehlerFalscherArtikel},
      {"HEAD", "221 0 <andere@test>\r\nX: 1\r\n.", NntpFehlerFalscherArtikel},
      // Case matters in a message-ID.
      {"BODY", "222 0 <GESUCHT@test>\r\nfremd\r\n.", NntpFehlerFalscherArtikel},
      {"BODY", "222 0 <gesucht@test>\r\nrecht\r\n.", 0},
      // Without an ID there is nothing to check.
      {"BODY", "222 body follows\r\nrecht\r\n.", 0},
      {"HEAD", "221 0\r\nX: 1\r\n.", 0},
  };
  starte();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.antwort);
    if (client->State() != TNntpState::nntpReady) verbindeUndMelde();
    TestRegel r;
    r.antwort = f.antwort;
    r.mal = 1;
    server->regel(f.befehl, r);
    NntpTextZiel ziel;
    const std::uint16_t fehler = f.befehl == std::string("BODY") ? client->BodyByID("gesucht@test", &ziel)
                                                                 : client->HeadByID("gesucht@test", &ziel);
    EXPECT_EQ(fehler, f.fehler);
    if (f.fehler != 0) {
      // The ID is compared before any data is passed on, so no line of a foreign article reaches
      // the sink.
      EXPECT_TRUE(ziel.text.empty());
      EXPECT_EQ(client->State(), TNntpState::nntpNotConnected);
      // The message for the failure contains the server's status line, so the ID it named can be
      // found there.
      EXPECT_NE(client->LastResponse().find(f.antwort.substr(0, f.antwort.find('\r'))), std::string::npos);
    } else {
      EXPECT_FALSE(ziel.text.empty());
      EXPECT_EQ(client->State(), TNntpState::nntpReady);
    }
  }
}

TEST(TlsWahl, FollowsThePort) {
  EXPECT_TRUE(tlsFuerPort("563"));
  EXPECT_TRUE(tlsFuerPort("443"));
  EXPECT_FALSE(tlsFuerPort("119"));
  EXPECT_FALSE(tlsFuerPort("80"));
  EXPECT_FALSE(tlsFuerPort("8119"));
  // The second argument asks for TLS on a port that would otherwise be plain.
  EXPECT_TRUE(tlsFuerPort("8119", true));
}

}  // namespace
}  // namespace zelvarin::lines
