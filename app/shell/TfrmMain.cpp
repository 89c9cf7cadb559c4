/*
 * Builds the main window, joins its tool bar, menu, tabs, status bar and timers to the engine, and
 * hands longer work to helper objects. User input arrives as signals: tool bar and menu choices
 * come as names that two dispatchers turn into page switches or commands, while edited account
 * fields are written to the shared settings. The engine's signals run the other way, into the
 * status bar, the log page, the transfer list and `laufPhase`. The helpers keep references to
 * widgets, timers, `zustand_` and `anbieter_`, so the constructor's order of creation matters, and
 * pages are found by their fixed place in `hauptseiten_`.
 */
#include "app/shell/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalBlocker>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/Auftragsbefehle.h"
#include "app/shell/Browserseiten.h"
#include "app/shell/Lebenszyklus.h"
#include "app/shell/Oberflaeche.h"
#include "app/shell/Updatebefehl.h"
#include "app/browser/BrowserTab.h"
#include "app/links/LinkListeTab.h"
#include "app/newsreader/NewsreaderTab.h"
#include "app/pool/PoolTab.h"
#include <QFileDialog>
#include "app/protocol/ProtokollTab.h"
#include "app/settings/TfrmEinstellungen.h"
#include "app/engine/EngineAdapter.h"
#include "app/shell/Hauptleiste.h"
#include "app/shell/Hauptmenue.h"
#include "app/shell/Skin.h"
#include "app/shell/Statusleiste.h"
#include "app/widgets/Steuerelemente.h"
#include "app/shell/Steuergruppen.h"
#include "app/shell/TarifAnzeige.h"
#include "app/shell/TfrmLizenz.h"
#include "app/transfer/Rueckfragen.h"
#include "app/transfer/TransferSeite.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/text.h"
#include "services/ParRarEinstellungen.h"

namespace zelvarin::app {

namespace {
// `fromStdString` reads the bytes as UTF-8, so texts and paths passed through here must be in that
// encoding.
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The questions come first and may name members that don't exist yet, since the lambdas read them
// only when called. After that each step needs the one before: the widgets, then the objects that
// take references to them, then the engine's signals.
TfrmMain::TfrmMain(EngineAdapter& engine, QWidget* eltern) : QMainWindow(eltern), engine_(engine) {
  setObjectName("frmMain");
  setWindowTitle(kFensterTitel);
  setAccessibleName(kFensterTitel);
  setMinimumSize(850, 550);
  leben_ = std::make_unique<Lebenszyklus>(*this);
  rueckfragen.jaNein = [this](const QString& frage) {
    return QMessageBox::question(this, "Zelvarin", frage, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // The `true` does not carry the user's answer; the dialog records acceptance or refusal itself,
  // so callers must look there for it.
  rueckfragen.lizenz = [this](Programmzustand& z) {
    TfrmLizenz dialog(z, this);
    dialog.exec();
    return true;
  };
  // A cancelled dialog gives an empty list in both branches. The single-file call returns an empty
  // string on cancel, which must not end up as an entry of the list.
  rueckfragen.oeffnen = [this](const QString& titel, const QString& ordner, const QString& filter, bool mehrere) {
    if (mehrere) return QFileDialog::getOpenFileNames(this, titel, ordner, filter);
    const QString datei = QFileDialog::getOpenFileName(this, titel, ordner, filter);
    return datei.isEmpty() ? QStringList{} : QStringList{datei};
  };
  // The dialog is set up by hand because the default suffix is needed: a name typed as "Auftrag"
  // comes back as "Auftrag.zvr", while a name with a suffix keeps it. Cancelling gives an empty
  // string.
  rueckfragen.speichern = [this](const QString& titel, const QString& ordner, const QString& filter) {
    QFileDialog dialog(this, titel, ordner, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("zvr");
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                  : QString();
  };
  rueckfragen.information = [this](const QString& text) { QMessageBox::information(this, "Zelvarin", text); };
  // While the settings dialog is open it becomes the parent, so the message appears above it and
  // not behind it on the main window.
  rueckfragen.melden = [this](QMessageBox::Icon art, const QString& text) {
    QMessageBox box(art, "Zelvarin", text, QMessageBox::Ok,
                    einstellungen_ && einstellungen_->isVisible() ? static_cast<QWidget*>(einstellungen_.get()) : this);
    box.exec();
  };
  rueckfragen.dialog = [this](const core::Dialog& d) { return transferFragen_->frage(d, this); };
  rueckfragen.starten = [](const QString& programm, const QStringList& argumente) {
    return QProcess::startDetached(programm, argumente);
  };
  // Loaded before `aufbauen`, which already passes it by reference to the `Browserseiten`.
  anbieter_ = AnbieterLaden();
  // Must exist before `aufbauen`, which dereferences it for the transfer page.
  transferFragen_ = std::make_unique<Meldungsfenster>();
  aufbauen();
  // Takes references to widgets, so the pointers `aufbauen` sets must be filled by now; the same
  // holds for the tab table.
  oberflaeche_ = std::make_unique<Oberflaeche>(
      Oberflaeche::Teile{*this, anbieter_, *hauptleiste_, *menue_, *transfer_, *PageControl1_, hauptseiten_});
  timerAnlegen();
  gruppen_ = std::make_unique<Steuergruppen>(*this);
  // Needs the control groups and two of the timers, so it comes after `timerAnlegen` and after
  // `gruppen_`.
  auftraege_ = std::make_unique<Auftragsbefehle>(engine_, *gruppen_, rueckfragen, *tmrFestplatte_, *tmrBeginDownload_);
  update_ = std::make_unique<Updatebefehl>(zustand_, rueckfragen);
  engineVerbinden();
}

// The forwarding methods from here to `StandbyEndet` test no pointer. They rely on the helpers the
// constructor creates, so none of them may be called from a constructor step that runs before its
// helper exists.
void TfrmMain::NZBLadenDialog() { auftraege_->NZBLadenDialog(); }
void TfrmMain::DownloadauftragLadenDialog() { auftraege_->DownloadauftragLadenDialog(); }
bool TfrmMain::DownloadauftragSpeichernDialog() { return auftraege_->DownloadauftragSpeichernDialog(); }
void TfrmMain::LadenAbschliessen() { auftraege_->LadenAbschliessen(); }
void TfrmMain::AnbieterOberflaeche() { oberflaeche_->AnbieterOberflaeche(); }
void TfrmMain::BenutzermodusAnwenden(const QString& modus) { oberflaeche_->BenutzermodusAnwenden(modus); }
void TfrmMain::SeitenAnzeigeWiederherstellen() { oberflaeche_->SeitenAnzeigeWiederherstellen(); }
void TfrmMain::SeitenAnzeigeSpeichern() { oberflaeche_->SeitenAnzeigeSpeichern(); }
void TfrmMain::BrowserVerbinden() { browser_->BrowserVerbinden(); }
void TfrmMain::SupportMitWarteForm() { browser_->SupportMitWarteForm(); }
bool TfrmMain::FormCreate() { return leben_->FormCreate(); }
void TfrmMain::DateienUebernehmen(const std::vector<std::filesystem::path>& dateien) {
  leben_->DateienUebernehmen(dateien);
}
void TfrmMain::DateienUebernehmen(const QStringList& dateien) { leben_->DateienUebernehmen(dateien); }
void TfrmMain::setzeKommandozeile(std::vector<std::filesystem::path> dateien) {
  leben_->setzeKommandozeile(std::move(dateien));
}
void TfrmMain::setzeKommandozeile(const QStringList& dateien) { leben_->setzeKommandozeile(dateien); }
std::size_t TfrmMain::UebergabeEmpfangen(const std::vector<std::filesystem::path>& dateien) {
  return leben_->UebergabeEmpfangen(dateien);
}
void TfrmMain::StandbyBeginnt() { leben_->StandbyBeginnt(); }
void TfrmMain::StandbyEndet() { leben_->StandbyEndet(); }

void TfrmMain::showEvent(QShowEvent* e) { QMainWindow::showEvent(e); leben_->angezeigt(); }
// The base class is not called here, unlike in the other event handlers: whether the event stays
// accepted, and the window closes, is left to `schliessen`.
void TfrmMain::closeEvent(QCloseEvent* e) { leben_->schliessen(e); }
void TfrmMain::changeEvent(QEvent* e) { QMainWindow::changeEvent(e); leben_->zustandGeaendert(e); }
// Resizing and moving both end in the same call, so size and position are noted together whichever
// of the two changed.
void TfrmMain::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); leben_->fensterBoundsMerken(); }
void TfrmMain::moveEvent(QMoveEvent* e) { QMainWindow::moveEvent(e); leben_->fensterBoundsMerken(); }

bool TfrmMain::OnlineUpdate(const std::function<void()>& splashVerbergen, std::string* text) {
  return update_->ausfuehren(splashVerbergen, text);
}

// The body runs before the members are destroyed, so the handlers are withdrawn while
// `transferFragen_`, which the question handler uses, still exists.
TfrmMain::~TfrmMain() {
  // The engine outlives the window: its questions no longer reach it.
  engine_.setzeDialogAntwort(nullptr);
  engine_.setzeTarifAktualisieren(nullptr);
}

// Creates the widgets and connects them. Pages are made without a parent and pass to the tab
// widget on `addTab`. Lambdas that name timers or `gruppen_` are fine here although those are
// still null: they capture the window and read the pointer when the signal comes.
void TfrmMain::aufbauen() {
  hauptleiste_ = new Hauptleiste(this);
  addToolBar(Qt::TopToolBarArea, hauptleiste_);
  connect(hauptleiste_, &Hauptleiste::gewaehlt, this, &TfrmMain::hauptleisteGewaehlt);
  connect(hauptleiste_, &Hauptleiste::hostGewechselt, this, &TfrmMain::hostWechsel);
  // `editingFinished` comes on Return or when the field loses focus, not on each key, so the
  // settings are saved once per entry. Setting the text from code does not emit it.
  connect(hauptleiste_->benutzer(), &QLineEdit::editingFinished, this, &TfrmMain::benutzerVerlassen);
  connect(hauptleiste_->passwort(), &QLineEdit::editingFinished, this, &TfrmMain::passwortVerlassen);
  menue_ = new Hauptmenue(menuBar(), this);
  connect(menue_, &Hauptmenue::gewaehlt, this, &TfrmMain::menueGewaehlt);

  PageControl1_ = new QTabWidget(this);
  benennen(PageControl1_, "PageControl1", "Hauptseiten");
  PageControl1_->setTabsClosable(true);
  PageControl1_->tabBar()->setMovable(false);
  setCentralWidget(PageControl1_);

  // Names a page, adds it as the next tab and returns it, so that the table below can be filled
  // and the tabs built in one go.
  auto seite = [this](QWidget* inhalt, const char* name, const QString& titel) {
    inhalt->setObjectName(name);
    inhalt->setAccessibleName(titel);
    PageControl1_->addTab(inhalt, titel);
    return inhalt;
  };
  auto* community = ChromeCommunity_ =
      new BrowserTab({"cmdComZurueck", "cmdComVor", "cmdComAbb", "cmdComAkt", "cmdConnectCommunity",
                      "Verbindung zum Community System erneut aufbauen", "txtCommunityChromeAusgabe",
                      "prbCommunityProgress", "Die Community"});
  auto* support = ChromeSupport_ =
      new BrowserTab({"cmdTicketZurueck", "cmdTicketVor", "cmdTicketAbb", "cmdTicketAkt", "cmdConnectTicketSystem",
                      "Verbindung zum Support erneut aufbauen", "txtTicketAusgabe", "", "Der Support"});
  support
      ->knopfHinzufuegen("cmdConnectHomepage",
                         "Verbindung zur Homepage aufbauen. Hier können neue Pakete gebucht werden.")
      ->setEnabled(true);
  protokoll_ = new ProtokollTab;
  TransferSeite::Optionen transferOptionen;
  // A function rather than a value: the page gets the run state of the moment it asks.
  transferOptionen.lauf = [this] { return EngineLaufZustand(engine_.laufzustand(), engine_.laeuft()); };
  // The load reports back through the callback, so the closing steps run when the import is
  // reported, not straight after the call. The report itself is not used here.
  transferOptionen.nzbImportieren = [this](const std::filesystem::path& datei) {
    engine_.nzbLaden(datei, [this](const core::ImportBericht&) { LadenAbschliessen(); });
  };
  transfer_ = new TransferSeite(engine_.engine().bearbeitung(), *transferFragen_, std::move(transferOptionen));
  auto* suche = new QWidget;
  auto* sucheLayout = new QVBoxLayout(suche);
  sPageControl2_ = new QTabWidget(suche);
  benennen(sPageControl2_, "sPageControl2", "Suche");
  sucheLayout->addWidget(sPageControl2_);
  auto* suchmaschine = ChromeSuche_ =
      new BrowserTab({"cmdSuchZurueck", "cmdSuchVor", "cmdSuchAbb", "cmdSuchAkt", "cmdConnectbinsearch",
                      "Verbindung zur Suchmaschine erneut aufbauen", "txtSuchmaschineChromeAusgabe",
                      "prgSuchmaschineProgress", "Die Suchmaschine", BrowserDownloads::NzbImportieren});
  suchmaschine->setObjectName("sTabSheet4");
  sPageControl2_->addTab(suchmaschine, "Suchmaschine");
  PoolTab::Optionen poolOptionen;
  // `fertig` is moved into the callback so that it lives until the import is reported. It runs
  // before the closing steps and is called untested, so the pool page must pass a real function.
  poolOptionen.importieren = [this](const std::filesystem::path& datei, std::function<void()> fertig) {
    engine_.nzbLaden(datei, [this, fertig = std::move(fertig)](const core::ImportBericht&) {
      fertig();
      LadenAbschliessen();
    });
  };
  poolOptionen.nzbWaehlen = [this](const QString& ordner) {
    return QFileDialog::getOpenFileNames(this, "NZB Files hochladen", ordner,
                                         "NZB Files (*.NZB);;Alle Dateien (*.*)");
  };
  // Read while the window is being constructed, so the settings must be loaded before that.
  poolOptionen.anfaenger = core::einstellungen()->Modus == core::Benutzermodus::Beginner;
  // `links_` is still null at this point and is created a few lines below; the lambda reads it
  // only when a search is asked for. The address is loaded first, then the Link Liste page is
  // brought forward.
  poolOptionen.webSuche = [this](const QString& adresse) {
    links_->adresseLaden(adresse);
    SeiteZeigen(hauptseiten_[5]);
    SeitenAnzeigeSpeichern();
  };
  auto* pool = new PoolTab(std::move(poolOptionen));
  pool->setObjectName("sTabSheet7");
  // The pool must stay the second inner tab: `kurzTip`, `hilfeAktiverSeite` and
  // `PageControl1Change` recognise it by index 1.
  sPageControl2_->addTab(pool, "NZB-Pool Suchmaschine");
  auto* links = links_ = new LinkListeTab;
  newsreader_ = new NewsreaderTab;
  // The page carries the tab's name, the memo in it its own.
  auto* version = new QWidget;
  auto* versionLayout = new QVBoxLayout(version);
  versionLayout->setContentsMargins(0, 0, 0, 0);
  versionLayout->addWidget(neuesMemo(version, "txtVersionsinfo", "Versionsinfo"));

  // The braces are evaluated left to right, so the tabs are added in this order. The place in the
  // table is the page's fixed number for the whole class, for example 3 for the transfer list and
  // 6 for the newsreader; reordering the entries would send buttons, help and tips to the wrong
  // page. A tab's position can shift when others are closed, so pages are compared by pointer, not
  // by tab index.
  hauptseiten_ = {seite(community, "TabSheet1", "Community"), seite(support, "TabSheet2", "Support"),
                  seite(protokoll_, "TabSheet3", "Protokoll"),  seite(transfer_, "TabSheet5", "Transferliste"),
                  seite(suche, "TabSheet6", "Suche"),           seite(links, "TabSheet7", "Link Liste"),
                  seite(newsreader_, "TabSheet8", "Newsreader"), seite(version, "TabSheet9", "Versionsinfo")};
  // Community has no close button.
  PageControl1_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  // The style decides on which side a close button sits, so both sides are cleared.
  PageControl1_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
  // `i` is the tab's present position, not its number in `hauptseiten_`, so the page is looked up
  // through the tab widget.
  connect(PageControl1_, &QTabWidget::tabCloseRequested, this, [this](int i) {
    app::SeiteSchliessen(*PageControl1_, PageControl1_->widget(i), hauptseiten_[0]);
  });
  // Connected only after the pages are in: the first `addTab` already emits `currentChanged`, at a
  // time when `hauptseiten_` is not filled.
  connect(PageControl1_, &QTabWidget::currentChanged, this, &TfrmMain::PageControl1Change);

  // Must be created before the connections below, two of which touch it: `gaugeMaximumGesetzt`
  // takes the pointer itself as receiver at connect time.
  stbStatus_ = new Statusleiste(this);
  setStatusBar(stbStatus_);

  connect(transfer_, &TransferSeite::nzbLadenGewaehlt, this, &TfrmMain::NZBLadenDialog);
  connect(transfer_, &TransferSeite::auftragLadenGewaehlt, this, &TfrmMain::DownloadauftragLadenDialog);
  connect(transfer_, &TransferSeite::auftragSpeichernGewaehlt, this, &TfrmMain::DownloadauftragSpeichernDialog);
  connect(transfer_, &TransferSeite::auftragGeleert, this, [this] { engine_.automatischSpeichernBeenden(); });
  // Starting goes through the delay timer, as it does for the automatic starts, and not directly
  // to the engine.
  connect(transfer_, &TransferSeite::startenGewaehlt, this, [this] { tmrBeginDownload_->start(); });
  connect(transfer_, &TransferSeite::pruefenGewaehlt, this, [this] { engine_.pruefungStarten(); });
  // The abort button is switched off at once, without waiting for the run to reach `Stoppt`; the
  // next `Gestartet` switches it on again.
  connect(transfer_, &TransferSeite::abbrechenGewaehlt, this, [this] {
    engine_.abbrechen();
    gruppen_->setzen("cmdXMLAbort", false);
  });
  connect(transfer_, &TransferSeite::herunterfahrenGeschaltet, this,
          [this](bool an) { engine_.herunterfahrenSetzen(an); });
  connect(transfer_, &TransferSeite::parRarGeschaltet, this, [this](bool an) { engine_.parRarUmschalten(an); });
  // Uses the same pair of calls as `laufPhase`, so the page and a run lock and free the same
  // controls.
  connect(transfer_, &TransferSeite::transferSteuerelementeGesperrt, this, [this](bool g) {
    g ? gruppen_->TransferSteuerelementeSperren() : gruppen_->TransferSteuerelementeFreigeben();
  });
  connect(transfer_, &TransferSeite::panelGesetzt, this, [this](int p, const QString& t) { stbStatus_->panel(p, t); });
  connect(transfer_, &TransferSeite::gaugeMaximumGesetzt, stbStatus_, &Statusleiste::gaugeMaximum);
  // Comes last because it dereferences the pages, both tab widgets and the transfer list, all of
  // which must exist. It also gets `PageControl1Change` as a callback, so that method can run
  // without a change of the main tab.
  browser_ = new Browserseiten({*this, rueckfragen, zustand_, anbieter_, *PageControl1_, *sPageControl2_, hauptseiten_,
                                *ChromeCommunity_, *ChromeSupport_, *ChromeSuche_, *links_, *transfer_,
                                [this] { PageControl1Change(); }});
}

// Creates the timers stopped; setting an interval does not start one. The helper takes the member
// by reference, so the pointer is set before the timer is configured.
void TfrmMain::timerAnlegen() {
  auto timer = [this](QTimer*& t, const char* name, int ms, bool einmal) {
    t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(ms);
    t->setSingleShot(einmal);
  };
  // The window's timers in one place; the two the runs share come from the
  // engine's durations.
  const auto z = core::zeitvorgaben();
  // `count()` passes on the bare number, which `QTimer` reads as milliseconds.
  timer(tmrFestplatte_, "tmrFestplatte", static_cast<int>(z.festplattenTakt.count()), false);
  timer(tmrScrollen_, "tmrScrollen", 600, false);
  timer(tmrBeginnerConnect_, "tmrBeginnerConnect", 1000, true);
  // The same 20 seconds that `autosaveIntervall` uses as its lower limit; change both together.
  timer(timAutomaticSpeichern_, "timAutomaticSpeichern", 20000, false);
  timer(tmrAppIcon_, "tmrAppIcon", 750, false);
  // Single-shot, and `start()` on a running timer begins the wait anew, so several start requests
  // within the delay lead to one `downloadStarten`.
  timer(tmrBeginDownload_, "tmrBeginDownload", static_cast<int>(z.startVerzoegerung.count()), true);
  timer(tmrSilentDownload_, "tmrSilentDownload", 1000, false);
  timer(tmrLoadXML_, "tmrLoadXML", 1000, true);
  connect(tmrFestplatte_, &QTimer::timeout, this, [this] { engine_.festplattePruefen(); });
  connect(timAutomaticSpeichern_, &QTimer::timeout, this, [this] { engine_.automatischSpeichern(); });
  connect(tmrAppIcon_, &QTimer::timeout, this, &TfrmMain::tmrAppIconTimer);
  connect(tmrBeginDownload_, &QTimer::timeout, this, [this] { engine_.downloadStarten(); });
  connect(tmrBeginnerConnect_, &QTimer::timeout, this, &TfrmMain::tmrBeginnerConnectTimer);
  connect(tmrSilentDownload_, &QTimer::timeout, this, &TfrmMain::tmrSilentDownloadTimer);
}

// Connects the engine's signals with the widgets. Receivers such as `protokoll_`, `transfer_` and
// `stbStatus_` are passed as pointers, so this must run after `aufbauen`.
void TfrmMain::engineVerbinden() {
  // Goes straight to `transferFragen_`; replacing `rueckfragen.dialog` therefore does not change
  // how the engine's own questions are answered.
  engine_.setzeDialogAntwort([this](const core::Dialog& d) { return transferFragen_->frage(d, this); });
  // Status texts have a fixed place, panel 7, while `panelGesetzt` below names its panel itself.
  connect(&engine_, &EngineAdapter::statusGesetzt, this, [this](const QString& t) { stbStatus_->panel(7, t); });
  connect(&engine_, &EngineAdapter::memoZeileAngehaengt, protokoll_, &ProtokollTab::memoZeilenAnhaengen);
  connect(&engine_, &EngineAdapter::memoGeleert, protokoll_, &ProtokollTab::memoLeeren);
  connect(&engine_, &EngineAdapter::panelGesetzt, this, [this](int p, const QString& t) { stbStatus_->panel(p, t); });
  connect(&engine_, &EngineAdapter::gaugeGesetzt, stbStatus_, &Statusleiste::gauge);
  // The tray icon pointer starts as null, so an early hint is dropped.
  connect(&engine_, &EngineAdapter::trayHinweisGesetzt, this, [this](const QString& t) {
    if (TrayIcon1_) TrayIcon1_->setToolTip(t);
  });
  connect(&engine_, &EngineAdapter::listeGeaendert, transfer_, &TransferSeite::listeGeaendert);
  connect(&engine_, &EngineAdapter::zeilenGeaendert, transfer_, &TransferSeite::zeilenGeaendert);
  connect(&engine_, &EngineAdapter::laufPhaseErreicht, this, &TfrmMain::laufPhase);
  // Switching on shows the first new picture only after one interval. Switching off sets the step
  // to 0, so the next animation begins with step 1, the right arrow, and the window gets the down
  // arrow as its resting icon.
  connect(&engine_, &EngineAdapter::trayAnimationGeschaltet, this, [this](bool an) {
    if (an) return tmrAppIcon_->start();
    tmrAppIcon_->stop();
    zustand_.TrayAnimationSchritt = 0;
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
  });
  connect(&engine_, &EngineAdapter::einstellungenGeaendert, this, &TfrmMain::einstellungenGeaendert);
  connect(&engine_, &EngineAdapter::parRarFehler, this, [this](const QString& t) { rueckfragen.information(t); });
  connect(&engine_, &EngineAdapter::ordnerOeffnenVerlangt, this,
          [](const QString& o) { QDesktopServices::openUrl(QUrl::fromLocalFile(o)); });
}

// Gathers what the dialog needs, creates it and connects it. The paths are taken as they stand
// now, so `zustand_` must be filled before the first opening. Without a tariff display `Tarif`
// keeps its default.
void TfrmMain::einstellungenErstellen() {
  settings::EinstellungenUmgebung u;
  u.AppVerzeichnis = zustand_.AppVerzeichnis;
  u.ParRarOrdner = services::ParRarEinstellungenDatei().parent_path();
  u.UpdaterPfad = zustand_.UpdaterPfad;
  u.NewsreaderVerzeichnis = zustand_.NewsreaderVerzeichnis;
  if (tarif_) u.Tarif = tarif_->abfragen();
  // Looks up `rueckfragen.melden` at each call, so a function put in its place later is used as
  // well.
  u.Melden = [this](QMessageBox::Icon art, const QString& text) { rueckfragen.melden(art, text); };
  // The dialog is a child of the window and also held by a `unique_ptr`. Members are destroyed
  // before the base class deletes the children, and a deleted child leaves its parent's list, so
  // it is deleted once.
  einstellungen_ = std::make_unique<settings::TfrmEinstellungen>(std::move(u), this);
  einstellungenVerbinden();
}

// What the dialog changed reaches the window: OK's account in the tool bar,
// a new skin at once, the par/rar toggle's use and the autosave interval.
void TfrmMain::einstellungenVerbinden() {
  using settings::TfrmEinstellungen;
  connect(einstellungen_.get(), &TfrmEinstellungen::BenutzerdatenUebernommen, this,
          [this](const QString& user, const QString& passwort, const QString& host) {
            hauptleiste_->benutzer()->setText(user);
            hauptleiste_->passwort()->setText(passwort);
            // The combo box's signals are held back while its text is replaced, so the value just
            // taken from the dialog does not come back as a host change. The two line edits need
            // no such block, since `setText` does not emit `editingFinished`.
            const QSignalBlocker sperre(hauptleiste_->host());
            hauptleiste_->host()->setEditText(host);
          });
  connect(einstellungen_.get(), &TfrmEinstellungen::SkinGewechselt, this,
          [this] { SkinAnwenden(zustand_.AppVerzeichnis); });
  connect(einstellungen_.get(), &TfrmEinstellungen::ParNRarGeschaltet, this,
          [this](bool an) { gruppen_->setzen("cmdRarandRar", an); });
  connect(einstellungen_.get(), &TfrmEinstellungen::AutomaticGeaendert, this, &TfrmMain::autosaveIntervall);
}

// A password the keyring answered after the start reaches the empty tool bar
// field, unless the user is typing there.
void TfrmMain::einstellungenGeaendert() {
  auto* feld = hauptleiste_->passwort();
  const auto e = core::einstellungen();
  // All three conditions are needed: text already in the field is kept, typing is not interrupted,
  // and an empty stored password changes nothing.
  if (feld->text().isEmpty() && !feld->hasFocus() && !e->Password.empty()) feld->setText(qs(e->Password));
}

// The autosave timer follows the slider: off at 0, else at least the
// 20 seconds the start-up allows.
void TfrmMain::autosaveIntervall(int millisekunden) {
  // Negative values count as off too.
  if (millisekunden <= 0) {
    timAutomaticSpeichern_->stop();
    return;
  }
  // 5000 becomes 20000, while 60000 stays as it is. `start()` on a running timer begins the new
  // interval from now.
  timAutomaticSpeichern_->setInterval(std::max(millisekunden, 20000));
  timAutomaticSpeichern_->start();
}

// Translates each phase of a run into locked or freed controls. The account fields and the
// transfer controls are locked together in `Arbeitet` but freed by two separate phases,
// `KontoFrei` and `Frei`, so a run has to pass both to undo the lock. A phase without a case here
// would change nothing.
void TfrmMain::laufPhase(core::LaufPhase phase) {
  auto knopf = [this](const char* name, bool an) { gruppen_->setzen(name, an); };
  auto kontoFelder = [this](bool an) {
    hauptleiste_->benutzer()->setEnabled(an);
    hauptleiste_->passwort()->setEnabled(an);
    hauptleiste_->host()->setEnabled(an);
  };
  switch (phase) {
    case core::LaufPhase::Gestartet: knopf("cmdXMLAbort", true); break;
    case core::LaufPhase::Arbeitet:
      gruppen_->TransferSteuerelementeSperren();
      kontoFelder(false);
      break;
    case core::LaufPhase::ParRarFolgt: knopf("cmdRarandRar", true); break;
    case core::LaufPhase::Stoppt: knopf("cmdXMLAbort", false); break;
    case core::LaufPhase::KontoFrei: kontoFelder(true); break;
    case core::LaufPhase::Frei: gruppen_->TransferSteuerelementeFreigeben(); break;
  }
}

void TfrmMain::SeiteZeigen(QWidget* seite) {
  // Community has no close button, so selecting it is enough. The other pages can be closed, and a
  // tab widget cannot select a page it does not hold, so they go through the free function. The
  // `app::` is needed: without it the name would mean this method.
  if (seite == hauptseiten_[0]) PageControl1_->setCurrentWidget(seite);
  else app::SeiteZeigen(*PageControl1_, seite);
  SeitenAnzeigeSpeichern();
}

// Compares the button's name with fixed strings, so renaming a button needs the same change here;
// an unknown name does nothing.
void TfrmMain::hauptleisteGewaehlt(const QString& knopf) {
  if (knopf == "cmdHauptLeisteSuche") SeiteZeigen(hauptseiten_[4]);
  else if (knopf == "cmdHauptLeisteDownload") SeiteZeigen(hauptseiten_[3]);
  else if (knopf == "cmdHauptLeisteNewsreader") SeiteZeigen(hauptseiten_[6]);
  else if (knopf == "cmdHauptLeisteCommunity") SeiteZeigen(hauptseiten_[0]);
  else if (knopf == "cmdHauptLeisteLinkListe") SeiteZeigen(hauptseiten_[5]);
  else if (knopf == "cmdHauptLeisteSupport") {
    // The page is brought forward before the wait form is asked for.
    SeiteZeigen(hauptseiten_[1]);
    SupportMitWarteForm();
  }
  else if (knopf == "cmdHauptLeisteExplorer")
    QDesktopServices::openUrl(QUrl::fromLocalFile(qs(core::einstellungen()->DownloadVerzeichnis)));
  else if (knopf == "cmdHauptLeisteEinstellungen") {
    // Opened from the newsreader, the settings start on page 2, from any other page on 0.
    zustand_.EinstellungenSeite = PageControl1_->currentWidget() == hauptseiten_[6] ? 2 : 0;
    // The dialog is created at the first opening and kept, so its connections are made once.
    if (!einstellungen_) einstellungenErstellen();
    einstellungen_->Zeigen(zustand_.EinstellungenSeite);
  } else if (knopf == "cmdHauptLeisteHilfe")
    hilfeAktiverSeite();
}

void TfrmMain::menueGewaehlt(const QString& name) {
  // `close()` goes through `closeEvent`, so leaving by the menu takes the same path as the
  // window's close button.
  if (name == "Exit1" || name == "Exit2") close();
  else if (name == "Protokolleinblenden1") SeiteZeigen(hauptseiten_[2]);
  else if (name == "ber1") SeiteZeigen(hauptseiten_[7]);
  else if (name == "Copyrightverletzungenanzeigen1") SeiteZeigen(hauptseiten_[1]);
  else if (name == "Updateprfung1") {
    // Three outcomes: true ends the program, false with a text shows that text, and false with an
    // empty text stays silent.
    std::string text;
    if (OnlineUpdate({}, &text)) QCoreApplication::exit(0);  // the updater replaces the program's files now
    else if (!text.empty()) rueckfragen.information(qs(text));
  }
  else if (name == "Updateprogrammstarten1")
    QProcess::startDetached(qs(zustand_.UpdaterPfad.string()), {});  // errors ignored
  else if (name == "ShowWindow1") {
    // Set before `showNormal`, because showing the window runs its event handlers before that call
    // returns.
    zustand_.FensterAusTray = 1;
    showNormal();
    if (TrayIcon1_) TrayIcon1_->hide();
    raise();
    activateWindow();
  } else if (name == "Hilfe1") hilfeOeffnen(qs(zustand_.HilfeDatei.string()));
  else if (name == "HilfeBrovaCommunity1") hilfeOeffnen("Help/Hilfe Community.pdf");
  else if (name == "HilfeBrovoSuchmaschine1") hilfeOeffnen("Help/Hilfe Suchmaschine.pdf");
  else if (name == "HilfeBrovoNZBPoolSuchmaschine1") hilfeOeffnen("Help/Hilfe NZB-Pool.pdf");
  else if (name == "HilfeBrovoDownloadManager1") hilfeOeffnen("Help/Hilfe Downloadcenter.pdf");
  else if (name == "HilfeTicketsystem1") hilfeOeffnen("Help/Hilfe Ticketsystem.pdf");
}

// Opens a help document with the system's viewer; an empty name is ignored.
void TfrmMain::hilfeOeffnen(const QString& datei) {
  if (datei.isEmpty()) return;
  // A relative name such as "Help/Hilfe Community.pdf" is taken from the program folder, not from
  // the working directory, which may be another one. An absolute path is used unchanged.
  const QString pfad = QDir::isAbsolutePath(datei) ? datei : qs((zustand_.AppVerzeichnis / datei.toStdString()).string());
  QDesktopServices::openUrl(QUrl::fromLocalFile(pfad));  // a missing document gives no message
}

// Picks the document by the page in front. On the search page the inner tab decides between pool
// and search engine. The log, the newsreader and the version page have no entry, so nothing opens
// there.
void TfrmMain::hilfeAktiverSeite() {
  QWidget* s = PageControl1_->currentWidget();
  if (s == hauptseiten_[0]) hilfeOeffnen("Help/Hilfe Community.pdf");
  else if (s == hauptseiten_[1]) hilfeOeffnen("Help/Hilfe Ticketsystem.pdf");
  else if (s == hauptseiten_[3]) hilfeOeffnen("Help/Hilfe Downloadcenter.pdf");
  else if (s == hauptseiten_[4])
    hilfeOeffnen(sPageControl2_->currentIndex() == 1 ? "Help/Hilfe NZB-Pool.pdf" : "Help/Hilfe Suchmaschine.pdf");
  else if (s == hauptseiten_[5]) hilfeOeffnen("Help/Hilfe Suchmaschine.pdf");
}

// Returns the tip for the page in front, or an empty string when no page matches.
QString TfrmMain::kurzTip() const {
  QWidget* s = PageControl1_->currentWidget();
  if (s == hauptseiten_[0])
    return "Hier können Sie mit uns oder anderen Usern kommunizieren. Sie können alle Beiträge lesen, oder Programme "
           "downloaden, ohne sich zu registrieren. Wenn Sie jedoch selbst Beiträge verfassen möchten, ist eine "
           "kostenlose Anmeldung von Nöten. Hinweis: ...";
  if (s == hauptseiten_[1])
    return "Hier finden Sie die Accountverwaltung. Sie können hier Ihren Transferstand abfragen ( Block- und "
           "Testaccount ), oder zusätzliches Volumen buchen. Zudem können Sie uns hier über Störungen im System oder "
           "Copyrightverstöße informieren ...";
  if (s == hauptseiten_[2])
    return "Hier werden die alle Meldungen und Statis des akt. Downloads angezeigt. Im Falles eines Downloadproblems "
           "speichern Sie dieses Log bitte ab und senden es gemeinsam mit der NZB an " +
           qs(anbieter_.supportMail) + ", damit wir prüfen können wo die Ursache liegt ...";
  if (s == hauptseiten_[3])
    return "Hier starten Sie Ihre Downloads. Nachdem Sie Ihre ausgesuchten Dateien hier aufgelistet sehen, brauchen "
           "Sie eigentlich nur noch auf den grünen Startbutton klicken, um den Download zu starten. Sollte die "
           "Verbindung einmal fehlschlagen, kann dies ...";
  // Must stay before the plain test for page 4 below, which would otherwise catch the pool tab as
  // well.
  if (s == hauptseiten_[4] && sPageControl2_->currentIndex() == 1)
    return "Zum Anzeigen des Inhalts eines Pools, klicken Sie zuerst auf den NZB-Button mit der Lupe. Nach "
           "Bestätigung des Hinweises klicken Sie dann auf einen der beiden Buttons neben dem Tagesdatum. Zum "
           "übertragen in die Transferliste einfach mit Maus ...";
  if (s == hauptseiten_[4])
    return "Geben Sie Suchbegriffe nicht zu speziell ein, oder suchen Sie nur nach einem Teil des gesamten "
           "Suchbegriffs. Achtung: Einige Suchbegriffe sind ausgeschlossen (zB MP3, gif, jpg..), da diese zu "
           "allgemein sind. Zum übertragen in die Transferliste, ...";
  if (s == hauptseiten_[5])
    return "Sie können sich die Links anzeigen lassen, indem Sie auf den Herz-Button klicken. Anschließend können Sie "
           "sich die Links wie in Ihrem Webbrowser anzeigen lassen, indem Sie auf den jeweiligen Link in der "
           "Navi-Leiste klicken ...";
  if (s == hauptseiten_[6]) return "Hier befindet sich ein Online Newsreader. Sie können in aller Ruhe über Textgruppen surfen ...";
  if (s == hauptseiten_[7]) return "Hier wird die Versionsinfo angezeigt ...";
  return {};
}

// Runs on each change of the main tab and when the `Browserseiten` ask for it. It shows the page's
// tip and gives the pool's day list a first choice.
void TfrmMain::PageControl1Change() {
  // The tip needs a visible tray icon to hang on and is left out while the window itself is
  // hidden. It asks for 10 seconds.
  if (TrayIcon2_ && TrayIcon2_->isVisible() && isVisible())
    TrayIcon2_->showMessage("Kurz-Tip:", kurzTip(), QSystemTrayIcon::Information, 10000);
  if (PageControl1_->currentWidget() == hauptseiten_[4] && sPageControl2_->currentIndex() == 1) {
    // The combo box is searched for by its object name among the window's descendants; if it is
    // not found, nothing is chosen.
    auto* tage = findChild<QComboBox*>("cboTageauswahl");
    // Index 17 is the 18th entry, so a list of 17 is left alone. The test for an empty text keeps
    // a day already chosen.
    if (tage && tage->currentText().isEmpty() && tage->count() > 17) tage->setCurrentIndex(17);
  }
}

// Stopping first and starting at the end gives each picture a full interval, counted from when it
// was set.
void TfrmMain::tmrAppIconTimer() {
  tmrAppIcon_->stop();
  static const QStyle::StandardPixmap kBilder[] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowRight, QStyle::SP_ArrowDown,
                                                   QStyle::SP_ArrowLeft};
  // The 4 must match the number of pictures in `kBilder`: after step 3 the count returns to 0 and
  // the index stays within the array.
  zustand_.TrayAnimationSchritt = (zustand_.TrayAnimationSchritt + 1) % 4;
  const QIcon bild = QApplication::style()->standardIcon(kBilder[zustand_.TrayAnimationSchritt]);
  setWindowIcon(bild);
  if (TrayIcon1_) TrayIcon1_->setIcon(bild);
  tmrAppIcon_->start();
}

void TfrmMain::tmrBeginnerConnectTimer() {
  tmrBeginnerConnect_->stop();
  BrowserVerbinden();
  // The restored job and the handed files count once their import is done.
  engine_.nachImporten([this] {
    // Both are required: lines in the list and a job that waits to be started. Lines alone do not
    // start a download.
    if (engine_.liste().Count() > 0 && engine_.wartenderAuftrag()) {
      tmrBeginDownload_->start();
      core::StatusMelden("Der Download wird gestartet !");
      core::StatusMelden("");
    }
  });
}

// The timer rests until the engine has answered and is started again only in the callback, so a
// slow answer cannot let two ticks overlap. The engine must call back in either case, or the
// ticking ends.
void TfrmMain::tmrSilentDownloadTimer() {
  tmrSilentDownload_->stop();
  engine_.silentDownloadTick([this](bool starten) {
    if (starten) tmrBeginDownload_->start();
    tmrSilentDownload_->start();
  });
}

// Stores the host the user chose or typed, then rebuilds the list of hosts for it. The text is
// copied first because `clear()` would remove it from the combo box.
void TfrmMain::hostWechsel() {
  auto* combo = hauptleiste_->host();
  const std::string text = combo->currentText().toStdString();
  // Compared before the new value is stored, or the two would always be equal. Case is ignored:
  // "HOST" in place of "host" is saved as typed but does not count as a new account.
  const bool neu = !platform::gleichOhneGross(text, core::einstellungen()->HostName);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.HostName = text; });
  if (neu && tarif_) tarif_->kontoGewechselt();
  // Held until the method returns, so that clearing and refilling the combo box does not call this
  // method again.
  const QSignalBlocker sperre(combo);
  combo->clear();
  for (const auto& h : anbieter_.hostListeNachWechsel(text)) combo->addItem(qs(h));
  // A host missing from the new list gives -1, which selects nothing; `setEditText` then puts the
  // text back, so a typed host is kept.
  const int i = combo->findText(qs(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  combo->setCurrentIndex(i);
  combo->setEditText(qs(text));
  AnbieterOberflaeche();
  core::EinstellungenSpeichern();
}

// Works like `hostWechsel`: compare first, then store, and tell the tariff display only when the
// name differs by more than case. The settings are saved even when nothing changed.
void TfrmMain::benutzerVerlassen() {
  const std::string text = hauptleiste_->benutzer()->text().toStdString();
  const bool neu = !platform::gleichOhneGross(text, core::einstellungen()->Username);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Username = text; });
  if (neu && tarif_) tarif_->kontoGewechselt();
  core::EinstellungenSpeichern();
}

// A new password is only stored and saved; unlike a new user name or host it does not count as a
// change of account.
void TfrmMain::passwortVerlassen() {
  const std::string text = hauptleiste_->passwort()->text().toStdString();
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Password = text; });
  core::EinstellungenSpeichern();
}

void TfrmMain::nachVorne() {
  if (isMinimized() || !isVisible()) {
    // Must be read before `showNormal`, after which the window is visible in both cases. A
    // minimised window still counts as visible and gives 0, a hidden one gives 1. A window already
    // open skips this and keeps the value it had.
    zustand_.FensterAusTray = isVisible() ? 0 : 1;
    showNormal();
  }
  raise();
  activateWindow();
}

}  // namespace zelvarin::app
