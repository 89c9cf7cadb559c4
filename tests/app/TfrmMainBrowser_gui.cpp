// The main window's browser tabs against the in-process HTTP server: the
// pages of the beginner connect by host family, and NZB files downloaded in
// the search tab reaching the transfer list.
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <fstream>
#include <iterator>

#include "app/browser/BrowserTab.h"
#include "app/links/LinkListeTab.h"
#include "app/shell/Shellhelfer.h"
#include "app/shell/Statusleiste.h"
#include "support/NzbBuilder.h"
#include "support/TestHttpServer.h"
#include "tests/app/Fensterfixture.h"

using namespace zelvarin;
using namespace zelvarin::test;

namespace {

// An NZB with one file of one segment. The subject goes into the file entry and is also handed to
// the segments, so "erste" and "zweite" give two distinct documents.
std::string nzb(const std::string& subject) {
  NzbDatei d;
  d.subject = subject;
  d.segments = nzbSegmente(1, 10, subject);
  return nzbText({d});
}

class TfrmMainBrowserTest : public Fensterfixture {
 protected:
  void SetUp() override {
    Fensterfixture::SetUp();
    // The server is a member and runs as soon as the fixture object exists, so its address is
    // known here. The settings have to be in place before FormCreate is called in a test.
    const std::string basis = "http://" + server_.adresse();
    einstellung("SeiteForum", basis + "/forum");
    einstellung("SeiteSuche", basis + "/suche/");
    einstellung("SeiteLinkListe", basis + "/links/");
    einstellung("SeiteTicket", basis + "/ticket/");
    einstellung("SeiteShopTicket", basis + "/shop/ticket/index.php");
  }
  // The main log as saved.
  std::string hauptLog() {
    const auto datei = home_.path() / "haupt.log";
    // Lets work that is still queued on the GUI thread write its log lines before the log is
    // saved.
    ereignisseVerarbeiten();
    EXPECT_TRUE(core::LogsSpeichern(datei, core::kHauptLog));
    std::ifstream in(datei);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool angefragt(const std::string& ziel) const {
    for (const auto& a : server_.anfragen())
      if (a.ziel == ziel) return true;
    return false;
  }

  // Answers the two NZB paths as attachments and any other path with one page holding a link to
  // each. For "/a.nzb", substr(1, 1) is "a" and picks the subject, while substr(1) gives the file
  // name "a.nzb". It captures nothing, so the tests share no state with the server through it.
  TestHttpServer server_{[](const TestHttpAnfrage& a) -> TestHttpAntwort {
    if (a.ziel == "/a.nzb" || a.ziel == "/b.nzb")
      return {.koerper = nzb(a.ziel.substr(1, 1) == "a" ? "erste" : "zweite"),
              .typ = "application/x-nzb",
              .kopf = "Content-Disposition: attachment; filename=\"" + a.ziel.substr(1) + "\"\r\n"};
    return {.koerper = "<html><head><title>Seite</title></head><body><a id='a' href='/a.nzb' download>a</a>"
                       "<a id='b' href='/b.nzb' download>b</a></body></html>"};
  }};
};

}  // namespace

TEST_F(TfrmMainBrowserTest, TheBeginnerConnectLoadsThePagesOfTheFamilyWithTheAccountInTheShopsTicketPage) {
  einstellung("HostName", "news.brova.example");
  // Plus and ampersand have a meaning of their own in a query. Unescaped, "a+b&c" would end the
  // user name at the ampersand and turn the plus into a space; it has to arrive as a%2Bb%26c.
  einstellung("Username", "a+b&c");
  einstellung("Email", "x+y@z.example");
  ASSERT_TRUE(fenster().FormCreate());
  core::aendereEinstellungen([](core::Einstellungen& e) { e.Password = "geheim"; });
  core::EinstellungenSpeichern();  // the connect reads the stored account again
  fenster().BrowserVerbinden();
  // The password travels as the MD5 text of "geheim", not in the clear.
  const std::string konto = "/shop/ticket/index.php?username=a%2Bb%26c&pass=" + app::MD5Text("geheim") +
                            "&email=x%2By%40z.example&host=F";
  // The four pages may be requested in any order; the wait ends when all have been seen.
  ASSERT_TRUE(ereignisseBis([&] {
    return angefragt("/forum") && angefragt("/suche/") && angefragt("/links/") && angefragt(konto);
  })) << [&] { std::string t; for (const auto& a : server_.anfragen()) t += a.ziel + "\n"; return t; }();
  EXPECT_EQ(fenster().zustand().SucheGeladen, 1);
  EXPECT_EQ(fenster().zustand().LinkListeGeladen, 1);
  EXPECT_TRUE(fenster().linkListe()->LinkListeGeladen);
  EXPECT_EQ(kind<QComboBox>("txtLinkListeAdresse")->currentText().toStdString(),
            "http://" + server_.adresse() + "/links/");
  // The account's address is never written to the log.
  const std::string log = hauptLog();
  EXPECT_NE(log.find("Verbunden zur Link Liste..."), std::string::npos);
  EXPECT_EQ(log.find("username="), std::string::npos);
}

TEST_F(TfrmMainBrowserTest, AHostOfNoFamilyGetsTheForumAndNoSupportPageButStillReportsTheSupportConnected) {
  einstellung("HostName", "news.anderswo.example");
  ASSERT_TRUE(fenster().FormCreate());
  fenster().BrowserVerbinden();
  // These two requests show that the connect has run. Only then does the missing support view
  // below say anything.
  ASSERT_TRUE(ereignisseBis([&] { return angefragt("/forum") && angefragt("/links/"); }));
  EXPECT_EQ(fenster().browserSupport()->ansicht(), nullptr);  // nothing was loaded there
  const std::string log = hauptLog();
  // The log reports success even though no page was loaded, because a host without a support page
  // is not a failed connect.
  EXPECT_NE(log.find("Verbunden zum Support..."), std::string::npos);
  EXPECT_EQ(log.find("Verbindung zum Support fehlgeschlagen !"), std::string::npos);
}

TEST_F(TfrmMainBrowserTest, TheSearchSubTabLoadsOnceAndTheSupportButtonAndTabClickLoadTheTicketPage) {
  einstellung("HostName", "news.brova.example");
  ASSERT_TRUE(fenster().FormCreate());
  auto anzahl = [&](const std::string& ziel) {
    int n = 0;
    for (const auto& a : server_.anfragen()) n += a.ziel == ziel;
    return n;
  };
  auto* unterseiten = kind<QTabWidget>("sPageControl2");
  // Setting the index that is already current emits no signal, so the test goes to the second page
  // first and then back to the search.
  unterseiten->setCurrentIndex(1);
  unterseiten->setCurrentIndex(0);
  ASSERT_TRUE(ereignisseBis([&] { return anzahl("/suche/") == 1; }));
  // The second visit must not load the page again. The count is taken once more at the end, when a
  // late request would have had time to arrive.
  unterseiten->setCurrentIndex(1);
  unterseiten->setCurrentIndex(0);
  EXPECT_EQ(fenster().zustand().SucheGeladen, 1);

  kind<QToolButton>("cmdHauptLeisteSupport")->click();
  EXPECT_EQ(fenster().seiten()->currentWidget(), fenster().hauptseiten()[1]);
  ASSERT_TRUE(ereignisseBis([&] { return anzahl("/ticket/") == 1; }));
  // A click on the tabs while Support is the active one loads it again.
  auto* reiter = fenster().seiten()->tabBar();
  // The clicked tab is already the current one, so no change of page is signalled and only a
  // handler for the click itself can cause the second load.
  QTest::mouseClick(reiter, Qt::LeftButton, {}, reiter->tabRect(reiter->currentIndex()).center());
  ASSERT_TRUE(ereignisseBis([&] { return anzahl("/ticket/") == 2; }));
  EXPECT_EQ(anzahl("/suche/"), 1);
  EXPECT_TRUE(core::LetzteMeldung().empty());
}

TEST_F(TfrmMainBrowserTest, TwoQuickNzbDownloadsOfTheSearchTabAreBothImported) {
  ASSERT_TRUE(fenster().FormCreate());
  // The information box after each import is answered at once.
  QTimer schliesser;
  // The box runs an event loop of its own while it is open, and the timer goes on firing there.
  // The cast gives null for no modal window or one of another kind, which is then left alone.
  QObject::connect(&schliesser, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  schliesser.start(20);
  auto* suche = kind<QToolButton>("cmdConnectbinsearch");
  ASSERT_TRUE(suche->isEnabled());
  suche->click();
  auto* browser = fenster().browserSuche();
  // The title is set only once the page has arrived. Before that the script would find no links to
  // click.
  ASSERT_TRUE(ereignisseBis([&] { return browser->ansicht() && browser->ansicht()->title() == "Seite"; }));
  // Both clicks happen in one script, so the second download starts without waiting for the import
  // of the first.
  browser->ansicht()->page()->runJavaScript(
      "document.getElementById('a').click(); document.getElementById('b').click();");
  // Each NZB adds one row. The text after the check is built only on failure and lists the
  // requests, the files in the folder and the log.
  ASSERT_TRUE(ereignisseBis([&] { return engine_->liste().Count() == 2; })) << [&] {
    std::string t;
    for (const auto& a : server_.anfragen()) t += a.ziel + "\n";
    for (const auto& e : std::filesystem::directory_iterator(home_.path() / "nzb")) t += e.path().string() + "\n";
    return t + hauptLog();
  }();
  const auto ordner = home_.path() / "nzb";
  EXPECT_TRUE(std::filesystem::exists(ordner / "a.nzb"));
  EXPECT_TRUE(std::filesystem::exists(ordner / "b.nzb"));
}
