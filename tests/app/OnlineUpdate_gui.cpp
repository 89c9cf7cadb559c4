// The online update check of the main window, against a real FTP server on
// loopback: the window keeps processing events while it runs, and its
// outcome reaches the user and the updater's start.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include <fstream>

#include "Fensterfixture.h"
#include "support/TestFtpServer.h"
#include "support/UpdateSignierer.h"

namespace zelvarin::test {
namespace {

// Offers an update list from a local FTP folder, triggers the menu entry and records what the user
// and the updater would get.
class OnlineUpdateGuiTest : public Fensterfixture {
 protected:
  void anbieten(const std::string& versionen) {
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    // The temporary stream closes at the end of this statement, so the list is complete on disk
    // before the signer is given the folder.
    std::ofstream(server_.path() / "GUpdate.txt") << versionen;
    signierer_.listeSchreiben(server_.path());
    ftp_ = std::make_unique<TestFtpServer>(server_.path());
    // Host, port and account come from the running server, so it has to be started before these
    // settings are written.
    setze(platform::kSchluesselUpdate, "FtpHost", "127.0.0.1");
    setze(platform::kSchluesselUpdate, "FtpPort", std::to_string(ftp_->port()));
    setze(platform::kSchluesselUpdate, "FtpBenutzer", ftp_->konto().benutzer);
    setze(platform::kSchluesselUpdate, "FtpPasswort", ftp_->konto().passwort);
    setze(platform::kSchluesselUpdate, "Schluessel", signierer_.oeffentlich());
    ASSERT_TRUE(fenster().FormCreate());
    // Questions are answered with Ja and other boxes with Ok, and the texts are kept in the order
    // shown.
    fenster().rueckfragen.dialog = [this](const core::Dialog& d) {
      gezeigt_.push_back(d.text);
      return d.art == core::Dialog::Art::Frage ? core::Knopf::Ja : core::Knopf::Ok;
    };
    // Reports a successful start without launching a process.
    fenster().rueckfragen.starten = [this](const QString& p, const QStringList& a) {
      gestartet_.push_back(p);
      argumente_ = a;
      return true;
    };
  }
  void onlineUpdateWaehlen() {
    QAction* eintrag = fenster().findChild<QAction*>("Updateprfung1");
    ASSERT_NE(eintrag, nullptr);
    // A QTimer fires only while events are processed. trigger() returns after the connected slots
    // have run, so ticks counted by then must have come from inside the check.
    QTimer takt;
    int takte = 0;
    QObject::connect(&takt, &QTimer::timeout, [&] { ++takte; });
    takt.start(1);
    eintrag->trigger();
    EXPECT_GT(takte, 0) << "the window kept processing events during the check";
  }

  // Declared before ftp_, so the served folder outlives the server.
  TempDir server_;
  UpdateSignierer signierer_;
  std::unique_ptr<TestFtpServer> ftp_;
  std::vector<std::string> gezeigt_;
  std::vector<QString> gestartet_;
  QStringList argumente_;
};

TEST_F(OnlineUpdateGuiTest, OnlineUpdateWithoutNewerVersionsSaysSoAndTheProgramGoesOn) {
  anbieten("0000\n1203\n0000\n0000\n");
  onlineUpdateWaehlen();
  EXPECT_EQ(fragen_, std::vector<std::string>{"Es ist kein Online Update vorhanden."});
  EXPECT_TRUE(gestartet_.empty());
  EXPECT_EQ(fenster().zustand().UpdaterGestartet, 0);
}

TEST_F(OnlineUpdateGuiTest, ANewerProgramStartsTheUpdaterWithTheSixVersions) {
  // Only the second line differs from the list in the previous test that brought no update: 1300
  // instead of 1203, apart from the 0002 below it.
  anbieten("0000\n1300\n0002\n0000\n");
  onlineUpdateWaehlen();
  EXPECT_EQ(gezeigt_, (std::vector<std::string>{
                          "Es liegt ein Update des Zelvarins vor. Möchten Sie es jetzt herunterladen ?",
                          "Anwendung muss beendet werden um das Update herunterzuladen !"}));
  ASSERT_EQ(gestartet_.size(), 1u);
  EXPECT_EQ(gestartet_[0].toStdString(), fenster().zustand().UpdaterPfad.string());
  EXPECT_EQ(argumente_, (QStringList{"1203", "0000", "1300", "0002", "0000", "0000"}));
  EXPECT_EQ(fenster().zustand().UpdaterGestartet, 1);
  EXPECT_TRUE(fragen_.empty());
}

TEST_F(OnlineUpdateGuiTest, AQuitOfTheProgramDuringTheCheckStillLetsItFinish) {
  anbieten("0000\n1300\n0000\n0000\n");
  // Replaces the callback that anbieten installed, so it must come after that call. The starten
  // callback stays in place and still records the start.
  fenster().rueckfragen.dialog = [this](const core::Dialog& d) {
    gezeigt_.push_back(d.text);
    QCoreApplication::exit(0);  // ends every running event loop
    return core::Knopf::Ja;
  };
  onlineUpdateWaehlen();
  // The exit was requested in the first box already, yet the second box and the updater's start
  // must follow.
  EXPECT_EQ(gezeigt_.size(), 2u) << "the box after the question was still shown";
  EXPECT_EQ(fenster().zustand().UpdaterGestartet, 1);
}

}  // namespace
}  // namespace zelvarin::test
