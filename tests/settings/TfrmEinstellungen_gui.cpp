/*
 * Drives the settings dialog through its named controls and compares what it shows, reports and
 * stores with prepared settings, files and a local tariff server. Tests first prepare settings and
 * files, because the dialog reads them when it is created; later changes are seen after
 * `dialog_.reset()` or a new showing. The messages the dialog would pop up are collected in
 * `meldungen_`. Account checks, keyring access and the server list work off the GUI thread, so a
 * test must wait for them before it looks at results. Settings in memory and settings in the store
 * are separate, and several tests clear the first to prove the second.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTimeEdit>
#include <QToolButton>

#include <unistd.h>

#include "app/settings/SpracheMenue.h"
#include "core/base/PasswortAblage.h"
#include "core/run/DownloadPrioritaet.h"
#include "platform/prioritaet.h"
#include "services/ParRarEinstellungen.h"
#include "settings/EinstellungenFixture.h"
#include "support/GruppenThread.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;
using app::settings::TfrmEinstellungen;

// Adds shorthands for finding controls by object name, pressing OK and reading the server's
// requests. Test bodies and the case tables' lambdas use them on the same test object.
class TfrmEinstellungenTest : public EinstellungenFixture {
 public:
  // The dialog lists a skin by its file name without the suffix, so "Nacht" here becomes
  // `Skins/Nacht.qss` and later the entry "Nacht".
  void skinAnlegen(const std::string& name) {
    fs::create_directories(app_ / "Skins");
    dateiSchreiben(app_ / "Skins" / (name + ".qss"), "QWidget {}");
  }
  // The presence of this file lets the par/rar switch stay on; without it the dialog shows a
  // message and unticks the box.
  void parnrarAnlegen() { dateiSchreiben(app_ / "Tools" / "parnrar", "#!/bin/sh\n"); }
  QString text(const char* name) { return finde<QLineEdit>(name)->text(); }
  void setzeText(const char* name, const QString& t) { finde<QLineEdit>(name)->setText(t); }
  // The server list's worker has answered (table and keyring off the GUI thread).
  void serverlisteAbwarten() {
    // ASSERT in a helper leaves only the helper. After a timeout the calling test goes on and its
    // own expectations run against an unfinished list.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog().ServerlisteArbeitet(); }, 10000));
  }
  // The click only starts the check of the line count, so the dialog's result is read after that
  // check has ended. False covers a refusal by a field check as well as one by the tariff answer.
  bool ok() {
    dialog().show();
    finde<QPushButton>("cmdOK")->click();
    // EXPECT is needed here: googletest's ASSERT macros return without a value and do not compile
    // in a function that returns bool.
    EXPECT_TRUE(pruefungAbwarten());
    return dialog().result() == QDialog::Accepted;
  }
  // Keeps the order in which the requests arrived but drops the account data. A target ending in
  // `funktion=Tarif&username=neukunde` is cut to `funktion=Tarif`.
  std::vector<std::string> ziele() {
    std::vector<std::string> z;
    // Without "&username" `find` yields npos and `substr` keeps the whole target, so an unexpected
    // request still shows up in the comparison.
    for (const auto& a : server_.anfragen()) z.push_back(a.ziel.substr(0, a.ziel.find("&username")));
    return z;
  }
};

// Everything is written before the first `dialog()` call. Most values differ from what an
// untouched control would show, so a control that is not filled is noticed.
TEST_F(TfrmEinstellungenTest, TheDialogShowsTheStoredValues) {
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.Port = 443;
    e.PortSSL = false;
    e.Modus = core::Benutzermodus::Beginner;
    e.Logs = false;
    e.DebugModus = true;
    e.Prioritaet = core::Prioritaetsstufe::UnterNormal;
    // Milliseconds kept as text. The slider counts whole seconds: 45500 is shown as 45, the
    // remaining 500 are dropped.
    e.Automatic = "45500";
    e.Kurzhilfe = false;
    e.DownloadCenter = true;
    e.Tray = false;
    e.Maximiert = true;
    e.Style = "Nacht";
    e.SilentDownloadAktiviert = true;
    e.SilentDownloadVerzeichnis = (dir_ / "Silent").string();
    e.AutomaticZeit = "5000";  // below the slider's 30 s
    e.SilentDownloadVon = {22, 30, 0};
    e.SilentDownloadBis = {6, 15, 10};
    e.TarifLeitungen = 7;
  });
  skinAnlegen("Nacht");
  skinAnlegen("Bernstein");
  // Filled by position: the extract folder comes first, the check folder second. The fourth value
  // is the only true one and must reappear in `txtLoeschenPapierkorb`, which would expose swapped
  // switches.
  services::ParRarWerte par{"/entpacken", "/pruefen/", false, true, false};
  ASSERT_TRUE(services::ParRarEinstellungenSchreiben(par, app_ / "Tools" / "settings.dat").ok);
  services::NewsServerListe liste(news_ / "NewsServer.lst", bund_);
  ASSERT_TRUE(liste.Laden());
  // The b server is saved before the a server on purpose: the list must show it first, so entries
  // keep the order of saving and are not sorted by name.
  ASSERT_TRUE(liste.Speichern({"news.b.example", "b", "pb", "b@example.org", "B"}).ok);
  ASSERT_TRUE(liste.Speichern({"news.a.example", "a", "pa", "a@example.org", "A"}).ok);

  auto& d = dialog();
  EXPECT_EQ(d.windowTitle(), "Einstellungen");
  EXPECT_EQ(d.size(), QSize(631, 543));
  auto* seiten = finde<QTabWidget>("PageControl1");
  ASSERT_EQ(seiten->count(), 3);
  EXPECT_EQ(seiten->tabText(0), "Programm");
  EXPECT_EQ(seiten->tabText(1), "Par und Rar / Newsreader");
  EXPECT_EQ(seiten->tabText(2), "Silent Download");

  EXPECT_EQ(text("txtUserName"), "kunde");
  EXPECT_EQ(text("txtUserPassword"), "geheim");
  EXPECT_EQ(finde<QLineEdit>("txtUserPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(text("txtUserEMail"), "kunde@example.org");
  EXPECT_EQ(finde<QComboBox>("txtHostName")->currentText(), "news.brova.example");
  EXPECT_EQ(finde<QComboBox>("txtHostName")->count(), 6);
  EXPECT_EQ(finde<QComboBox>("txtTarifAuswahl")->currentText(), "Benutzerdefiniert");
  EXPECT_EQ(finde<QSpinBox>("txtLeitungen")->value(), 7);
  EXPECT_TRUE(finde<QSpinBox>("txtLeitungen")->isEnabled());
  EXPECT_TRUE(finde<QRadioButton>("rdb443")->isChecked());
  EXPECT_FALSE(finde<QRadioButton>("rdb563")->isChecked());
  EXPECT_FALSE(finde<QCheckBox>("chkSSLPortErzwingen")->isChecked());
  EXPECT_TRUE(finde<QRadioButton>("rdbDeutsch")->isChecked());
  // `isHidden` tells whether the control itself was hidden. `isVisible` would be false for every
  // control while the dialog is not on screen.
  EXPECT_TRUE(finde<QRadioButton>("rdbPolnisch")->isHidden());
  EXPECT_EQ(text("txtDownVerz"), QString::fromStdString(download_.string()));
  EXPECT_EQ(text("txtCacheVerz"), QString::fromStdString(cache_.string()));
  EXPECT_EQ(finde<QComboBox>("cboPrioritaet")->currentText(), "unter Normal");
  EXPECT_EQ(finde<QScrollBar>("scbAutomatic")->value(), 45);
  EXPECT_EQ(finde<QLabel>("lblAutomatic")->text(), "45 Sekunden");
  EXPECT_EQ(finde<QProgressBar>("prbAutomatic")->value(), 45);
  EXPECT_TRUE(finde<QCheckBox>("chkBeginner")->isChecked());
  EXPECT_FALSE(finde<QCheckBox>("chkLogsAn")->isChecked());
  EXPECT_TRUE(finde<QCheckBox>("chkDebugModus")->isChecked());
  EXPECT_FALSE(finde<QCheckBox>("chkSchnellhilfeAn")->isChecked());
  EXPECT_TRUE(finde<QCheckBox>("chkDownloadCenterLoeschen")->isChecked());
  EXPECT_FALSE(finde<QCheckBox>("chkTrayMinimieren")->isChecked());
  EXPECT_TRUE(finde<QCheckBox>("chkMaximieren")->isChecked());

  auto* style = finde<QComboBox>("cboStyle");
  // The built-in style plus the two skin files. "Nacht" was created first, yet "Bernstein" is
  // expected before it, so the order of creation does not count.
  ASSERT_EQ(style->count(), 3);
  EXPECT_EQ(style->itemText(0), "Windows 10 (internal)");
  EXPECT_EQ(style->itemText(1), "Bernstein");
  EXPECT_EQ(style->currentText(), "Nacht");

  // The par/rar page as the tool's file holds it; the switch is off.
  EXPECT_FALSE(finde<QCheckBox>("txtParAktivieren")->isChecked());
  EXPECT_EQ(text("txtParDownloadVerzeichnis"), "/pruefen/");
  EXPECT_EQ(text("txtParEntpackVerzeichnis"), "/entpacken");
  EXPECT_FALSE(finde<QCheckBox>("txtParLoeschenRAR")->isChecked());
  EXPECT_TRUE(finde<QCheckBox>("txtLoeschenPapierkorb")->isChecked());
  EXPECT_FALSE(finde<QCheckBox>("txtParRestlicheDatenKopieren")->isChecked());
  // The fields are filled from the tool's file even while the switch is off; they are only locked.
  EXPECT_FALSE(finde<QLineEdit>("txtParDownloadVerzeichnis")->isEnabled());
  // The list is filled from a worker's answer, so counting its rows earlier could find it empty.
  serverlisteAbwarten();
  auto* server = finde<QListWidget>("lsbNewsServer");
  ASSERT_EQ(server->count(), 2);
  EXPECT_EQ(server->item(0)->text(), "news.b.example");

  EXPECT_TRUE(finde<QCheckBox>("chkSilentDownloadAktivieren")->isChecked());
  EXPECT_TRUE(finde<QLineEdit>("txtSilentDownloadVerzeichnis")->isEnabled());
  EXPECT_EQ(text("txtSilentDownloadVerzeichnis"), QString::fromStdString((dir_ / "Silent").string()));
  EXPECT_EQ(finde<QScrollBar>("scbSilentDownloadZeit")->value(), 30);
  EXPECT_EQ(finde<QLabel>("lblSilentDownloadZeit")->text(), "30 Sekunden");
  EXPECT_EQ(finde<QTimeEdit>("tmpSilentDownloadZeitAngabeVon")->time(), QTime(22, 30, 0));
  EXPECT_EQ(finde<QTimeEdit>("tmpSilentDownloadZeitAngabeBis")->time(), QTime(6, 15, 10));
  // The par/rar tool is absent in this test. With the switch off that must not cause a message.
  EXPECT_TRUE(meldungen_.empty());

  // Every control has a name a screen reader can say.
  for (auto* w : d.findChildren<QWidget*>()) {
    // Unnamed widgets and those prefixed "qt_" are inner parts that Qt builds itself, such as the
    // editor inside a spin box, and carry no name from the dialog.
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
}

// One host and what the dialog must make of it. `tarife` is compared including its order, and
// `hostEintraege` counts the suggestions in the host box, not the host typed there.
struct FamilienFall {
  const char* name;
  std::string host;
  int hostEintraege;
  std::vector<QString> tarife;
  bool kontoAendern;
  bool alleSeiten;
};

// The host name alone decides the tariffs offered, the hosts suggested, whether the account can be
// edited and whether the second and third page are shown.
TEST_F(TfrmEinstellungenTest, EachHostFamilyFillsItsListsAccountFieldsAndPages) {
  const std::vector<QString> acht = {"Automatisch",  "1 Mbit Flat",  "3 Mbit Flat",  "6 MBit Flat",
                                     "16 MBit Flat", "30 MBit Flat", "Blockaccount", "Benutzerdefiniert"};
  // The first host is written partly in capitals, so the family must be recognised regardless of
  // case, while the box still shows the name as stored. An empty host is treated like an unknown
  // one.
  const std::vector<FamilienFall> faelle = {
      {"main family", "NEWS3.brova.example", 6, acht, true, true},
      {"brand A", "news.markea.example", 1, {"Automatisch", "Blockaccount", "Benutzerdefiniert"}, true, true},
      {"brand C", "news.markec.example", 1, acht, false, false},
      {"other host", "news.anders.example", 0, {"Benutzerdefiniert"}, true, true},
      {"empty host", "", 0, {"Benutzerdefiniert"}, true, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    // Drops the dialog of the previous case. The next `finde` then works on a new one that reads
    // the host set below.
    dialog_.reset();
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.HostName = f.host;
      e.TarifAuswahl = "Automatisch";
    });
    auto* tarif = finde<QComboBox>("txtTarifAuswahl");
    std::vector<QString> tarife;
    for (int i = 0; i < tarif->count(); ++i) tarife.push_back(tarif->itemText(i));
    EXPECT_EQ(tarife, f.tarife);
    EXPECT_EQ(finde<QComboBox>("txtHostName")->count(), f.hostEintraege);
    EXPECT_EQ(finde<QComboBox>("txtHostName")->currentText(), QString::fromStdString(f.host));
    // "Automatisch" is not offered to another host: no entry is chosen.
    EXPECT_EQ(tarif->currentIndex(), f.tarife.size() == 1 ? -1 : 0);
    // The line count is locked both for "Automatisch" and when no tariff is chosen; only
    // "Benutzerdefiniert" opens it.
    EXPECT_FALSE(finde<QSpinBox>("txtLeitungen")->isEnabled());
    for (const char* n : {"txtUserName", "txtUserPassword", "txtUserEMail"})
      EXPECT_EQ(finde<QLineEdit>(n)->isEnabled(), f.kontoAendern) << n;
    // Where the account cannot be edited, the user name is masked like a password as well.
    EXPECT_EQ(finde<QLineEdit>("txtUserName")->echoMode(), f.kontoAendern ? QLineEdit::Normal : QLineEdit::Password);
    auto* seiten = finde<QTabWidget>("PageControl1");
    EXPECT_EQ(seiten->isTabVisible(1), f.alleSeiten);
    EXPECT_EQ(seiten->isTabVisible(2), f.alleSeiten);
  }
}

// Follows one successful OK through its effects: requests to the tariff service, the signal to the
// main window, the tool's file, the folders and finally the stored settings.
TEST_F(TfrmEinstellungenTest, OkChecksInOrderQueriesTheNewAccountAndStoresEveryValue) {
  // Must come before the click on `txtParAktivieren`, which would otherwise be undone with a
  // message.
  parnrarAnlegen();
  dateiSchreiben(app_ / "Tools" / "rarslave.ini", "x");
  const fs::path silent = dir_ / "Silent";
  fs::create_directories(silent);
  auto& d = dialog();
  // A spy records only what is emitted after it was connected, so it is set up before OK is
  // pressed.
  QSignalSpy benutzer(&d, &TfrmEinstellungen::BenutzerdatenUebernommen);

  setzeText("txtUserName", "neukunde");
  setzeText("txtUserEMail", "neu@example.org");
  finde<QCheckBox>("txtParAktivieren")->click();
  setzeText("txtParDownloadVerzeichnis", QString::fromStdString(download_.string()));
  setzeText("txtParEntpackVerzeichnis", "");
  // There is no settings.dat yet and the box starts ticked, so this click turns the recycle bin
  // off; the file must then say false.
  finde<QCheckBox>("txtLoeschenPapierkorb")->click();
  finde<QCheckBox>("chkSilentDownloadAktivieren")->click();
  setzeText("txtSilentDownloadVerzeichnis", QString::fromStdString(silent.string()));
  finde<QScrollBar>("scbSilentDownloadZeit")->setValue(120);
  finde<QTimeEdit>("tmpSilentDownloadZeitAngabeVon")->setTime(QTime(1, 2, 3));
  finde<QRadioButton>("rdb119")->click();
  finde<QCheckBox>("chkBeginner")->click();
  finde<QComboBox>("cboPrioritaet")->setCurrentText("niedrig");
  finde<QSpinBox>("txtLeitungen")->setValue(5);

  ASSERT_TRUE(ok());
  // The streamed text is evaluated only when the expectation fails, so `front()` is never called
  // on an empty list.
  EXPECT_TRUE(meldungen_.empty()) << meldungen_.front().text.toStdString();
  // The new account's tariff first (step 7), then the check of its lines.
  EXPECT_EQ(ziele(), (std::vector<std::string>{"/pelmixtarif/pelmixtarif.php?funktion=Tarif",
                                               "/pelmixtarif/pelmixtarif.php?funktion=Leitungen"}));
  // `ziele()` has cut the account off, so the raw target is searched to see that the new name was
  // asked about and not the stored one.
  EXPECT_NE(server_.anfragen()[0].ziel.find("username=neukunde"), std::string::npos);
  EXPECT_EQ(panel(), (std::vector<std::string>{"Tarif:", "Tarif: 6 Mbit Flat"}));
  ASSERT_EQ(benutzer.count(), 1);
  EXPECT_EQ(benutzer[0][0].toString(), "neukunde");
  EXPECT_EQ(benutzer[0][2].toString(), "news.brova.example");

  const std::string dat = dateiInhalt(app_ / "Tools" / "settings.dat");
  // The folder was entered without a trailing slash and is written with one. The empty extract
  // folder stays empty and gets none.
  EXPECT_NE(dat.find("<MonitorDir>" + download_.string() + "/</MonitorDir>\r\n"), std::string::npos);
  EXPECT_NE(dat.find("<ExtractDir></ExtractDir>\r\n"), std::string::npos);
  EXPECT_NE(dat.find("<UseRecycleBin>false</UseRecycleBin>\r\n"), std::string::npos);
  // OK creates this subfolder itself; the test made only its parent.
  EXPECT_TRUE(fs::is_directory(silent / "erledigt"));
  EXPECT_TRUE(fs::exists(app_ / "Tools" / "rarslave.ini")) << "kept while par/rar is on";

  // What was stored comes back from the store.
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
  // Overwrites memory with defaults, so the values checked below can only have come from the
  // store.
  core::setzeEinstellungen(core::Einstellungen{});
  core::EinstellungenLaden();
  // Loading fetches the password in the background too, so it may still be absent directly after
  // the load.
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
  const auto e = core::einstellungen();
  EXPECT_EQ(e->Username, "neukunde");
  EXPECT_EQ(e->Email, "neu@example.org");
  EXPECT_EQ(e->Password, "geheim");
  EXPECT_EQ(e->TarifAuswahl, "Benutzerdefiniert");
  EXPECT_EQ(e->TarifLeitungen, 5);
  EXPECT_EQ(e->Port, 119);
  EXPECT_EQ(e->Modus, core::Benutzermodus::Beginner);
  EXPECT_EQ(e->Prioritaet, core::Prioritaetsstufe::Niedrig);
  EXPECT_EQ(e->ParNRar, true);
  EXPECT_EQ(e->SilentDownloadAktiviert, true);
  EXPECT_EQ(e->SilentDownloadVerzeichnis, silent.string());
  // The slider's 120 seconds are stored as milliseconds in text form.
  EXPECT_EQ(e->AutomaticZeit, "120000");
  EXPECT_EQ(e->SilentDownloadVon, (platform::Uhrzeit{1, 2, 3}));
  EXPECT_EQ(e->CacheVerzeichnis, cache_.string());
}

// Both features are off here. OK must still clean up after them: the interval goes from 90000 back
// to 30000, the folder becomes empty, and settings.dat is not written.
TEST_F(TfrmEinstellungenTest, OkWithParRarAndSilentDownloadOffResetsThemAndRemovesTheToolsStateFile) {
  dateiSchreiben(app_ / "Tools" / "rarslave.ini", "x");
  core::aendereEinstellungen([](core::Einstellungen& e) {
    e.AutomaticZeit = "90000";
    e.SilentDownloadVerzeichnis = "/irgendwo";
  });
  ASSERT_TRUE(ok());
  EXPECT_FALSE(fs::exists(app_ / "Tools" / "rarslave.ini"));
  EXPECT_FALSE(fs::exists(app_ / "Tools" / "settings.dat"));
  EXPECT_EQ(ziele(), (std::vector<std::string>{"/pelmixtarif/pelmixtarif.php?funktion=Leitungen"}))
      << "the same account is not queried again";
  const auto e = core::einstellungen();
  EXPECT_EQ(e->AutomaticZeit, "30000");
  EXPECT_EQ(e->SilentDownloadVerzeichnis, "");
  EXPECT_EQ(e->SilentDownloadAktiviert, false);
}

// `eingeben` makes exactly the one entry that should fail. `parDateiGeschrieben` tells whether OK
// had already written the tool's file when it stopped, which pins the place of the check in the
// order.
struct FehlerFall {
  const char* name;
  std::function<void(TfrmEinstellungenTest&)> eingeben;
  QString meldung;
  bool parDateiGeschrieben;
};

// The cases follow the order of the checks. "Stores nothing" refers to the settings store: the
// tool's file is written before the last two checks and stays when one of these fails.
TEST_F(TfrmEinstellungenTest, TheFirstFailingCheckOfOkShowsItsMessageAndStoresNothing) {
  // Builds a case's action from a field name and a function for the value, which runs only when
  // the case does. Inside this test the name hides the member function `text`.
  const auto text = [](const char* feld, std::function<QString(TfrmEinstellungenTest&)> wert) {
    return [=](TfrmEinstellungenTest& t) { t.setzeText(feld, wert(t)); };
  };
  // Adapts a function yielding a path to one yielding the text that `text` above expects.
  const auto pfad = [](std::function<fs::path(TfrmEinstellungenTest&)> p) {
    return [=](TfrmEinstellungenTest& t) { return QString::fromStdString(p(t).string()); };
  };
  // The tool must exist before the box is ticked. It stays in place for the later cases, as the
  // loop removes only settings.dat.
  const auto parAn = [](TfrmEinstellungenTest& t) {
    t.parnrarAnlegen();
    t.finde<QCheckBox>("txtParAktivieren")->setChecked(true);
  };
  // The upper-case copy of the download path must count as the same folder, so the comparison
  // ignores case. The subfolder "c" is never created, yet the message is about its position and
  // not about its absence.
  const std::vector<FehlerFall> faelle = {
      {"no user name", text("txtUserName", [](auto&) { return QString(); }), "Bitte einen Usernamen eingeben !", false},
      {"no password", text("txtUserPassword", [](auto&) { return QString(); }), "Bitte ein Passwort eingeben !", false},
      {"no host",
       [](TfrmEinstellungenTest& t) { t.finde<QComboBox>("txtHostName")->setCurrentText(""); },
       "Bitte einen NNTP Host auswählen oder eingeben !", false},
      {"missing download folder", text("txtDownVerz", pfad([](auto& t) { return t.dir_ / "fehlt"; })),
       "Bitte ein gültiges Downloadverzeichnis auswählen !", false},
      {"cache equal but for case",
       text("txtCacheVerz", [](auto& t) { return QString::fromStdString(t.download_.string()).toUpper(); }),
       "Der Pfad zum Cache Ordner ist identisch mit dem Pfad zum Download Ordner. Einstellungen bitte überprüfen !",
       false},
      {"cache is the home folder", text("txtCacheVerz", pfad([](auto& t) { return t.home_.path(); })),
       "Der Cache Ordner darf weder das Wurzelverzeichnis noch der persönliche Ordner sein. Einstellungen bitte "
       "überprüfen !",
       false},
      {"cache is the root", text("txtCacheVerz", [](auto&) { return QString("/"); }),
       "Der Cache Ordner darf weder das Wurzelverzeichnis noch der persönliche Ordner sein. Einstellungen bitte "
       "überprüfen !",
       false},
      {"cache inside the download folder", text("txtCacheVerz", pfad([](auto& t) { return t.download_ / "c"; })),
       "Der Cache Ordner darf nicht im Download Ordner liegen und ihn nicht enthalten. Einstellungen bitte "
       "überprüfen !",
       false},
      {"par/rar on without a check folder",
       [&](TfrmEinstellungenTest& t) {
         // Emptying the check folder fails before the tool's file is written, hence false at the
         // end of this case.
         parAn(t);
         t.setzeText("txtParDownloadVerzeichnis", "");
       },
       "Bitte gültiges Par und Rar Verzeichnis, für die Überprüfung, angeben.", false},
      {"silent download folder missing, after the par/rar file",
       [&](TfrmEinstellungenTest& t) {
         // The par/rar part passes and its file is written; only then does the missing silent
         // download folder stop OK.
         parAn(t);
         t.finde<QCheckBox>("chkSilentDownloadAktivieren")->click();
         t.setzeText("txtSilentDownloadVerzeichnis", QString::fromStdString((t.dir_ / "fehlt").string()));
       },
       "Bitte gültiges Silent Download Verzeichnis, für die Überprüfung, angeben.", true},
      {"more lines than the account allows, after the par/rar file",
       [&](TfrmEinstellungenTest& t) {
         parAn(t);
         // Seven is more than the account's answer allows. This check needs the tariff service and
         // comes last, after every check on the entered fields.
         t.finde<QSpinBox>("txtLeitungen")->setValue(7);
       },
       "Es wurden mehr Leitungen ausgewählt als durch den Tarif erlaubt sind !", true},
  };
  // Puts a known state into the store to compare with. Without the wait, the password could arrive
  // after `vorher` was taken and look like a change made by the dialog.
  core::EinstellungenSpeichern();
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(10)));
  const std::string vorher = speicherStand();
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    dialog_.reset();
    meldungen_.clear();
    // A file left by an earlier case would be mistaken for one written by this case.
    fs::remove(app_ / "Tools" / "settings.dat");
    f.eingeben(*this);
    EXPECT_FALSE(ok());
    EXPECT_TRUE(dialog().isVisible()) << "the dialog stays open";
    // ASSERT, because the lines below read element 0. Exactly one message also proves that OK
    // stops at the first failing check.
    ASSERT_EQ(meldungen_.size(), 1u);
    EXPECT_EQ(meldungen_[0].text, f.meldung);
    // Too many lines is only a warning; the refused entries are reported as errors.
    EXPECT_EQ(meldungen_[0].art, f.meldung.startsWith("Es wurden") ? QMessageBox::Warning : QMessageBox::Critical);
    EXPECT_EQ(fs::exists(app_ / "Tools" / "settings.dat"), f.parDateiGeschrieben);
    EXPECT_EQ(speicherStand(), vorher);
    // The pages are locked while a check runs and must be usable again after a refusal.
    EXPECT_TRUE(finde<QTabWidget>("PageControl1")->isEnabled());
  }
  // A download folder of 150 characters is taken, 151 are not.
  for (int n : {150, 151}) {
    dialog_.reset();
    meldungen_.clear();
    // Fills the path up to exactly n characters, with 1 for the separator. With a base path of 30
    // characters and n = 150 the name gets 150 - 30 - 1 = 119 letters, and 30 + 1 + 119 = 150.
    const fs::path ordner = dir_ / std::string(static_cast<std::size_t>(n) - dir_.path().string().size() - 1, 'd');
    ASSERT_EQ(static_cast<int>(ordner.string().size()), n);
    fs::create_directories(ordner);
    setzeText("txtDownVerz", QString::fromStdString(ordner.string()));
    EXPECT_EQ(ok(), n == 150) << n;
  }
}

// The fields' account is used for the query but must not reach the settings in memory, where any
// later save would carry it into the store.
TEST_F(TfrmEinstellungenTest, AFailedLineCheckThenAbbruchLeavesTheAccountAsItWasAlsoAfterTheNextSave) {
  setzeText("txtUserName", "neukunde");
  finde<QComboBox>("txtHostName")->setCurrentText("news2.brova.example");
  finde<QSpinBox>("txtLeitungen")->setValue(7);
  EXPECT_FALSE(ok());
  ASSERT_EQ(meldungen_.size(), 1u);
  EXPECT_EQ(meldungen_[0].text, "Es wurden mehr Leitungen ausgewählt als durch den Tarif erlaubt sind !");
  // The check asked about the account the fields name.
  ASSERT_FALSE(server_.anfragen().empty());
  EXPECT_NE(server_.anfragen()[0].ziel.find("username=neukunde"), std::string::npos);
  EXPECT_EQ(core::einstellungen()->Username, "kunde") << "nothing taken over before every check passed";

  finde<QPushButton>("cmdAbbruch")->click();
  // Stands for a save by another part of the program after Abbruch. Memory is then reset and
  // reloaded, so the expectations read what that save really wrote.
  core::EinstellungenSpeichern();
  core::setzeEinstellungen(core::Einstellungen{});
  core::EinstellungenLaden();
  EXPECT_EQ(core::einstellungen()->Username, "kunde");
  EXPECT_EQ(core::einstellungen()->HostName, "news.brova.example");
}

// Uses one dialog object throughout, without `dialog_.reset()`, because the point is that a
// repeated showing refills the controls.
TEST_F(TfrmEinstellungenTest, EachShowingFillsTheControlsFromTheSettingsAsTheyStandThen) {
  auto& d = dialog();
  // Edits that Abbruch dropped, and an account changed elsewhere meanwhile.
  setzeText("txtUserEMail", "verworfen@example.org");
  finde<QCheckBox>("chkSilentDownloadAktivieren")->click();
  finde<QCheckBox>("txtParLoeschenRAR")->setChecked(false);
  finde<QPushButton>("cmdAbbruch")->click();
  core::aendereEinstellungen([](core::Einstellungen& e) { e.Username = "anderer"; });

  QString user, email;
  // Both start with the opposite of the expected value, so the test fails if the reading below
  // never happens.
  bool silent = true, loeschen = false;
  // `Zeigen` returns only when the dialog is closed. The timer fires inside its event loop, reads
  // the filled controls and closes the dialog; without `reject` the test would hang.
  QTimer::singleShot(0, &d, [&] {
    user = text("txtUserName");
    email = text("txtUserEMail");
    silent = finde<QCheckBox>("chkSilentDownloadAktivieren")->isChecked();
    loeschen = finde<QCheckBox>("txtParLoeschenRAR")->isChecked();
    d.reject();
  });
  EXPECT_EQ(d.Zeigen(0), QDialog::Rejected);
  EXPECT_EQ(user, "anderer");
  EXPECT_EQ(email, "kunde@example.org");
  EXPECT_FALSE(silent);
  EXPECT_TRUE(loeschen);
}

// Changing the tariff starts a check in the background, so each change is followed by a wait
// before the spin box is read.
TEST_F(TfrmEinstellungenTest, TheLineCountIsCheckedAgainstTheTariffAnswerOffTheGuiThread) {
  // The number of lines the test server grants. It is the limit for everything up to the reset of
  // the dialog.
  leitungen_ = "6";
  auto& d = dialog();
  d.show();
  auto* tarif = finde<QComboBox>("txtTarifAuswahl");
  auto* spin = finde<QSpinBox>("txtLeitungen");
  // "Tarif: 6 Mbit Flat" as the main window's last answer.
  abfragen_->TarifAnzeigen();

  // This tariff needs more than the 6 granted lines: a warning appears, and the line count stands
  // at 4 and stays locked.
  tarif->setCurrentText("16 MBit Flat");
  ASSERT_TRUE(pruefungAbwarten());
  ASSERT_EQ(meldungen_.size(), 1u);
  EXPECT_EQ(meldungen_[0].art, QMessageBox::Warning);
  EXPECT_EQ(spin->value(), 4);
  EXPECT_FALSE(spin->isEnabled());

  tarif->setCurrentText("3 Mbit Flat");
  ASSERT_TRUE(pruefungAbwarten());
  EXPECT_EQ(spin->value(), 6);
  EXPECT_FALSE(spin->isEnabled());

  tarif->setCurrentText("Benutzerdefiniert");
  ASSERT_TRUE(pruefungAbwarten());
  EXPECT_TRUE(spin->isEnabled());
  // Tries both sides of the limit: 7 is above the granted 6 and refused, 6 equals it and is
  // accepted.
  spin->setValue(7);
  EXPECT_FALSE(ok());
  EXPECT_EQ(meldungen_.back().text, "Es wurden mehr Leitungen ausgewählt als durch den Tarif erlaubt sind !");
  spin->setValue(6);
  EXPECT_TRUE(ok());
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 6);
  EXPECT_EQ(meldungen_.size(), 2u);

  // A number the account cannot have is a failed query: nothing allowed.
  dialog_.reset();
  leitungen_ = "21";
  finde<QComboBox>("txtTarifAuswahl")->setCurrentText("3 Mbit Flat");
  ASSERT_TRUE(pruefungAbwarten());
  // `meldungen_` is not cleared together with the dialog, so the count goes on from 2; the failed
  // query adds one message.
  EXPECT_EQ(meldungen_.size(), 3u);
  EXPECT_EQ(finde<QSpinBox>("txtLeitungen")->value(), 6);
}

TEST_F(TfrmEinstellungenTest, AHangingTariffServiceLeavesTheDialogResponsiveAndAbbruchDropsTheCheck) {
  server_.setzeBeantworter([](const TestHttpAnfrage&) { return TestHttpAntwort{TestHttpAntwort::Art::Haengen, 200, ""}; });
  auto& d = dialog();
  d.show();
  // Clicks directly instead of calling `ok()`, which would wait for the end of the check, while
  // this test looks at the time before that.
  finde<QPushButton>("cmdOK")->click();
  EXPECT_TRUE(d.PruefungLaeuft());
  EXPECT_FALSE(finde<QPushButton>("cmdOK")->isEnabled());
  EXPECT_FALSE(finde<QTabWidget>("PageControl1")->isEnabled());
  // The event loop goes on while the request hangs.
  int takte = 0;
  QTimer takt;
  QObject::connect(&takt, &QTimer::timeout, [&] { ++takte; });
  takt.start(10);
  // Three ticks of a 10 ms timer within 1.5 s are possible only if the GUI thread keeps handling
  // events. The check must still be running afterwards, or the ticks would prove nothing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return takte >= 3; }, 1500));
  EXPECT_TRUE(d.PruefungLaeuft());
  finde<QPushButton>("cmdAbbruch")->click();
  // OK is usable again right after Abbruch, before the dropped check has come to its end.
  EXPECT_TRUE(finde<QPushButton>("cmdOK")->isEnabled());
  ASSERT_TRUE(pruefungAbwarten());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // The outcome of a dropped check must not reach the user as a message.
  EXPECT_TRUE(meldungen_.empty());
}

// Style, interval and par/rar switch change the settings in memory at once and Abbruch does not
// take them back. The priority acts on the running work, but its setting waits for OK.
TEST_F(TfrmEinstellungenTest, TheImmediateControlsActAtOnceAndStayAfterAbbruch) {
  skinAnlegen("Nacht");
  auto& d = dialog();
  QSignalSpy skin(&d, &TfrmEinstellungen::SkinGewechselt);
  QSignalSpy automatic(&d, &TfrmEinstellungen::AutomaticGeaendert);
  QSignalSpy par(&d, &TfrmEinstellungen::ParNRarGeschaltet);

  finde<QComboBox>("cboStyle")->setCurrentText("Nacht");
  ASSERT_EQ(skin.count(), 1);
  EXPECT_EQ(skin[0][0].toString(), "Nacht");
  EXPECT_EQ(core::einstellungen()->Style, "Nacht");

  finde<QScrollBar>("scbAutomatic")->setValue(90);
  EXPECT_EQ(finde<QLabel>("lblAutomatic")->text(), "90 Sekunden");
  EXPECT_EQ(finde<QProgressBar>("prbAutomatic")->value(), 90);
  EXPECT_EQ(core::einstellungen()->Automatic, "90000");
  // At least one signal is enough, since moving the slider may emit several; `back()` holds the
  // final value and needs a list that is not empty.
  ASSERT_GE(automatic.count(), 1);
  EXPECT_EQ(automatic.back()[0].toInt(), 90000);

  // Without the tool: the message, the box unticked again, the update button.
  auto* schalter = finde<QCheckBox>("txtParAktivieren");
  schalter->click();
  ASSERT_EQ(meldungen_.size(), 1u);
  EXPECT_EQ(meldungen_[0].text,
            "Die benötigten Par und Rar Komponenten sind nicht vorhanden. Diese bitte über das Update nachladen");
  EXPECT_FALSE(schalter->isChecked());
  EXPECT_FALSE(finde<QPushButton>("cmdParUpdate")->isHidden());
  EXPECT_EQ(core::einstellungen()->ParNRar, false);
  // The updater is not there yet: a clear line, and the button goes.
  finde<QPushButton>("cmdParUpdate")->click();
  ASSERT_EQ(meldungen_.size(), 2u);
  EXPECT_TRUE(meldungen_[1].text.startsWith("Das Update Programm ist in dieser Version noch nicht vorhanden."));
  EXPECT_TRUE(finde<QPushButton>("cmdParUpdate")->isHidden());

  parnrarAnlegen();
  schalter->click();
  EXPECT_TRUE(schalter->isChecked());
  EXPECT_TRUE(finde<QLineEdit>("txtParEntpackVerzeichnis")->isEnabled());
  EXPECT_EQ(core::einstellungen()->ParNRar, true);
  EXPECT_EQ(par.back()[0].toBool(), true);

  // The download work's priority at once, the GUI thread keeps its own; the
  // setting follows only with OK.
  const int gui = platform::niceVon(platform::threadId());
  {
    // A live thread of the download group, so that the change can be read from a running thread.
    // The block ends it before the GUI thread is compared.
    test::GruppenThread arbeit(core::downloadPrioritaet());
    finde<QComboBox>("cboPrioritaet")->setCurrentText("niedrig");
    EXPECT_EQ(arbeit.nice(), 10);
  }
  EXPECT_EQ(platform::niceVon(platform::threadId()), gui);
  EXPECT_EQ(core::einstellungen()->Prioritaet, core::Prioritaetsstufe::Normal);

  finde<QPushButton>("cmdAbbruch")->click();
  EXPECT_EQ(core::einstellungen()->Style, "Nacht");
  EXPECT_EQ(core::einstellungen()->Automatic, "90000");
  EXPECT_EQ(core::einstellungen()->ParNRar, true);
  // The values kept after Abbruch exist only in memory: the folder of the store has not even been
  // created.
  EXPECT_FALSE(fs::exists(platform::registryOrdner())) << "Abbruch stores nothing";
}

TEST_F(TfrmEinstellungenTest, AStoredParRarSwitchWithoutTheToolIsTurnedOffAtCreationAndUpdateStartsTheUpdater) {
  core::aendereEinstellungen([](core::Einstellungen& e) { e.ParNRar = true; });
  const fs::path argumente = dir_ / "argumente";
  dateiSchreiben(app_ / "Updater", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + argumente.string() + "'\n");
  // A plain written file cannot be started; it needs the right to execute.
  fs::permissions(app_ / "Updater", fs::perms::owner_all);

  // Called only to create the dialog, whose creation already notices the absent tool.
  dialog();
  ASSERT_EQ(meldungen_.size(), 1u) << "shown while the dialog is created";
  EXPECT_EQ(meldungen_[0].art, QMessageBox::Critical);
  EXPECT_FALSE(finde<QCheckBox>("txtParAktivieren")->isChecked());
  EXPECT_EQ(core::einstellungen()->ParNRar, false);
  auto* update = finde<QPushButton>("cmdParUpdate");
  ASSERT_FALSE(update->isHidden());

  update->click();
  EXPECT_TRUE(update->isHidden());
  // The updater runs as a separate process. Its shell creates the file before `printf` fills it,
  // so existence alone is not enough to wait for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(argumente) && !dateiInhalt(argumente).empty(); }, 5000));
  EXPECT_EQ(dateiInhalt(argumente), "ParundRar|");
  EXPECT_EQ(meldungen_.size(), 1u);
}

// Runs once with a usable keyring and once without. In both runs the password must come back in
// the field but never appear in the file.
TEST_F(TfrmEinstellungenTest, TheNewsServerListNeverWritesAPasswordIntoItsFile) {
  for (bool keyring : {true, false}) {
    SCOPED_TRACE(keyring ? "keyring" : "no keyring");
    dialog_.reset();
    meldungen_.clear();
    fs::remove(news_ / "NewsServer.lst");
    // Replaced after the old dialog is gone, so the dialog created next works with this keyring.
    bund_ = std::make_shared<SpeicherSchluesselbund>(keyring);
    auto* liste = finde<QListWidget>("lsbNewsServer");
    setzeText("txtNewsServer", "news.a.example");
    setzeText("txtNewsUsername", "anna");
    // Contains the file's own separator. It must come back whole and must not shift the fields
    // behind it.
    setzeText("txtNewsUserPasswort", "Sehr;Geheim");
    setzeText("txtNewsUserEMail", "anna@example.org");
    setzeText("txtNewsUserPostName", "Anna");
    finde<QToolButton>("cmdNewsServerSpeichern")->click();
    serverlisteAbwarten();
    ASSERT_EQ(meldungen_.size(), 1u);
    EXPECT_EQ(meldungen_[0].text, "News Server wurde hinzugefügt.");
    EXPECT_EQ(meldungen_[0].art, QMessageBox::Information);
    EXPECT_EQ(text("txtNewsServer"), "");
    ASSERT_EQ(liste->count(), 1);

    const std::string datei = dateiInhalt(news_ / "NewsServer.lst");
    EXPECT_EQ(datei.find("Geheim"), std::string::npos) << datei;
    // The third field, between user and mail address, is the password's place and stays empty.
    EXPECT_NE(datei.find("news.a.example;anna;;anna@example.org;Anna"), std::string::npos) << datei;

    liste->setCurrentRow(0);
    // `setCurrentRow` selects the row but does not emit `itemClicked`, so the signal a mouse click
    // would cause is sent by hand.
    emit liste->itemClicked(liste->item(0));
    serverlisteAbwarten();
    EXPECT_EQ(text("txtNewsUserPasswort"), "Sehr;Geheim");
    EXPECT_EQ(text("txtNewsUserPostName"), "Anna");

    finde<QToolButton>("cmdNewsServerLoeschen")->click();
    serverlisteAbwarten();
    EXPECT_EQ(meldungen_.back().text, "News Server wurde gelöscht.");
    EXPECT_EQ(liste->count(), 0);
    EXPECT_EQ(text("txtNewsServer"), "");
    EXPECT_EQ(text("txtNewsUserPostName"), "Anna") << "the poster's name stays";

    // Deleting has emptied the entry fields apart from the poster's name, so a server name alone
    // is refused for its missing mail address.
    setzeText("txtNewsServer", "news.b.example");
    finde<QToolButton>("cmdNewsServerSpeichern")->click();
    serverlisteAbwarten();
    EXPECT_EQ(meldungen_.back().text, "Sie haben keine E-Mail Adresse eingegeben !");
    EXPECT_EQ(meldungen_.back().art, QMessageBox::Critical);
  }
}

TEST_F(TfrmEinstellungenTest, ThePageShownFollowsEinstellungenSeiteAndTheLanguageMenuItsSetting) {
  auto& d = dialog();
  auto* seiten = finde<QTabWidget>("PageControl1");
  // The value is not the tab's index: 2 selects index 1, 0 selects index 0, and 7 is ignored.
  d.SeiteWaehlen(2);
  EXPECT_EQ(seiten->currentIndex(), 1);
  d.SeiteWaehlen(7);
  EXPECT_EQ(seiten->currentIndex(), 1) << "any other value leaves the page";
  d.SeiteWaehlen(0);
  EXPECT_EQ(seiten->currentIndex(), 0);

  QMainWindow fenster;
  auto* menue = fenster.menuBar()->addMenu("&Sprache");
  std::vector<QAction*> eintraege;
  // The order gives the stored number of each language: "3" must mark the entry at index 3,
  // `Italinisch1`.
  for (const char* n : {"Deutsch1", "Englisch1", "Lettisch1", "Italinisch1", "Polnisch1"}) {
    auto* a = menue->addAction(n);
    a->setObjectName(n);
    a->setCheckable(true);
    eintraege.push_back(a);
  }
  // "9" belongs to no entry and falls back to the first. The passes reuse the same menu, so the
  // mark of the pass before must also be removed.
  for (const auto& [wert, markiert] : std::vector<std::pair<std::string, int>>{{"3", 3}, {"0", 0}, {"9", 0}}) {
    const std::string sprache = wert;
    platform::RegSchreiben(platform::kSchluesselSettings, "Sprache", sprache);  // as stored
    // Brings the value just written to the store into the settings in memory before the menu is
    // set.
    core::EinstellungenLaden();
    app::settings::SpracheMenueSetzen(fenster);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(eintraege[i]->isChecked(), i == markiert) << sprache << " " << i;
  }
}

}  // namespace
}  // namespace zelvarin::test
