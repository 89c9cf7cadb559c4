/*
 * Drives the newsreader tab against a scripted news server, from choosing a server to posting a
 * reply. Tests script the server's replies with antwort, act on widgets looked up by object name,
 * and let events run until the tab is no longer busy. The tab reaches its surroundings through the
 * callbacks in NewsreaderUmgebung, which here record questions, warnings and notices instead of
 * showing boxes. A temporary folder holds the cached group lists, one file per server host.
 */
#include "app/newsreader/NewsreaderTab.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>

#include "app/newsreader/TfrmNewsGroupPost.h"
#include "services/Gruppenliste.h"
#include "support/QtUmgebung.h"
#include "support/TempDir.h"
#include "support/TestNewsServer.h"

namespace zelvarin::app {
namespace {

using test::ereignisseBis;

class NewsreaderTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A group's count comes from its last and first article numbers: de.test has 20 - 11 + 1 = 10.
    // Equal numbers, as in alt.bin, are shown as None. The flags y and n appear as R/W and RO.
    antwort("LIST", "215 list\r\nde.test 20 11 y\r\nalt.bin 5 5 n\r\n.");
    NewsreaderUmgebung u;
    u.ordner = dir.path();
    u.port = server.port();
    u.serverLesen = [this](int) {
      return std::optional<services::NewsServer>(
          services::NewsServer{server.host(), "nutzer", "geheim", "e@x", "Erika"});
    };
    u.nachrichtenHost = [] { return QString("news.example.org"); };
    // jaAntworten is read when the question is asked, so a test can change the answer between two
    // calls.
    u.frage = [this](const QString& t) {
      fragen << t;
      return jaAntworten;
    };
    u.warnung = [this](const QString& t) { warnungen << t; };
    u.information = [this](const QString& t) { informationen << t; };
    u.dialogZeigen = [this](TfrmNewsGroupPost& d) {
      // Calling an empty std::function throws, and only the reply test sets this one.
      if (dialogZeigen) dialogZeigen(d);
    };
    tab.setUmgebung(std::move(u));
    tab.serverAuswahl()->addItem(QString::fromStdString(server.host()));
  }
  // Sets the scripted reply for a command. Replies of several lines must bring their own closing
  // dot line, as the LIST text in SetUp does.
  void antwort(const std::string& befehl, std::string text) {
    test::TestRegel r;
    r.antwort = std::move(text);
    server.regel(befehl, r);
  }
  template <typename T>
  T* kind(const char* name) {
    return tab.findChild<T*>(name);
  }
  void serverWaehlen() {
    tab.serverAuswahl()->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would not
    // start the loading.
    emit tab.serverAuswahl()->activated(0);
    ASSERT_TRUE(ereignisseBis([&] { return !tab.beschaeftigt() && kind<QTreeView>("lstNewsServerGroup")->model()->rowCount() > 0; }));
  }
  QString gruppenZeile(int zeile) {
    auto* m = kind<QTreeView>("lstNewsServerGroup")->model();
    return m->index(zeile, 0).data().toString() + "|" + m->index(zeile, 1).data().toString() + "|" +
           m->index(zeile, 2).data().toString();
  }

  // Members are destroyed in reverse order, so the tab goes before the server it talks to and the
  // folder it caches in.
  test::TempDir dir;
  test::TestNewsServer server;
  NewsreaderTab tab;
  QStringList fragen, warnungen, informationen;
  bool jaAntworten = true;
  std::function<void(TfrmNewsGroupPost&)> dialogZeigen;
};

TEST_F(NewsreaderTabTest, FetchedListIsCachedAndACachedListLoadsWithoutConnecting) {
  serverWaehlen();
  EXPECT_TRUE(fragen.isEmpty());
  EXPECT_EQ(kind<QLabel>("lblNewsReaderGruppen")->text(), "2 Gruppen");
  EXPECT_EQ(gruppenZeile(0), "de.test|10|R/W") << "sorted by group, descending";
  EXPECT_EQ(gruppenZeile(1), "alt.bin|None|RO");
  auto cache = services::GruppenlisteLaden(dir / server.host());
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->size(), 2u);

  // The cache now holds a group the server does not offer, so the row shown next reveals which
  // source was used.
  ASSERT_TRUE(services::GruppenlisteSpeichern(dir / server.host(), {{"de.cache", "1", "MOD"}}));
  const auto verbindungen = server.verbindungenGesamt();
  serverWaehlen();
  EXPECT_EQ(fragen.size(), 1);
  EXPECT_EQ(gruppenZeile(0), "de.cache|1|MOD");
  // An unchanged connection count proves that the Yes path stayed offline.
  EXPECT_EQ(server.verbindungenGesamt(), verbindungen);

  // Answering No fetches the list again and overwrites the one-group cache with the server's two
  // groups.
  jaAntworten = false;
  serverWaehlen();
  EXPECT_EQ(gruppenZeile(0), "de.test|10|R/W");
  EXPECT_EQ(services::GruppenlisteLaden(dir / server.host())->size(), 2u) << "No replaces the cache file";
}

TEST_F(NewsreaderTabTest, FilterNarrowsTheListAndSaysWhenNothingIsLeft) {
  kind<QToolButton>("cmdNewsServerAuswahlFilter")->click();
  EXPECT_EQ(informationen.size(), 1) << "no list yet";
  serverWaehlen();
  // Header clicks: another column ascending, the same one reversed; text order also for "Posts".
  auto* kopf = kind<QTreeView>("lstNewsServerGroup")->header();
  // Column 1 compares as text: "10" comes before "None" because the digit 1 sorts before the
  // letter N. The descending order below swaps the two rows.
  kopf->setSortIndicator(1, Qt::AscendingOrder);
  EXPECT_EQ(gruppenZeile(0), "de.test|10|R/W");
  kopf->setSortIndicator(1, Qt::DescendingOrder);
  EXPECT_EQ(gruppenZeile(0), "alt.bin|None|RO");
  kind<QLineEdit>("cboNewsServerAuswahlFilter")->setText("alt");
  kind<QToolButton>("cmdNewsServerAuswahlFilter")->click();
  EXPECT_EQ(kind<QTreeView>("lstNewsServerGroup")->model()->rowCount(), 1);
  EXPECT_EQ(gruppenZeile(0), "alt.bin|None|RO");
  // The filter respects case: "alt" kept alt.bin, but "ALT" matches nothing and brings the second
  // notice.
  kind<QLineEdit>("cboNewsServerAuswahlFilter")->setText("ALT");
  kind<QToolButton>("cmdNewsServerAuswahlFilter")->click();
  EXPECT_EQ(kind<QTreeView>("lstNewsServerGroup")->model()->rowCount(), 0);
  ASSERT_EQ(informationen.size(), 2);
  EXPECT_EQ(informationen[1],
            "Es ist keine Gruppenliste von einem Server ausgelesen worden. Bitte erst Gruppenliste laden.");
}

TEST_F(NewsreaderTabTest, UnreachableServerGivesTheWarning) {
  // BANNER stands for the greeting, so the server turns the client away before any command is
  // sent.
  antwort("BANNER", "502 go away");
  tab.serverAuswahl()->setCurrentIndex(0);
  emit tab.serverAuswahl()->activated(0);
  ASSERT_TRUE(ereignisseBis([&] { return !warnungen.isEmpty() && !tab.beschaeftigt(); }));
  EXPECT_EQ(warnungen[0], "(Newsreader) Verbindung zum Server nicht möglich. Werden eventuell alle Leitungen für "
                          "einen Download genutzt ?");
}

TEST_F(NewsreaderTabTest, ReplyIsQuotedAndTheDialogStaysOpenWhenPostingFails) {
  // These article numbers lie above 2147483647, so a signed 32-bit integer could not hold them.
  antwort("GROUP", "211 2 3000000000 3000000001 de.test");
  // The tab-separated fields include the message id and then the references. The second article
  // refers to <a@x>, the id of the first, and so becomes its child: one top-level row with one row
  // below it.
  antwort("XOVER", "224 ov\r\n3000000000\tStart\tA\tx\t<a@x>\t\t10\t1\r\n3000000001\tRe: Start\tB\tx\t<b@x>\t<a@x>\t10\t1\r\n.");
  antwort("ARTICLE 3000000001",
          "220 3000000001 <b@x>\r\nSubject: Re: Start\r\nMessage-ID: <b@x>\r\nReferences: <a@x>\r\n\r\nZeile\r\n.");
  serverWaehlen();
  auto* gruppen = kind<QTreeView>("lstNewsServerGroup");
  gruppen->setCurrentIndex(gruppen->model()->index(0, 0));
  emit gruppen->doubleClicked(gruppen->currentIndex());
  auto* artikel = tab.artikelBaum();
  ASSERT_TRUE(ereignisseBis([&] { return !tab.beschaeftigt() && artikel->model()->rowCount() == 1; }));
  EXPECT_EQ(kind<QTabWidget>("pgcNewsPost")->tabText(0), "de.test");
  const QModelIndex start = artikel->model()->index(0, 0);
  ASSERT_EQ(artikel->model()->rowCount(start), 1) << "the reply is threaded below its article";
  const QModelIndex antwortIndex = artikel->model()->index(0, 0, start);
  artikel->setCurrentIndex(antwortIndex);
  emit artikel->clicked(antwortIndex);
  ASSERT_TRUE(ereignisseBis([&] { return !tab.beschaeftigt() && !kind<QTextBrowser>("txtNewsPostText")->toPlainText().isEmpty(); }));
  EXPECT_EQ(kind<QTextBrowser>("txtNewsPostText")->toPlainText(), "Zeile");

  antwort("POST", "440 Posting not permitted");
  bool offenNachFehler = false;
  // Runs inside the click on cmdNewsreaderPostAntworten further down, so the locals captured by
  // reference are still alive.
  dialogZeigen = [&](TfrmNewsGroupPost& d) {
    EXPECT_EQ(d.txtSubjekt()->text(), "Re: Re: Start");
    // The quote starts with an empty line, which leaves room for the answer above it.
    EXPECT_EQ(d.txtCreateFile()->toPlainText(), "\n> Zeile");
    d.show();
    d.findChild<QToolButton*>("cmdPosten")->click();
    ASSERT_TRUE(ereignisseBis([&] { return !tab.beschaeftigt(); }));
    offenNachFehler = d.isVisible();
    // Dropping the scripted 440 lets the second attempt succeed from the same dialog, with its
    // text intact.
    server.keineRegeln();
    d.findChild<QToolButton*>("cmdPosten")->click();
    ASSERT_TRUE(ereignisseBis([&] { return !tab.beschaeftigt() && !d.isVisible(); }));
  };
  kind<QToolButton>("cmdNewsreaderPostAntworten")->click();
  EXPECT_TRUE(offenNachFehler);
  auto gepostet = server.gepostet();
  // Two attempts were made, but the refused one left no article on the server.
  ASSERT_EQ(gepostet.size(), 1u);
  // The new article carries on the chain: the references of the answered article, then that
  // article's own id.
  EXPECT_NE(gepostet[0].find("\r\nReferences: <a@x> <b@x>\r\n"), std::string::npos);
  EXPECT_NE(gepostet[0].find("\r\nSubject: Re: Re: Start\r\n"), std::string::npos);
  EXPECT_NE(gepostet[0].find("@news.example.org>\r\n"), std::string::npos);
  // The first line break ends the last header, the second is the empty line that closes the
  // headers, and the third is the empty first line of the quote. The lone dot ends the article.
  EXPECT_NE(gepostet[0].find("\r\n\r\n\r\n> Zeile\r\n\r\n.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zelvarin::app
