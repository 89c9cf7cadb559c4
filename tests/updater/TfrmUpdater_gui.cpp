// The updater's window: its modes by command line, the marks and buttons,
// and the restart of the main program after a replaced program file.
#include "updater/TfrmUpdater.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "platform/registry.h"
#include "support/Dateien.h"
#include "support/QtUmgebung.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"
#include "support/UpdateSignierer.h"
#include "updater/Kommandozeile.h"

namespace zelvarin::updater {
namespace {

namespace fs = std::filesystem;
using platform::kSchluesselUpdate;

class TfrmUpdaterTest : public ::testing::Test {
 protected:
  TfrmUpdater& fenster(std::vector<std::string> argumente) {
    f_ = std::make_unique<TfrmUpdater>(install_.path(), std::move(argumente));
    f_->meldung = [this](const QString& t) { meldungen_.push_back(t.toStdString()); };
    f_->starten = [this](const QString& p, const QStringList& a) {
      gestartet_.push_back(p.toStdString());
      EXPECT_TRUE(a.isEmpty());
      return true;
    };
    f_->zeitlimits = {std::chrono::seconds(30), std::chrono::seconds(30)};
    return *f_;
  }
  template <class T>
  T* kind(const char* name) {
    auto* w = f_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* label) { return kind<QLabel>(label)->text(); }
  QPushButton* start() { return kind<QPushButton>("cmdUpdateStart"); }
  bool angekreuzt(const char* box) { return kind<QCheckBox>(box)->isChecked(); }

  // A signed server offering program 1204 to an installation of 1203.
  void serverStarten() {
    if (!test::TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    test::dateiSchreiben(server_ / "GUpdate.txt", "0000\n1204\n0000\n0000\n");
    test::dateiSchreiben(server_ / "zelvarin", "Programm 1204");
    signierer_.listeSchreiben(server_.path());
    ftp_ = std::make_unique<test::TestFtpServer>(server_.path());
    platform::RegSchreiben(kSchluesselUpdate, "FtpHost", "127.0.0.1");
    platform::RegSchreiben(kSchluesselUpdate, "FtpPort", std::to_string(ftp_->port()));
    platform::RegSchreiben(kSchluesselUpdate, "FtpBenutzer", ftp_->konto().benutzer);
    platform::RegSchreiben(kSchluesselUpdate, "FtpPasswort", ftp_->konto().passwort);
    platform::RegSchreiben(kSchluesselUpdate, "Schluessel", signierer_.oeffentlich());
    platform::RegSchreiben(kSchluesselUpdate, "Programm", "1203");
    test::dateiSchreiben(install_ / "zelvarin", "Programm 1203");
  }
  void flowAbwarten() {
    ASSERT_TRUE(test::ereignisseBis([&] { return !f_->laeuft(); }, 120000));
    test::ereignisseVerarbeiten();
  }

  test::ScopedHome home_;
  test::TempDir install_, server_;
  test::UpdateSignierer signierer_;
  std::unique_ptr<test::TestFtpServer> ftp_;
  std::unique_ptr<TfrmUpdater> f_;
  std::vector<std::string> meldungen_, gestartet_;
};

TEST_F(TfrmUpdaterTest, TheCommandLineSetsTheModeAndPreparesTheWindow) {
  {
    auto& f = fenster({});
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(f.UpdaterModus(), 0);
    EXPECT_EQ(start()->text(), "Prüfen");
    EXPECT_EQ(f.statusText(), "Um zu Prüfen ob ein Update vorliegt, drücken Sie bitte den Prüfbutton.");
    EXPECT_EQ(f.windowTitle(), "Zelvarin Updater Version 1.0.0.4");
    EXPECT_EQ(f.size(), QSize(513, 461));
    for (const char* ordner : {"Help", "Tools", "Skins"}) EXPECT_TRUE(fs::is_directory(install_ / ordner));
  }
  {
    auto& f = fenster({"ParundRar"});
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(f.UpdaterModus(), 4);
    EXPECT_TRUE(angekreuzt("chkRarSlaveDownload"));
    EXPECT_EQ(kind<QTabWidget>("pclUpdate")->currentIndex(), 1);
    EXPECT_EQ(f.statusText(), "Bitte drücken Sie den Startbutton.");
  }
  {
    auto& f = fenster({"TinyZelv"});
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(f.UpdaterModus(), 5);
    for (const char* b : {"chkZelvarinDownload", "chkZelvarinSkinDownload", "chkZelvarinHilfeDownload"})
      EXPECT_TRUE(angekreuzt(b));
    EXPECT_EQ(f.statusText(), "Benötigte Daten des Zelvarins müssen nachgeladen werden !!");
  }
  for (const std::vector<std::string>& falsch :
       {std::vector<std::string>{"1", "2"}, {"1", "2", "3"}, {"1", "2", "3", "4", "5"}, {"tinyzelv"}}) {
    meldungen_.clear();
    auto& f = fenster(falsch);
    EXPECT_FALSE(f.FormShow());
    EXPECT_EQ(f.UpdaterModus(), kModusRefused);
    EXPECT_EQ(meldungen_, std::vector<std::string>{"Fehler im Zelvarin Updater. Beende das Programm !!"});
  }
}

TEST_F(TfrmUpdaterTest, VersionArgumentsFillTheGridAndTheAccessoryBoxesDriveStart) {
  {
    auto& f = fenster({"1203", "0001", "1204", "0001"});
    ASSERT_TRUE(f.FormShow());
    EXPECT_EQ(f.UpdaterModus(), 1);
    EXPECT_EQ(text("lblProgrammVU"), "<");
    EXPECT_EQ(text("lblHilfeVU"), "=");
    EXPECT_EQ(text("lblSkinsVU"), "") << "four arguments leave the skins row empty";
    EXPECT_EQ(f.statusText(), "Update liegt vor. Drücken Sie den Startbutton um den Download zu beginnen.");
    EXPECT_TRUE(start()->isEnabled());
  }
  auto& f = fenster({"1203", "0001", "01203", "1", "0010", "10"});
  ASSERT_TRUE(f.FormShow());
  EXPECT_EQ(f.UpdaterModus(), 6);
  EXPECT_EQ(text("lblProgrammLokal"), "1203");
  EXPECT_EQ(text("lblSkinsInternet"), "10");
  for (const char* m : {"lblProgrammVU", "lblHilfeVU", "lblSkinsVU"}) EXPECT_EQ(text(m), "=");
  EXPECT_EQ(f.statusText(), "Es liegt kein Update vor.");
  EXPECT_FALSE(start()->isEnabled());

  kind<QCheckBox>("chkInstallerDownload")->click();
  EXPECT_TRUE(start()->isEnabled());
  EXPECT_EQ(start()->text(), "Start");
  kind<QCheckBox>("chkInstallerDownload")->click();
  EXPECT_FALSE(start()->isEnabled());
  EXPECT_EQ(start()->text(), "Prüfen");
}

TEST_F(TfrmUpdaterTest, TheMainProgramIsStartedAgainOnlyAfterItsFileWasReplacedInTheVersionModes) {
  serverStarten();
  {
    auto& f = fenster({"1203", "0000", "1204", "0000", "0000", "0000"});
    ASSERT_TRUE(f.FormShow());
    for (const char* b : {"chkZelvarinSkinDownload", "chkZelvarinHilfeDownload"}) kind<QCheckBox>(b)->setChecked(false);
    start()->click();
    flowAbwarten();
    EXPECT_EQ(f.statusText(), "Update wurde durchgeführt. Sie können den Zelvarin Updater verlassen !!");
    EXPECT_EQ(test::dateiInhalt(install_ / "zelvarin"), "Programm 1204");
    EXPECT_TRUE(f.findChild<QTimer*>("timEnde")->isActive()) << "the countdown runs";
    f.close();
    EXPECT_EQ(gestartet_, std::vector<std::string>{(install_ / "zelvarin").string()});
  }
  // The same update from a manual check starts nothing.
  gestartet_.clear();
  platform::RegSchreiben(kSchluesselUpdate, "Programm", "1203");
  test::dateiSchreiben(install_ / "zelvarin", "Programm 1203");
  auto& f = fenster({});
  ASSERT_TRUE(f.FormShow());
  start()->click();
  flowAbwarten();
  EXPECT_EQ(text("lblProgrammVU"), "<");
  EXPECT_TRUE(angekreuzt("chkZelvarinDownload"));
  EXPECT_EQ(start()->text(), "Start");
  start()->click();
  flowAbwarten();
  EXPECT_EQ(test::dateiInhalt(install_ / "zelvarin"), "Programm 1204");
  f.close();
  EXPECT_TRUE(gestartet_.empty());
}

}  // namespace
}  // namespace zelvarin::updater
