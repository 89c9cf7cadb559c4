// Our client against a real INN (nnrpd with AUTHINFO through ckpasswd), on a
// plain and a TLS port; the fixture script posted the articles it compares.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "lines/NntpClient.h"
#include "support/InnZustand.h"

namespace zelvarin::lines {
namespace {

// Binary mode keeps CR LF as it stands in the file, which the byte comparison of the bodies needs.
// A file that cannot be opened gives an empty string, not an error.
std::string lies(const std::string& pfad) {
  std::ifstream f(pfad, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class InnInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto zustand = test::innZustandLesen(ZELVARIN_INN_ZUSTAND);
    // GTEST_SKIP returns from SetUp here, so wert stays empty, and the framework then leaves out
    // the test body.
    if (zustand.skipGrund) GTEST_SKIP() << *zustand.skipGrund;
    wert = std::move(zustand.wert);
  }

  // The ASSERT in here ends only this helper. After a failed connect the calling test runs on, and
  // its own checks have to stop it.
  void verbinde(TSslNntpCli& client, bool tls, const std::string& passwort) {
    client.setHost(wert["HOST"]);
    client.setPort(wert[tls ? "TLS_PORT" : "PLAIN_PORT"]);
    client.setTlsWahl(tls ? TlsWahl::Immer : TlsWahl::Nie);
    client.setSslContext(std::make_shared<platform::TlsKontext>(wert["CA_FILE"]));
    client.setUserName(wert["USER"]);
    client.setPassWord(passwort);
    client.setZeitlimits({std::chrono::seconds(10), std::chrono::seconds(20)});
    ASSERT_EQ(client.Connect(), 0) << client.LastResponse();
    EXPECT_EQ(client.istTls(), tls);
  }

  std::string artikel(const std::string& name, const char* teil) {
    return lies(wert["ARTICLES"] + "/" + name + "." + teil);
  }

  std::map<std::string, std::string> wert;
};

TEST_F(InnInterop, FetchesHeadsAndBodiesOverPlainAndTls) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    TSslNntpCli client;
    std::size_t zeilen = 0;
    // Counts the lines of heads and bodies alike, over all three articles of one connection.
    client.OnMessageLine = [&](TSslNntpCli&, std::string_view) { ++zeilen; };
    verbinde(client, tls, wert["PASS"]);
    ASSERT_EQ(client.Authenticate(), 0) << client.LastResponse();
    EXPECT_EQ(client.StatusCode(), 281);
    for (const char* name : {"klein", "punkte", "gross"}) {
      SCOPED_TRACE(name);
      std::string id = artikel(name, "id");
      // The file ends in a newline that is not part of the ID. With nothing but newlines,
      // find_last_not_of gives npos, npos + 1 is 0, and the whole string goes.
      id.erase(id.find_last_not_of('\n') + 1);
      NntpTextZiel body;
      ASSERT_EQ(client.BodyByID(id, &body), 0) << client.LastResponse();
      EXPECT_EQ(client.StatusCode(), 222);
      EXPECT_EQ(client.ArticleID(), id);
      EXPECT_EQ(body.text, artikel(name, "body"));  // byte for byte
      NntpTextZiel head;
      ASSERT_EQ(client.HeadByID(id, &head), 0) << client.LastResponse();
      EXPECT_EQ(client.StatusCode(), 221);
      // INN adds its own Path entry and Xref; every other line is ours, unchanged.
      std::istringstream gesendet(artikel(name, "head"));
      for (std::string zeile; std::getline(gesendet, zeile);) {
        if (zeile.rfind("Path:", 0) == 0) continue;
        // The line end belongs to the search text, so a line that the server had lengthened at its
        // end would not match.
        EXPECT_NE(head.text.find(zeile + "\n"), std::string::npos) << zeile;
      }
    }
    EXPECT_GT(zeilen, 4000u);  // the big body alone has over 4000 lines
    EXPECT_EQ(client.BodyByID("nicht.da@zelvarin.interop"), 430);
    EXPECT_EQ(client.Quit(), 0);
    EXPECT_EQ(client.StatusCode(), 205);
  }
}

TEST_F(InnInterop, WrongPasswordIsRefused) {
  TSslNntpCli client;
  verbinde(client, true, "falsch");
  EXPECT_EQ(client.Authenticate(), 481);
  EXPECT_EQ(client.StatusCode(), 481);
  // Any non-zero result will do, since the test does not fix the code with which the server turns
  // down a reader who is not logged in.
  EXPECT_NE(client.BodyByID("irgendwas@zelvarin.interop"), 0);  // not logged in: no article
  client.Abort();
}

}  // namespace
}  // namespace zelvarin::lines
