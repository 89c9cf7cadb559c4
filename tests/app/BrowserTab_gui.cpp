// A browser tab against pages of the in-process HTTP server: where its
// downloads go, pop-ups, the loading indicator and the navigation buttons.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <fstream>
#include <sstream>

#include "app/browser/BrowserTab.h"
#include "core/base/Einstellungen.h"
#include "support/QtUmgebung.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

using namespace zelvarin;
namespace fs = std::filesystem;

namespace {

const std::string kNzb = "<?xml version=\"1.0\"?><nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\"></nzb>";

// The title matters most, as the tests recognise a loaded page by it.
test::TestHttpAntwort seite(const std::string& titel, const std::string& inhalt = {}) {
  return {.koerper = "<html><head><title>" + titel + "</title></head><body>" + inhalt + "</body></html>"};
}

// The attachment header makes the browser download the answer instead of showing it; the header
// line brings its own line end.
test::TestHttpAntwort datei(const std::string& name, const std::string& typ, const std::string& inhalt) {
  return {.koerper = inhalt, .typ = typ, .kopf = "Content-Disposition: attachment; filename=\"" + name + "\"\r\n"};
}

// A file that does not exist reads as empty text, so the tests can poll this until the expected
// content is there.
std::string lesen(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tab() has to run before oeffnen, klicken and knopf, which use tab_ without a check. Every test
// gets a fresh fixture, and with it its own home folder, server and list of questions.
class BrowserTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::setzeEinstellungen(core::Einstellungen{});
    // Only the path is set here; a test that needs files in the folder creates it itself.
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.NZBPfad = (home_.path() / "nzb").string(); });
  }
  void TearDown() override {
    // The tab goes first, while the server and the settings it was made with are still there.
    tab_.reset();
    core::setzeEinstellungen(core::Einstellungen{});
  }
  app::BrowserTab& tab(app::BrowserDownloads art) {
    tab_ = std::make_unique<app::BrowserTab>(app::BrowserTabNamen{"cmdZurueck", "cmdVor", "cmdAbb", "cmdAkt", "", "",
                                                                  "txtAusgabe", "prbProgress", "Test", art});
    tab_->resize(640, 480);
    tab_->show();
    // Stands in for the save dialog: it records the suggested path in gefragt_ and returns
    // antwort_, where an empty text means cancelled.
    tab_->speichernUnter = [this](const QString& vorschlag) {
      gefragt_.push_back(vorschlag.toStdString());
      return antwort_;
    };
    // click() does nothing on a disabled button, so all are enabled for knopf.
    for (auto* k : tab_->findChildren<QToolButton*>()) k->setEnabled(true);
    return *tab_;
  }
  std::string adresse(const std::string& pfad) const { return "http://" + server_.adresse() + pfad; }
  // Loads `pfad` and waits for its title.
  void oeffnen(const std::string& pfad, const QString& titel) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(tab_->laden(QString::fromStdString(adresse(pfad))));
    ASSERT_TRUE(test::ereignisseBis([&] { return tab_->ansicht()->title() == titel; }));
  }
  void klicken(const char* id) {
    // runJavaScript returns before the script has run, so callers must wait for the effect of the
    // click.
    tab_->ansicht()->page()->runJavaScript(QString("document.getElementById('%1').click()").arg(id));
  }
  void knopf(const char* name) { tab_->findChild<QToolButton*>(name)->click(); }

  test::ScopedHome home_;
  // The start page links to one target for each case: an NZB, another file type and a pop-up.
  // "/langsam" hangs, which keeps a load running for the stop button; unknown paths get 404.
  test::TestHttpServer server_{[](const test::TestHttpAnfrage& a) -> test::TestHttpAntwort {
    if (a.ziel == "/")
      return seite("Start", "<a id='nzb' href='/datei.nzb'>n</a> <a id='zip' href='/bild.zip'>z</a>"
                            " <a id='pop' href='/ziel.html' target='_blank'>p</a>");
    if (a.ziel == "/datei.nzb") return datei("datei.nzb", "application/x-nzb", kNzb);
    if (a.ziel == "/bild.zip") return datei("bild.zip", "application/zip", "PK-Inhalt");
    if (a.ziel == "/ziel.html") return seite("Ziel");
    if (a.ziel == "/langsam") return {.art = test::TestHttpAntwort::Art::Haengen, .koerper = ""};
    return {.status = 404, .koerper = ""};
  }};
  std::unique_ptr<app::BrowserTab> tab_;
  std::vector<std::string> gefragt_;
  QString antwort_;
};

}  // namespace

TEST_F(BrowserTabTest, TheSearchTabSavesAnNzbBesideAnExistingOneAndAsksForAnyOtherFile) {
  auto& t = tab(app::BrowserDownloads::NzbImportieren);
  QSignalSpy gespeichert(&t, &app::BrowserTab::nzbGespeichert);
  const fs::path nzb = home_.path() / "nzb";
  fs::create_directories(nzb);
  // The name is taken on purpose: the download has to move to "datei (2).nzb" and leave "alt"
  // untouched.
  std::ofstream(nzb / "datei.nzb") << "alt";
  oeffnen("/", "Start");

  klicken("nzb");
  ASSERT_TRUE(test::ereignisseBis([&] { return gespeichert.count() == 1; }));
  EXPECT_EQ(gespeichert.at(0).at(0).value<fs::path>(), nzb / "datei (2).nzb");
  EXPECT_EQ(lesen(nzb / "datei (2).nzb"), kNzb);
  EXPECT_EQ(lesen(nzb / "datei.nzb"), "alt");
  // No question was asked, so the NZB was saved without the dialog.
  EXPECT_TRUE(gefragt_.empty());

  // Any other file goes through the save dialog, which opens in the NZB
  // folder; what it saves is not reported for the import.
  antwort_ = QString::fromStdString((home_.path() / "bild.zip").string());
  klicken("zip");
  ASSERT_TRUE(test::ereignisseBis([&] { return fs::exists(home_.path() / "bild.zip") && !gefragt_.empty(); }));
  // The file can exist before its content is complete, so the content gets a wait of its own.
  ASSERT_TRUE(test::ereignisseBis([&] { return lesen(home_.path() / "bild.zip") == "PK-Inhalt"; }));
  EXPECT_EQ(gefragt_, std::vector<std::string>{(nzb / "bild.zip").string()});
  antwort_.clear();  // cancelled: nothing is written
  klicken("zip");
  ASSERT_TRUE(test::ereignisseBis([&] { return gefragt_.size() == 2; }));
  // That nothing happens cannot be waited for; the pause gives an unwanted write or signal time to
  // show up.
  QTest::qWait(200);
  EXPECT_FALSE(fs::exists(nzb / "bild.zip"));
  // Still the one signal from the NZB: neither the saved nor the cancelled zip was reported.
  EXPECT_EQ(gespeichert.count(), 1);
}

TEST_F(BrowserTabTest, TheCommunityTabAsksEvenForAnNzbAndNeverHandsItToTheImport) {
  auto& t = tab(app::BrowserDownloads::Fragen);
  QSignalSpy gespeichert(&t, &app::BrowserTab::nzbGespeichert);
  // The answer lies outside the NZB folder and has another name, so a file saved without regard to
  // the dialog would be noticed.
  antwort_ = QString::fromStdString((home_.path() / "gewaehlt.nzb").string());
  oeffnen("/", "Start");
  klicken("nzb");
  ASSERT_TRUE(test::ereignisseBis([&] { return lesen(home_.path() / "gewaehlt.nzb") == kNzb; }));
  // The suggestion still points into the NZB folder; only the decision is left to the user.
  EXPECT_EQ(gefragt_, std::vector<std::string>{(home_.path() / "nzb" / "datei.nzb").string()});
  QTest::qWait(200);
  EXPECT_EQ(gespeichert.count(), 0);
  EXPECT_FALSE(fs::exists(home_.path() / "nzb" / "datei.nzb"));
}

TEST_F(BrowserTabTest, APopUpOpensInItsTabAndTheButtonsNavigateAndStop) {
  auto& t = tab(app::BrowserDownloads::Fragen);
  EXPECT_FALSE(t.laden("ftp://127.0.0.1/x"));
  EXPECT_FALSE(t.laden("kein Ort"));
  EXPECT_EQ(t.ansicht(), nullptr);  // no browser is made for a refused address
  oeffnen("/", "Start");
  klicken("pop");
  // The title is read from the tab's own view, so the pop-up has replaced the start page there,
  // and the back button below has a page to return to.
  ASSERT_TRUE(test::ereignisseBis([&] { return t.ansicht()->title() == "Ziel"; }));
  knopf("cmdZurueck");
  ASSERT_TRUE(test::ereignisseBis([&] { return t.ansicht()->title() == "Start"; }));
  knopf("cmdVor");
  ASSERT_TRUE(test::ereignisseBis([&] { return t.ansicht()->title() == "Ziel"; }));

  auto* anzeige = t.findChild<QProgressBar*>("prbProgress");
  ASSERT_TRUE(test::ereignisseBis([&] { return anzeige->isHidden(); }));  // the last load has ended
  // The indicator is hidden at this point, so its next appearance can only belong to this load.
  ASSERT_TRUE(t.laden(QString::fromStdString(adresse("/langsam"))));
  ASSERT_TRUE(test::ereignisseBis([&] { return !anzeige->isHidden(); }));
  // The answer to "/langsam" is still outstanding, so it is the stop button that makes the
  // indicator disappear.
  knopf("cmdAbb");
  ASSERT_TRUE(test::ereignisseBis([&] { return anzeige->isHidden(); }));
}
