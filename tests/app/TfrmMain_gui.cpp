/*
 * Drives the real main window from its start to its close. FormCreate asks for the terms, loads
 * settings and restores the autosaved job; the tests then work the controls by object name, and
 * closing asks its questions, saves and clears the cache. Settings and job files must be in place
 * before FormCreate, because it reads them. Jobs are parsed on the engine's import thread, so
 * tests wait with importAbwarten and let events run before they look at the window. Questions are
 * answered by replaceable callbacks and collected in fragen_.
 */
#include "app/shell/TfrmMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>

#include "Fensterfixture.h"
#include "app/protocol/LogMemo.h"
#include "app/protocol/ProtokollTab.h"
#include "app/settings/TfrmEinstellungen.h"
#include "app/shell/Anbieter.h"
#include "app/shell/Hauptleiste.h"
#include "app/shell/Statusleiste.h"
#include "app/shell/Steuergruppen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/PasswortAblage.h"
#include "core/queue/Auftragsdatei.h"
#include "core/queue/NzbImport.h"
#include "core/run/Direktausgabe.h"
#include "core/run/ParRarSteuerung.h"
#include "support/NzbBuilder.h"
#include "support/WartenderSchluesselbund.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

class TfrmMainTest : public Fensterfixture {
 protected:
  // An autosave of `zeilen` rows in the job folder.
  void autosaveAnlegen(int zeilen) {
    core::TTransferListe liste;
    // The file is produced by the same load and save functions the program uses, so the start
    // finds a job in its own format and no fixture file has to be kept in step with it.
    core::NZBTextLaden(liste, nzbText(nzbDateien(zeilen, 3)), "a.nzb", "a.nzb");
    fs::create_directories(home_.path() / "zvr");
    core::TransferlisteSpeichern(liste, home_.path() / "zvr" / "automatic.zvr");
  }
  fs::path logOrdner() const { return home_.data() / "Zelvarin" / "LogDaten"; }

  app::settings::TfrmEinstellungen* einstellungsDialog() {
    // The dialog is found as a child of the window by its object name; the result is null as long
    // as the window has not created it.
    return fenster().findChild<app::settings::TfrmEinstellungen*>("frmEinstellungen");
  }
  // Opens the settings dialog from the tool bar and runs `handeln` in it
  // once it is shown; a dialog still open after ten seconds is closed.
  void imEinstellungsDialog(const std::function<void(app::settings::TfrmEinstellungen&)>& handeln) {
    auto* d = einstellungsDialog();
    ASSERT_NE(d, nullptr);
    // Queued before the click because the click does not return until the dialog is closed; the
    // timer then fires in the dialog's own event loop. Passing the dialog as context drops the
    // timer if the dialog is destroyed first.
    QTimer::singleShot(0, d, [d, handeln] { handeln(*d); });
    QTimer::singleShot(10000, d, [d] {
      // A box on top of the dialog would keep it blocked, so that one is closed before the dialog
      // is rejected.
      if (auto* m = QApplication::activeModalWidget(); m && m != d) m->close();
      d->reject();
    });
    fenster().hauptleiste()->knopf("cmdHauptLeisteEinstellungen")->click();
  }
};

TEST_F(TfrmMainTest, DecliningTheTermsEndsTheStartBeforeTheJobIsRestoredAndStoresNo) {
  // A job has to be there, or the empty list at the end would not show that the start stopped
  // before restoring it.
  autosaveAnlegen(2);
  lizenzAnnehmen_ = false;
  EXPECT_FALSE(fenster().FormCreate());
  EXPECT_EQ(lizenzGezeigt_, 1);
  EXPECT_EQ(fenster().zustand().ProgrammBeenden, "yes");
  // The fallback "?" differs from both possible answers, so an answer that was never stored would
  // show.
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "Disclaimer", "?"), "no");
  EXPECT_EQ(engine_->liste().Count(), 0);
  EXPECT_FALSE(fs::exists(home_.data() / "Zelvarin" / "Download"));
}

TEST_F(TfrmMainTest, AcceptingTheTermsStoresYesAndTheStartRunsInItsOrder) {
  fs::create_directories(logOrdner());
  // Two leftovers, the main log and the line log with the highest number, so that a clean-up that
  // stops too early is noticed.
  std::ofstream(logOrdner() / "HauptLog.log") << "alt";
  std::ofstream(logOrdner() / "LeitungsLog20.log") << "alt";
  autosaveAnlegen(3);
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_EQ(lizenzGezeigt_, 1);
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "Disclaimer", "?"), "yes");
  // Settings loaded, the log folder set, old log files removed, folders created.
  EXPECT_EQ(core::LogVerzeichnis(), logOrdner());
  EXPECT_FALSE(fs::exists(logOrdner() / "HauptLog.log"));
  EXPECT_FALSE(fs::exists(logOrdner() / "LeitungsLog20.log"));
  for (const char* ordner : {"Download", "Cache", "CacheReader", "LogDaten"})
    EXPECT_TRUE(fs::is_directory(home_.data() / "Zelvarin" / ordner)) << ordner;
  // The autosaved job is back (parsed on the engine's import thread), and
  // the window shows it.
  engine_->importAbwarten();
  EXPECT_EQ(engine_->liste().Count(), 3);
  ereignisseVerarbeiten();
  EXPECT_EQ(fenster().findChild<QAbstractItemView*>("txtXMLAusgabe")->model()->rowCount(), 3);
  // A second start with the terms accepted does not ask again.
  fenster_.reset();
  engine_.reset();
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_EQ(lizenzGezeigt_, 1);
}

TEST_F(TfrmMainTest, TheAutosaveOfTheOldestGenerationIsTakenOnlyWithACompanionOfThirtyBlocks) {
  // Thirty blocks make 3840 bytes, that is 128 bytes a block. One byte less, 3839, is below the
  // limit: the autosave is then gone after the start and the list stays empty. At 3840 it stays in
  // place.
  for (const auto& [groesse, geladen] : std::vector<std::pair<int, bool>>{{3839, false}, {3840, true}}) {
    // Gives each case a fresh home, so the files of the first size cannot reach the second. The
    // test framework makes the last TearDown call itself.
    TearDown();
    SetUp();
    autosaveAnlegen(1);
    std::ofstream(home_.path() / "zvr" / "automatic.zvx") << std::string(static_cast<std::size_t>(groesse), 'x');
    ASSERT_TRUE(fenster().FormCreate());
    EXPECT_EQ(fs::exists(home_.path() / "zvr" / "automatic.zvr"), geladen) << groesse;
    if (!geladen) {
      engine_->importAbwarten();
      EXPECT_EQ(engine_->liste().Count(), 0);
    }
  }
}

TEST_F(TfrmMainTest, TheWindowCarriesTheControlNamesCaptionsAndAccessibleNames) {
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_EQ(fenster().objectName(), "frmMain");
  EXPECT_EQ(fenster().windowTitle(), "Zelvarin Version 1.2.0.3");
  const std::pair<const char*, const char*> knoepfe[] = {
      {"cmdHauptLeisteSuche", "Suche"},           {"cmdHauptLeisteDownload", "Transferliste"},
      {"cmdHauptLeisteExplorer", "Dateien"},      {"cmdXMLDownload", "Downloadauftrag starten"},
      {"cmdQeuePruefen", "Downloadauftrag prüfen"}, {"cmdXMLAbort", "Download der Dateien anhalten"},
      {"cmdNZBImport", "NZB-Listen laden"}};
  for (const auto& [name, text] : knoepfe) {
    auto* k = kind<QAbstractButton>(name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->text(), QString::fromUtf8(text)) << name;
  }
  auto* tabs = kind<QTabWidget>("PageControl1");
  const char* titel[] = {"Community", "Support", "Protokoll", "Transferliste",
                         "Suche",     "Link Liste", "Newsreader", "Versionsinfo"};
  // The index is that of the untouched tab bar, so this also fixes the order of the eight pages.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tabs->tabText(i), titel[i]);
  for (const char* timer : {"tmrFestplatte", "tmrScrollen", "tmrBeginnerConnect", "timAutomaticSpeichern",
                            "tmrAppIcon", "tmrBeginDownload", "tmrSilentDownload", "tmrLoadXML"})
    EXPECT_NE(kind<QTimer>(timer), nullptr) << timer;
  // Every member of every enable group exists.
  for (const auto* gruppe : {&app::gruppen::kAlle, &app::gruppen::kTransferFreigeben, &app::gruppen::kPool,
                             &app::gruppen::kPoolIndexFelder})
    for (const QString& name : gruppe->glieder)
      EXPECT_NE(fenster().findChild<QWidget*>(name), nullptr) << name.toStdString();
  // Goes through all descendants, the settings dialog among them. Unnamed widgets and those whose
  // names begin with "qt_" are inner parts of Qt's own controls and are passed over.
  for (auto* w : fenster().findChildren<QWidget*>())
    if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QPlainTextEdit*>(w)) &&
        !w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(TfrmMainTest, AfterTheStartOnlyThePoolControlsTheStopButtonAndTheParRarToggleStayLocked) {
  ASSERT_TRUE(fenster().FormCreate());
  for (const QString& name : app::gruppen::kAlle.glieder) {
    auto* w = fenster().findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr);
    // Out of the pool group the find field and its button are free from the start; the rest of the
    // group is locked, and so are the stop button and the ParRar toggle.
    const bool gesperrt = (app::gruppen::kPool.glieder.contains(name) && name != "txtNZBPoolSuche" &&
                           name != "cmdNZBPoolSuche") ||
                          name == "cmdXMLAbort" || name == "cmdRarandRar";
    // Compared in both directions: a control that is wrongly free fails just like one that is
    // wrongly locked.
    EXPECT_EQ(w->isEnabled(), !gesperrt) << name.toStdString();
  }
  // Lock and release are called in turn to show that the release does not simply enable the whole
  // group: a control held back by a setting stays locked.
  fenster().gruppen().TransferSteuerelementeSperren();
  EXPECT_FALSE(kind<QWidget>("cmdXMLDownload")->isEnabled());
  EXPECT_FALSE(kind<QWidget>("cmdHauptLeisteEinstellungen")->isEnabled());
  fenster().gruppen().TransferSteuerelementeFreigeben();
  EXPECT_TRUE(kind<QWidget>("cmdXMLDownload")->isEnabled());
  EXPECT_FALSE(kind<QWidget>("cmdRarandRar")->isEnabled());  // "ParNRar" is "0"
}

TEST_F(TfrmMainTest, ThePoolLockEmptiesTheFindFieldAndTheReleaseDoesNotRestoreIt) {
  ASSERT_TRUE(fenster().FormCreate());
  auto* suche = kind<QLineEdit>("txtNZBPoolSuche");
  suche->setText("abc");
  fenster().gruppen().PoolSteuerelementeSperren();
  EXPECT_TRUE(suche->text().isEmpty());
  EXPECT_FALSE(suche->isEnabled());
  fenster().gruppen().PoolSteuerelementeFreigeben();
  EXPECT_TRUE(suche->isEnabled());
  EXPECT_TRUE(suche->text().isEmpty());
}

TEST_F(TfrmMainTest, TheTabLayoutComesBackFromPageAndIsWrittenBackTheSameWay) {
  struct Fall {
    const char* page;
    const char* aktiv;
    const char* gespeichert;
  };
  // Each character belongs to one of the eight main pages: a digit is the page's index in the tab
  // bar, counting hidden tabs, and "-" hides it. In "3210----" the fourth page has index 0 and
  // becomes the active one. "-0------" comes back as "10------", because Community is shown even
  // when the text hides it and then takes the place behind Support.
  for (const Fall& f : {Fall{"0-------", "TabSheet1", "0-------"}, Fall{"3210----", "TabSheet5", "3210----"},
                        Fall{"-0------", "TabSheet2", "10------"}, Fall{"0-4-1---", "TabSheet1", "0-4-1---"}}) {
    TearDown();
    SetUp();
    einstellung("Page", f.page);
    ASSERT_TRUE(fenster().FormCreate());
    // The layout is applied when the window is shown, not by FormCreate, so the active page can be
    // read only after this.
    fenster().show();
    ereignisseVerarbeiten();
    EXPECT_EQ(fenster().seiten()->currentWidget()->objectName().toStdString(), f.aktiv) << f.page;
    fenster().SeitenAnzeigeSpeichern();
    EXPECT_EQ(core::einstellungen()->Page, f.gespeichert) << f.page;
  }
}

TEST_F(TfrmMainTest, AClosedTabIsHiddenAndItsToolbarButtonShowsItAgainAsTheLastTab) {
  einstellung("Page", "0--1----");
  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  ereignisseVerarbeiten();
  auto* tabs = fenster().seiten();
  auto* transfer = fenster().hauptseiten()[3];
  ASSERT_TRUE(tabs->isTabVisible(tabs->indexOf(transfer)));
  // The same signal that the close button of a tab sends.
  emit tabs->tabCloseRequested(tabs->indexOf(transfer));
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(transfer)));
  // With the page hidden, the first page becomes the current one.
  EXPECT_EQ(tabs->currentWidget(), fenster().hauptseiten()[0]);
  kind<QToolButton>("cmdHauptLeisteDownload")->click();
  EXPECT_EQ(tabs->indexOf(transfer), tabs->count() - 1);
  EXPECT_EQ(tabs->currentWidget(), transfer);
  // The page had index 1 and was moved behind all the others, hidden ones included: index 7 of
  // eight, so the fourth character goes from 1 to 7.
  EXPECT_EQ(core::einstellungen()->Page, "0--7----");
}

TEST_F(TfrmMainTest, TheProviderFamilyOfTheHostShapesTheToolbarAndTheSupportTab) {
  const auto a = app::AnbieterStandard();
  const core::Einstellungen e;
  struct Fall {
    std::string host;
    bool suche, support, hilfe, felder;
    int hosts;
  };
  // Each case lists what is visible for the host: search, support, help, the account fields, and
  // then the length of the host list. The main family offers six hosts, a brand only its own, and
  // an unknown host an empty list and no support button. The upper-case spelling must land in the
  // same family as the lower-case one, and a retired address must behave like the host that
  // replaced it.
  for (const Fall& f : {Fall{"NEWS3.brova.example", true, true, true, true, 6}, Fall{e.HostMarkeB, true, true, false, true, 1},
                        Fall{e.HostMarkeC, false, false, true, false, 1}, Fall{"news.anders.example", true, false, true, true, 0},
                        Fall{a.alteAdressen[1], true, true, true, true, 6}}) {
    TearDown();
    SetUp();
    einstellung("HostName", f.host);
    ASSERT_TRUE(fenster().FormCreate());
    auto* leiste = fenster().hauptleiste();
    EXPECT_EQ(leiste->istSichtbar("cmdHauptLeisteSuche"), f.suche) << f.host;
    EXPECT_EQ(leiste->istSichtbar("cmdHauptLeisteSupport"), f.support) << f.host;
    EXPECT_EQ(leiste->istSichtbar("cmdHauptLeisteHilfe"), f.hilfe) << f.host;
    EXPECT_EQ(leiste->istSichtbar("txtHauptLeisteUserdatenHost"), f.felder) << f.host;
    EXPECT_EQ(leiste->host()->count(), f.hosts) << f.host;
    EXPECT_EQ(fenster().seiten()->isTabVisible(1), false) << f.host;  // "Page" shows only Community
  }
  // The retired address became main host 1 and was written back.
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "HostName", ""), "news.brova.example");
}

TEST_F(TfrmMainTest, EnterInTheHostFieldStoresTheHostAndRebuildsTheList) {
  ASSERT_TRUE(fenster().FormCreate());
  auto* host = fenster().hauptleiste()->host();
  host->setEditText("news.neu.example");
  EXPECT_EQ(core::einstellungen()->HostName, "");  // typing alone changes nothing
  // The signal is sent by hand, since setEditText only changes the text and does not count as an
  // entry made by the user.
  emit fenster().hauptleiste()->hostGewechselt();
  EXPECT_EQ(core::einstellungen()->HostName, "news.neu.example");
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "HostName", ""), "news.neu.example");
  // After a change an unknown host becomes the single entry of the list, whereas a start with an
  // unknown host leaves the list empty.
  ASSERT_EQ(host->count(), 1);
  EXPECT_EQ(host->itemText(0), "news.neu.example");
}

TEST_F(TfrmMainTest, ANameTypedInTheToolBarShowsInTheSettingsDialogAndItsOkReachesTheToolBar) {
  einstellung("HostName", "127.0.0.1");
  ASSERT_TRUE(fenster().FormCreate());
  auto* leiste = fenster().hauptleiste();
  leiste->benutzer()->setText("werner");
  // setText does not send this signal; without it the window would not take over the new name.
  emit leiste->benutzer()->editingFinished();

  QString gezeigt;
  imEinstellungsDialog([&](app::settings::TfrmEinstellungen& d) {
    // The shown name is kept and checked outside, after the dialog has closed and the helper has
    // returned.
    gezeigt = d.findChild<QLineEdit*>("txtUserName")->text();
    d.findChild<QLineEdit*>("txtUserName")->setText("erika");
    d.findChild<QLineEdit*>("txtUserPassword")->setText("neu");
    // This closes the dialog and so lets the click in the helper return.
    d.findChild<QPushButton*>("cmdOK")->click();
  });
  EXPECT_EQ(gezeigt, "werner");
  EXPECT_EQ(einstellungsDialog()->result(), QDialog::Accepted);
  EXPECT_EQ(core::einstellungen()->Username, "erika");
  EXPECT_EQ(leiste->benutzer()->text(), "erika");
  EXPECT_EQ(leiste->passwort()->text(), "neu");
  // The dialog's OK refills the tool bar, and the host that nobody changed has to come through
  // unharmed.
  EXPECT_EQ(leiste->host()->currentText(), "127.0.0.1");
}

TEST_F(TfrmMainTest, TheSettingsDialogsSkinParRarSwitchAndAutosaveSliderReachTheWindowAtOnce) {
  ASSERT_TRUE(fenster().FormCreate());
  auto* d = einstellungsDialog();
  ASSERT_NE(d, nullptr);
  // A style sheet is set first, so that finding none afterwards proves that the choice was applied
  // and not that there never was one.
  qApp->setStyleSheet("QWidget { color: #654321; }");
  auto* stil = d->findChild<QComboBox*>("cboStyle");
  stil->addItem("Nacht");  // a skin without a sheet: the internal look
  // Takes effect without OK, like the two settings below.
  stil->setCurrentText("Nacht");
  EXPECT_TRUE(qApp->styleSheet().isEmpty());

  auto* autosave = kind<QTimer>("timAutomaticSpeichern");
  auto* regler = d->findChild<QScrollBar*>("scbAutomatic");
  // The slider counts seconds and the timer milliseconds, so 90 gives 90000. Small values are
  // raised to 20 seconds, so 5 gives 20000, and 0 switches the autosave off.
  for (const auto& [sekunden, intervall] : std::vector<std::pair<int, int>>{{90, 90000}, {5, 20000}, {0, 0}}) {
    regler->setValue(sekunden);
    EXPECT_EQ(autosave->isActive(), intervall > 0) << sekunden;
    if (intervall > 0) {
      EXPECT_EQ(autosave->interval(), intervall) << sekunden;
    }
  }

  auto* parRar = kind<QWidget>("cmdRarandRar");
  ASSERT_FALSE(parRar->isEnabled());
  emit d->ParNRarGeschaltet(true);
  EXPECT_TRUE(parRar->isEnabled());
  emit d->ParNRarGeschaltet(false);
  EXPECT_FALSE(parRar->isEnabled());
  // The style sheet belongs to the application, which outlives this window and is shared with the
  // tests that follow.
  qApp->setStyleSheet({});
}

// A locked keyring holds its calls until it is unlocked; the window is
// created and used meanwhile, and the password it holds arrives later.
class GesperrterSchluesselbundTest : public TfrmMainTest {
 protected:
  void SetUp() override {
    TfrmMainTest::SetUp();
    // Installed before a test calls FormCreate, as the start already asks for the password.
    platform::setzeSchluesselbund(bund_);
  }
  void TearDown() override {
    // Releases any call that is still held before waiting for it. Without this the wait would use
    // up its ten seconds and the window would be torn down with a call pending.
    bund_->freigeben();
    EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
    TfrmMainTest::TearDown();
    // Removed last, when the window that used it is gone.
    platform::setzeSchluesselbund(nullptr);
  }
  std::shared_ptr<test::WartenderSchluesselbund> bund_ = std::make_shared<test::WartenderSchluesselbund>(
      std::map<std::string, std::string>{{core::kPasswortImSchluesselbund, "ausdembund"}});
};

TEST_F(GesperrterSchluesselbundTest, TheStartDoesNotWaitAndThePasswordReachesTheToolBarOnceUnlocked) {
  ASSERT_TRUE(fenster().FormCreate());
  // FormCreate has already returned at this point while its read is still held, so the start
  // cannot have waited for the answer.
  EXPECT_EQ(bund_->wartende(), 1) << "the keyring is asked off the GUI thread";
  auto* feld = fenster().hauptleiste()->passwort();
  EXPECT_TRUE(feld->text().isEmpty());
  bund_->freigeben();
  // The answer has to travel back to the GUI thread, so the events must run while the test waits.
  EXPECT_TRUE(QTest::qWaitFor([&] { return feld->text() == "ausdembund"; }, 10000));
  EXPECT_EQ(core::einstellungen()->Password, "ausdembund");
}

TEST_F(GesperrterSchluesselbundTest, APasswordTypedWhileTheKeyringIsLockedWinsAndIsStoredThereLater) {
  ASSERT_TRUE(fenster().FormCreate());
  auto* feld = fenster().hauptleiste()->passwort();
  feld->setText("neu");
  emit feld->editingFinished();  // the write-back does not wait either
  // The count is still 1: only the start's read is held, and the write-back has not entered the
  // keyring beside it.
  EXPECT_EQ(bund_->wartende(), 1);
  bund_->freigeben();
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
  QCoreApplication::processEvents();
  // The late answer of the read is "ausdembund". It must not replace what was typed in the
  // meantime, neither in the settings nor in the field.
  EXPECT_EQ(core::einstellungen()->Password, "neu");
  EXPECT_EQ(feld->text(), "neu");
  EXPECT_EQ(bund_->wert(core::kPasswortImSchluesselbund), "neu");
  // An empty value, not the fallback "?", is expected: the key exists, but the password itself is
  // kept in the keyring alone.
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "Password", "?"), "");
}

TEST_F(TfrmMainTest, TheLanguageMenuIsMarkedFromSpracheAtTheStart) {
  // The number picks the language entry: 3 ticks the Italian one and leaves the German one
  // unticked.
  einstellung("Sprache", "3");
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_TRUE(kind<QAction>("Italinisch1")->isChecked());
  EXPECT_FALSE(kind<QAction>("Deutsch1")->isChecked());
}

TEST_F(TfrmMainTest, LogLinesReachTheMemoWidgetsWhichAreEmptiedAtTheirLimit) {
  einstellung("Logs", "0");
  ASSERT_TRUE(fenster().FormCreate());
  auto* haupt = fenster().protokoll()->memo(core::kHauptLog);
  // With 1200 lines the limit of 1000 is passed once, so the memo is emptied on the way and ends
  // with the later lines only.
  for (int i = 0; i < 1200; ++i) core::HauptLogZeile("Zeile " + std::to_string(i));
  // The two leading digits are the line number: "03" sends the rest of the text to memo 3.
  core::ThreadLogMelden("03Leitung drei meldet sich");
  ASSERT_TRUE(ereignisseBis([&] { return haupt->toPlainText().contains("Zeile 1199"); }));
  // The main memo holds at most its 1000 lines plus the one that emptied it.
  EXPECT_LE(haupt->blockCount(), 1001);
  // The line break after the 5 keeps lines such as "Zeile 50" or "Zeile 1150" from being taken for
  // it.
  EXPECT_FALSE(haupt->toPlainText().contains("Zeile 5\n"));
  // The widget and the core count lines separately; if they were emptied at different points, the
  // two numbers would drift apart.
  EXPECT_EQ(static_cast<std::size_t>(haupt->blockCount()), core::memoZeilenAnzahl(core::kHauptLog));
  EXPECT_TRUE(ereignisseBis([&] { return fenster().protokoll()->memo(3)->toPlainText().contains("Leitung drei"); }));
  core::StatusMelden("Ein Status");
  EXPECT_TRUE(ereignisseBis([&] { return fenster().statusleiste()->panel(7) == "Ein Status"; }));
}

TEST_F(TfrmMainTest, TheLineMemosSayTheirLogIsOffWhenLogsIsOne) {
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_EQ(fenster().protokoll()->memo(7)->toPlainText(),
            "Das Protokoll für Leitung 7 ist über die Einstellungen deaktiviert !");
}

TEST_F(TfrmMainTest, BeginnerModeArmsTheStartTimerWhenARowWaits) {
  einstellung("Modus", "0");
  // One waiting row is needed: it is what makes the beginner timer go on to arm the download
  // timer.
  autosaveAnlegen(1);
  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  auto* beginner = kind<QTimer>("tmrBeginnerConnect");
  auto* start = kind<QTimer>("tmrBeginDownload");
  EXPECT_TRUE(beginner->isActive());
  ASSERT_TRUE(ereignisseBis([&] { return start->isActive(); }, 3000));
  start->stop();  // no server to download from here
  EXPECT_FALSE(kind<QWidget>("cmdQeuePruefen")->isVisibleTo(&fenster()));
}

TEST_F(TfrmMainTest, CommandLineFilesAreTakenByTheirLastThreeCharacters) {
  fs::create_directories(home_.path() / "nzb");
  nzbSchreiben(home_.path() / "nzb" / "eins.nzb", nzbDateien(2, 1));
  // The name has no dot at all. Its last three characters, in upper case, still mark it as an NZB.
  nzbSchreiben(home_.path() / "nzb" / "zweiNZB", {NzbDatei{"anders", {"a.b"}, 1700000000, "p", nzbSegmente(1, 10, "x")}});
  ASSERT_TRUE(fenster().FormCreate());
  // The empty argument and the text file are passed over, so two rows from the first file and one
  // from the second make three.
  fenster().setzeKommandozeile({QString::fromStdString((home_.path() / "nzb" / "eins.nzb").string()),
                                QString::fromStdString((home_.path() / "nzb" / "zweiNZB").string()), "", "x.txt"});
  // The files from the command line are taken when the window is shown, so waiting for the import
  // makes sense only after this.
  fenster().show();
  engine_->importAbwarten();
  ereignisseVerarbeiten();
  EXPECT_EQ(engine_->liste().Count(), 3);
}

TEST_F(TfrmMainTest, HandedFilesThatCannotBeImportedAreNamedInOneInformationBox) {
  fs::create_directories(home_.path() / "nzb");
  const fs::path gut = home_.path() / "nzb" / "gut.nzb", text = home_.path() / "nzb" / "text.nzb",
                 kurz = home_.path() / "nzb" / "kurz.nzb", leer = home_.path() / "nzb" / "leer.nzb";
  nzbSchreiben(gut, nzbDateien(1, 1));
  // Three ways to fail: no XML at all, XML that breaks off inside a file element, and a
  // well-formed list without entries.
  std::ofstream(text) << "kein XML";
  std::ofstream(kurz) << "<?xml version=\"1.0\"?><nzb><file poster=\"p\" date=\"1\" subject=\"s\">";
  nzbSchreiben(leer, {});
  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  ereignisseVerarbeiten();
  // Drops what the start may have asked, so that the count below covers this batch alone.
  fragen_.clear();
  const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
  fenster().DateienUebernehmen({q(gut), q(text), q(kurz), q(leer)});
  ASSERT_TRUE(ereignisseBis([&] { return !fragen_.empty(); }, 5000));
  // A further round of events gives a second box the chance to appear before the boxes are
  // counted.
  ereignisseVerarbeiten();
  ASSERT_EQ(fragen_.size(), 1u);  // one box for the whole batch
  const std::string& box = fragen_[0];
  EXPECT_TRUE(box.starts_with("Die folgenden Dateien konnten nicht übernommen werden:")) << box;
  EXPECT_EQ(box.find("gut.nzb"), std::string::npos) << box;
  for (const char* name : {"text.nzb: ", "kurz.nzb: ", "leer.nzb: Die Datei enthält keine Dateieinträge."})
    EXPECT_NE(box.find(name), std::string::npos) << name << " in " << box;
  // The good file was imported although the other three of its batch failed.
  EXPECT_EQ(engine_->liste().Count(), 1);

  // A batch that is taken whole asks nothing.
  fragen_.clear();
  // Handing over the same file a second time is no failure either, so no box comes up.
  fenster().DateienUebernehmen({q(gut)});
  engine_->importAbwarten();
  ereignisseVerarbeiten();
  EXPECT_TRUE(fragen_.empty());
}

TEST_F(TfrmMainTest, FilesOfASecondStartDuringTheStartWaitForTheShowingAndFollowTheRestoredJob) {
  autosaveAnlegen(2);
  einstellung("Page", "3210----");
  fs::create_directories(home_.path() / "nzb");
  const fs::path neu = home_.path() / "nzb" / "neu.nzb";
  nzbSchreiben(neu, {NzbDatei{"neu", {"a.b"}, 1700000000, "p", nzbSegmente(1, 10, "x")}});
  // Creates the window, since fenster_ is used directly below.
  fenster();
  std::size_t genommen = 0;
  // The second start arrives while the terms dialog is open.
  fenster_->rueckfragen.lizenz = [&, lizenz = fenster_->rueckfragen.lizenz](app::Programmzustand& z) {
    genommen = fenster_->UebergabeEmpfangen({neu});
    return lizenz(z);
  };
  ASSERT_TRUE(fenster().FormCreate());
  // The file counts as taken although its import waits until the window is shown.
  EXPECT_EQ(genommen, 1u);
  engine_->importAbwarten();  // the files are parsed on the engine's import thread
  ASSERT_EQ(engine_->liste().Count(), 2) << "the saved job is restored, the handed-over file waits";
  const std::string erste = engine_->liste()[0]->Name(), zweite = engine_->liste()[1]->Name();
  fenster().show();
  engine_->importAbwarten();
  ereignisseVerarbeiten();
  ASSERT_EQ(engine_->liste().Count(), 3);
  // The names were noted before the showing, so this proves that the new row was put behind the
  // restored ones and did not displace them.
  EXPECT_EQ(engine_->liste()[0]->Name(), erste);
  EXPECT_EQ(engine_->liste()[1]->Name(), zweite);
  // The showing ran: the tab layout is back.
  EXPECT_EQ(fenster().seiten()->currentWidget()->objectName().toStdString(), "TabSheet5");
  // Once the window closes, later starts' files are refused.
  fenster_->rueckfragen.speichern = [](const QString&, const QString&, const QString&) { return QString(); };
  ASSERT_TRUE(fenster().close());
  EXPECT_EQ(fenster().UebergabeEmpfangen({neu}), 0u);
}

TEST_F(TfrmMainTest, TheVersionTabShowsTheShippedHistory) {
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_TRUE(kind<QPlainTextEdit>("txtVersionsinfo")->toPlainText().contains("Version 1.2.0.3"));
}

TEST_F(TfrmMainTest, TheStartRemovesWhatAKilledAutosaveLeftButNothingElse) {
  autosaveAnlegen(1);
  const fs::path zvr = home_.path() / "zvr";
  // Only the first is the autosave's name with a leading dot and six characters behind it. ".bak"
  // has three, and the other two belong to files of other names, so a broader pattern would delete
  // one of them.
  for (const char* name : {".automatic.zvr.Ab12Cd", ".automatic.zvr.bak", "auftrag.zvr", ".anders.zvr.Ab12Cd"})
    std::ofstream(zvr / name) << "x";
  ASSERT_TRUE(fenster().FormCreate());
  EXPECT_FALSE(fs::exists(zvr / ".automatic.zvr.Ab12Cd"));
  for (const char* name : {".automatic.zvr.bak", "auftrag.zvr", ".anders.zvr.Ab12Cd", "automatic.zvr"})
    EXPECT_TRUE(fs::exists(zvr / name)) << name;
  engine_->importAbwarten();  // the autosave is parsed on the engine's import thread
  EXPECT_EQ(engine_->liste().Count(), 1);
}

TEST_F(TfrmMainTest, AStartWithParRarOnEndsTheToolAnEarlierRunLeftAndLeavesExactlyOne) {
  const fs::path protokoll = home_.path() / "protokoll";
  setenv("ZELVARIN_ATTRAPPE_PROTOKOLL", protokoll.c_str(), 1);
  auto zeilen = [&] {
    std::ifstream ein(protokoll);
    std::vector<std::string> z;
    for (std::string s; std::getline(ein, s);) z.push_back(s);
    return z;
  };
  const fs::path pidDatei = home_.path() / "parnrar.pid";
  // Stands for the earlier run. Both controllers share one pid file, and that is how the new start
  // can find a tool it did not start itself.
  core::ParRarSteuerung frueher(ZELVARIN_PARNRAR_ATTRAPPE, pidDatei);
  fenster();
  // The paths must be set before FormCreate, because with "ParNRar" on the start launches the
  // tool.
  engine_->parRar().setzeWerkzeug(ZELVARIN_PARNRAR_ATTRAPPE, pidDatei);
  // Whatever the outcome, no stand-in outlives the test.
  struct Aufraeumen {
    core::ParRarSteuerung& alt;
    core::ParRarSteuerung& neu;
    // As a destructor this also runs when an ASSERT leaves the test early. The variable is removed
    // after both tools are ended, as they are the ones that use it.
    ~Aufraeumen() {
      neu.beenden();
      alt.beenden();
      unsetenv("ZELVARIN_ATTRAPPE_PROTOKOLL");
    }
  } aufraeumen{frueher, engine_->parRar()};
  ASSERT_EQ(frueher.starten().art, core::ParRarSteuerung::Art::Gestartet);
  const std::string alt = std::to_string(frueher.pid());
  // Waits until the earlier tool has written its line, so that the order of the lines is fixed
  // before the second start begins.
  ASSERT_TRUE(ereignisseBis([&] { return zeilen().size() == 1; }));
  einstellung("ParNRar", "1");
  einstellung("ParNRarPause", "0");
  ASSERT_TRUE(fenster().FormCreate());
  // Expected are the start of the old tool, its end, and the start of the new one. The end has to
  // come before the new start, or two would run side by side for a while.
  ASSERT_TRUE(ereignisseBis([&] { return zeilen().size() >= 3; })) << ::testing::PrintToString(zeilen());
  // The condition never holds, so the events simply run for the full 300 ms.
  ereignisseBis([] { return false; }, 300);  // time for a second start, which must not come
  const auto z = zeilen();
  ASSERT_EQ(z.size(), 3u) << ::testing::PrintToString(z);
  EXPECT_EQ(z[0], "start " + alt + " /min /go");
  EXPECT_EQ(z[1], "ende " + alt);
  const std::string neu = std::to_string(engine_->parRar().pid());
  EXPECT_EQ(z[2], "start " + neu + " /min /go");
  EXPECT_TRUE(kind<QToolButton>("cmdRarandRar")->isChecked());
  EXPECT_EQ(engine_->parRar().beenden().art, core::ParRarSteuerung::Art::Beendet);
  frueher.laeuft();  // reaps the ended one
}

TEST_F(TfrmMainTest, AnsweringNoToTheCloseQuestionKeepsTheWindowButSavesItsState) {
  ASSERT_TRUE(fenster().FormCreate());  // the terms are accepted: the question comes
  fenster().show();
  kind<QToolButton>("cmdHauptLeisteDownload")->click();
  // Puts an outdated layout into the settings. The right value can be stored only if the close
  // works it out anew from the tabs.
  core::aendereEinstellungen([](core::Einstellungen& e) { e.Page = "0-------"; });
  // Refuses the question about leaving.
  antwortJa_ = false;
  EXPECT_FALSE(fenster().close());
  ASSERT_EQ(fragen_.size(), 1u);
  EXPECT_EQ(fragen_[0], "Möchten Sie den Zelvarin wirklich verlassen ?");
  EXPECT_TRUE(fenster().isVisible());
  // The toolbar button had moved the transfer page to the last place, hence the 7. The state is
  // written although the window stays open.
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "Page", ""), "0--7----");
}

TEST_F(TfrmMainTest, ClosingWithRowsAsksToSaveTheJobAndEmptiesTheCache) {
  autosaveAnlegen(1);
  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  const fs::path cache = home_.data() / "Zelvarin" / "Cache";
  // The start has created the folder. The file belongs to no row of the job, so it goes even
  // though the job is saved.
  std::ofstream(cache / "artikel") << "x";
  antwortJa_ = true;
  fenster().rueckfragen.speichern = [&](const QString&, const QString&, const QString&) {
    return QString::fromStdString((home_.path() / "gespeichert.zvr").string());
  };
  EXPECT_TRUE(fenster().close());
  // First the question about leaving, then the one about the job, which comes because the list has
  // a row.
  ASSERT_EQ(fragen_.size(), 2u);
  EXPECT_EQ(fragen_[1], "Wollen Sie Ihren Downloadauftrag speichern ?");
  EXPECT_TRUE(fs::exists(home_.path() / "gespeichert.zvr"));
  // The folder of the chosen file is remembered, with a slash at its end.
  EXPECT_EQ(core::einstellungen()->ZVRPfad, home_.path().string() + "/");
  EXPECT_FALSE(fs::exists(cache / "artikel"));
}

// A job saved at the close (by the autosave or by the user) keeps what its
// unfinished rows have fetched, so the next start goes on from there; the
// rest of the cache goes, and all of it when nothing was saved.
TEST_F(TfrmMainTest, ClosingKeepsTheCacheFilesThatTheSavedJobsUnfinishedRowsNeed) {
  struct Fall {
    const char* wie;
    const char* automatic;
    bool speichern;  // the answer to "Wollen Sie Ihren Downloadauftrag speichern ?"
    bool bleibt;
  };
  const Fall faelle[] = {
      {"saved by the autosave", "20000", false, true},
      {"saved by the user", "0", true, true},
      {"not saved", "0", false, false},
  };
  const fs::path cache = home_.data() / "Zelvarin" / "Cache";
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.wie);
    // Each case starts with a new window and engine in the same home, so the settings and files
    // that matter are put in place again below.
    fenster_.reset();
    engine_.reset();
    // Two rows: the first still to fetch, the second decoded already.
    core::TTransferListe liste;
    core::NZBTextLaden(liste, nzbText(nzbDateien(2, 3)), "a.nzb", "a.nzb");
    // Marks the second row as finished, so its cache files count as no longer needed even if the
    // job is saved.
    liste.Item(1)->SetStatus(core::kDownloadErfolgreich);
    core::TransferlisteSpeichern(liste, home_.path() / "auftrag.zvr");
    // An autosave left by the case before would be restored by the start and add rows to the two
    // that are loaded here.
    fs::remove(home_.path() / "zvr" / "automatic.zvr");
    einstellung("Automatic", f.automatic);
    ASSERT_TRUE(fenster().FormCreate());
    fenster().show();
    engine_->auftragLaden(home_.path() / "auftrag.zvr");
    engine_->importAbwarten();
    QApplication::processEvents();
    ASSERT_EQ(engine_->liste().Count(), 2);
    fs::create_directories(cache);
    std::vector<std::string> offen, fertig;
    for (int z = 0; z < 2; ++z) {
      // The local list is the one that was written to the job file, so the file names worked out
      // from it are those of the rows the engine has loaded.
      const auto zeile = liste.Item(z);
      auto& namen = z == 0 ? offen : fertig;
      // A row owns one cache file for each article, named from the article id, and in addition the
      // files named by Direktausgabe.
      for (const auto& id : zeile->Articles()) namen.push_back(core::CacheDateiname(id));
      for (const auto& n : core::Direktausgabe::dateinamen(*zeile)) namen.push_back(n);
    }
    for (const auto& n : offen) std::ofstream(cache / n) << "x";
    for (const auto& n : fertig) std::ofstream(cache / n) << "x";
    // A work file that belongs to no row. It has to go in all three cases.
    std::ofstream(cache / "Decotmp.tmp") << "x";
    fragen_.clear();
    fenster().rueckfragen.jaNein = [&](const QString& frage) {
      fragen_.push_back(frage.toStdString());
      // Says yes to anything but the save question, which gets the answer of the case. Leaving is
      // thus always confirmed, and "saved by the autosave" shows the files kept although the user
      // declines to save.
      return frage != "Wollen Sie Ihren Downloadauftrag speichern ?" || f.speichern;
    };
    fenster().rueckfragen.speichern = [&](const QString&, const QString&, const QString&) {
      return QString::fromStdString((home_.path() / "gespeichert.zvr").string());
    };
    EXPECT_TRUE(fenster().close());
    for (const auto& n : offen) EXPECT_EQ(fs::exists(cache / n), f.bleibt) << n;
    // The files of the finished row go in any case, saved or not: only unfinished rows have a
    // claim to the cache.
    for (const auto& n : fertig) EXPECT_FALSE(fs::exists(cache / n)) << n;
    EXPECT_FALSE(fs::exists(cache / "Decotmp.tmp"));
  }
}

TEST_F(TfrmMainTest, WithTheTermsNotAcceptedClosingAsksNothingAndKeepsTheCache) {
  einstellung("Disclaimer", "");
  ASSERT_TRUE(fenster().FormCreate());
  // The start goes through without showing the terms, so the stored value stays as it was set
  // here.
  EXPECT_EQ(lizenzGezeigt_, 0);
  fenster().show();
  const fs::path cache = home_.data() / "Zelvarin" / "Cache";
  std::ofstream(cache / "artikel") << "x";
  EXPECT_TRUE(fenster().close());
  EXPECT_TRUE(fragen_.empty());
  // After accepted terms such a file is removed at the close; here the close leaves the cache as
  // it is.
  EXPECT_TRUE(fs::exists(cache / "artikel"));
}

}  // namespace
}  // namespace zelvarin::test
