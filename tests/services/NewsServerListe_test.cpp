/*
 * Tests the list of news servers, whose rows are kept in a semicolon-separated file while the
 * passwords are kept apart from it. Each test runs twice, with a keyring that takes entries and
 * with one that does not, and passwords have to read back in both cases. Results are checked
 * through the list object, through a second object on the same file, and through the raw bytes on
 * disk. Laden comes before any other call on a list.
 */
#include "services/NewsServerListe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/base/Logging.h"
#include "platform/registry.h"
#include "support/Dateien.h"
#include "support/SpeicherSchluesselbund.h"
#include "support/TempDir.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;

class NewsServerListeTest : public ::testing::TestWithParam<bool> {
 protected:
  test::ScopedHome home_;
  test::TempDir dir_;
  // Built from dir_, so it has to be declared after it; members are initialised in the order of
  // their declaration.
  fs::path datei_ = dir_ / "NewsServer.lst";
  // The parameter decides whether the keyring accepts entries. The tests keep a shared pointer of
  // their own so that they can look into it afterwards.
  std::shared_ptr<test::SpeicherSchluesselbund> bund_ = std::make_shared<test::SpeicherSchluesselbund>(GetParam());
};

TEST_P(NewsServerListeTest, SavingReplacesTheRowOfTheSameServerAndMovesItToTheEnd) {
  NewsServerListe liste(datei_, bund_);
  ASSERT_TRUE(liste.Laden());
  EXPECT_TRUE(liste.Speichern({"news.a.example", "anna", "geheim1", "anna@a.example", "Anna"}).ok);
  EXPECT_TRUE(liste.Speichern({"news.b.example", "bernd", "geheim2", "bernd@b.example", "Bernd"}).ok);
  EXPECT_TRUE(liste.Speichern({"NEWS.A.example", "x", "", "x@a.example", "X"}).ok) << "letter case counts";
  // Same name as the first row, so that row is dropped and the new one appended. The order becomes
  // b, NEWS.A, a, and index 2 is the selected row.
  const auto r = liste.Speichern({"news.a.example", "anna2", "neu", "anna@a.example", "Anna"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.meldung, "News Server wurde hinzugefügt.");
  EXPECT_EQ(liste.ServerNamen(), (std::vector<std::string>{"news.b.example", "NEWS.A.example", "news.a.example"}));
  EXPECT_EQ(liste.NewsServerIndex(), 2);

  // A fresh object has nothing in memory, so whatever it returns has come from the file and the
  // password storage.
  NewsServerListe wieder(datei_, bund_);
  ASSERT_TRUE(wieder.Laden());
  const auto a = wieder.Auswaehlen(2);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->username, "anna2");
  EXPECT_EQ(a->passwort, "neu");
  EXPECT_EQ(a->email, "anna@a.example");
  EXPECT_EQ(a->name, "Anna");
  EXPECT_EQ(wieder.Auswaehlen(0)->passwort, "geheim2");
  EXPECT_EQ(wieder.Auswaehlen(1)->passwort, "");
  // Auswaehlen also moves the selection, so the index is that of the latest successful call above,
  // 1.
  EXPECT_EQ(wieder.NewsServerIndex(), 1);
  EXPECT_FALSE(wieder.Auswaehlen(3));

  const std::string datei = test::dateiInhalt(datei_);
  for (const char* p : {"geheim1", "geheim2", "neu"}) EXPECT_EQ(datei.find(p), std::string::npos) << p;
  // The password column stays as an empty field, which keeps the email and name in their places
  // for the reader.
  EXPECT_EQ(datei, "news.b.example;bernd;;bernd@b.example;Bernd;\r\nNEWS.A.example;x;;x@a.example;X;\r\n"
                   "news.a.example;anna2;;anna@a.example;Anna;\r\n");
  const std::string store = test::dateiInhalt(platform::benutzerRegistry()->datei());
  EXPECT_EQ(store.find("geheim2"), std::string::npos) << "never in the clear in the store either";
  // With a working keyring the entry is found under "NewsServer " plus the server name; otherwise
  // the keyring stays empty.
  EXPECT_EQ(bund_->werte.count("NewsServer news.b.example"), GetParam() ? 1u : 0u);
}

TEST_P(NewsServerListeTest, AnOlderFileWithPlainPasswordsIsRewrittenWithout) {
  std::ofstream(datei_, std::ios::binary) << "alt.example;ulli;klartext;u@alt.example;Ulli;\r\nleer.example;;;l@x;L;\r\n";
  NewsServerListe liste(datei_, bund_);
  ASSERT_TRUE(liste.Laden());
  // Loading alone rewrites the file, with no call to Speichern. The password is moved and not
  // lost, as the next check shows.
  EXPECT_EQ(test::dateiInhalt(datei_), "alt.example;ulli;;u@alt.example;Ulli;\r\nleer.example;;;l@x;L;\r\n");
  EXPECT_EQ(liste.Auswaehlen(0)->passwort, "klartext");
  EXPECT_EQ(liste.Auswaehlen(1)->passwort, "");
}

TEST_P(NewsServerListeTest, RefusalsAndDeletingKeepWhatTheyShould) {
  NewsServerListe liste(datei_, bund_);
  ASSERT_TRUE(liste.Laden());
  EXPECT_EQ(liste.Speichern({"", "u", "p", "e@x", "N"}).meldung, "Sie haben keinen News Server eingegeben !");
  EXPECT_EQ(liste.Speichern({"s", "u", "p", "", "N"}).meldung, "Sie haben keine E-Mail Adresse eingegeben !");
  // A semicolon inside a value would read back as a field boundary and shift the later columns.
  // Only the refusal is tested, not its wording.
  const auto semikolon = liste.Speichern({"s", "u;v", "p", "e@x", "N"});
  EXPECT_FALSE(semikolon.ok);
  EXPECT_FALSE(semikolon.meldung.empty());
  EXPECT_TRUE(liste.ServerNamen().empty()) << "a refused row is not kept";

  ASSERT_TRUE(liste.Speichern({"s1", "u", "p1", "e@x", "N"}).ok);
  ASSERT_TRUE(liste.Speichern({"s2", "u", "p2", "e@x", "N"}).ok);
  const auto r = liste.Loeschen("s1");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.meldung, "News Server wurde gelöscht.");
  // Deleting an unknown name reports the same success and leaves the list as it is.
  EXPECT_EQ(liste.Loeschen("fehlt").meldung, "News Server wurde gelöscht.");
  EXPECT_EQ(liste.ServerNamen(), std::vector<std::string>{"s2"});
  // Saved again without a password, so a leftover entry for "s1" would show up here as "p1". The
  // row is appended after "s2" and thus has index 1.
  ASSERT_TRUE(liste.Speichern({"s1", "u", "", "e@x", "N"}).ok);
  EXPECT_EQ(liste.Auswaehlen(1)->passwort, "") << "the deleted server's password went with it";
  EXPECT_EQ(liste.Auswaehlen(0)->passwort, "p2");
}

INSTANTIATE_TEST_SUITE_P(MitUndOhneSchluesselbund, NewsServerListeTest, ::testing::Bool());

}  // namespace
}  // namespace zelvarin::services
