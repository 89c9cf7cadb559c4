/*
 * Takes the main window from start to close. `FormCreate` loads the settings and fills the
 * controls in a fixed order and may refuse the start; the first showing then runs `FormShow`,
 * which imports the waiting files and loads the web pages. `ersteAnzeige_` and `schliesst_` decide
 * whether files from later starts are queued, imported or refused. `FormCloseQuery` saves, ends
 * the run and clears up, and the two standby methods stop a run and resume it through
 * `standbyUnterbrochen_`.
 */
#include "app/shell/Lebenszyklus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

#include <cctype>
#include <system_error>
#include <utility>

#include "app/browser/BrowserTab.h"
#include "app/newsreader/NewsreaderTab.h"
#include "app/protocol/ProtokollTab.h"
#include "app/settings/SpracheMenue.h"
#include "app/settings/TfrmEinstellungen.h"
#include "app/engine/EngineAdapter.h"
#include "app/shell/Hauptleiste.h"
#include "app/shell/Hauptmenue.h"
#include "app/shell/Shellhelfer.h"
#include "app/shell/Skin.h"
#include "app/shell/Browserseiten.h"
#include "app/shell/Statusleiste.h"
#include "app/shell/Steuergruppen.h"
#include "app/shell/TarifAnzeige.h"
#include "app/shell/TfrmMain.h"
#include "services/NzbPool.h"
#include "app/transfer/TransferSeite.h"
#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/base/Struckturdaten.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
// Empty, non-numeric or overflowing text gives 0. Digits followed by other text still count, so
// "300x" gives 300.
int zahl(const std::string& s) {
  try {
    return std::stoi(s);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

// The tariff or remaining volume in panel 0, queried on the display's worker
// now and after each new account; every run start asks again on its thread.
void Lebenszyklus::tarifEinrichten() {
  // The display and its connections are made once; later calls only start a new query.
  if (!w_.tarif_) {
    w_.tarif_ = std::make_unique<TarifAnzeige>(w_.tarifZeitlimits);
    QObject::connect(w_.tarif_.get(), &TarifAnzeige::panelGesetzt, w_.stbStatus_,
            [w = &w_](const QString& t) { w->stbStatus_->panel(0, t); });
    // The callback holds its own copy of the query handle, so a run's thread need not go through
    // the window to reach it.
    w_.engine_.setzeTarifAktualisieren(
        [abfragen = w_.tarif_->abfragen()](const core::Einstellungen& konto) { TarifAnzeige::laufBeginn(*abfragen, konto); });
  }
  w_.tarif_->anzeigen();
}

// False means the program must not start. The settings come first because nearly all later steps
// read them, and the licence question comes before timers, tray icons and job loading are set up.
bool Lebenszyklus::FormCreate() {
  QApplication::setApplicationName("Zelvarin");
  core::EinstellungenLaden();
  w_.zustand_ = Programmzustand{};
  w_.zustand_.AppVerzeichnis = platform::programmOrdner();
  w_.engine_.herunterfahrenSetzen(false);
  w_.engine_.laufzustand().FestplatteVoll = false;
  w_.stbStatus_->panel(3, "(0 L) 0.00 KB/s");
  w_.stbStatus_->panel(5, "0 Std. 0 min.");

  const fs::path daten = platform::datenOrdner() / "Zelvarin";
  w_.zustand_.HilfeDatei = w_.zustand_.AppVerzeichnis / "Help" / "ZelvarinHilfe.pdf";
  w_.zustand_.UpdaterPfad = w_.zustand_.AppVerzeichnis / "Updater";
  w_.zustand_.NewsreaderVerzeichnis = daten / "CacheReader";
  w_.zustand_.LogVerzeichnis = daten / "LogDaten";
  // Set before `LogsLoeschen` below, so logging and clearing use the same folder.
  core::setzeLogVerzeichnis(w_.zustand_.LogVerzeichnis);

  const fs::path programm = QCoreApplication::applicationFilePath().toStdString();
  DateitypRegistrieren(".nzb", "NZB-Datei", "Zelvarin NZB", programm);  // failures ignored
  DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", programm);

  // The stored host passes through `migriert` before anything shows it. The result goes to the
  // settings in memory and to the stored ones, so both agree.
  const std::string host = w_.anbieter_.migriert(core::einstellungen()->HostName);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.HostName = host; });
  platform::RegSchreiben(platform::kSchluesselSettings, "HostName", host);
  LogsLoeschen(w_.zustand_.LogVerzeichnis);
  SkinAnwenden(w_.zustand_.AppVerzeichnis);

  // Preset to "no" because the licence question gets the state and can turn it to "yes"; the start
  // then ends here.
  w_.zustand_.ProgrammBeenden = "no";
  if (core::einstellungen()->Disclaimer == core::Zustimmung::Nein) w_.rueckfragen.lizenz(w_.zustand_);
  if (w_.zustand_.ProgrammBeenden == "yes") return false;

  // Counting from 1 leaves the first page visible, and it becomes the current one.
  for (std::size_t i = 1; i < w_.hauptseiten_.size(); ++i)
    w_.PageControl1_->setTabVisible(w_.PageControl1_->indexOf(w_.hauptseiten_[i]), false);
  w_.PageControl1_->setCurrentWidget(w_.hauptseiten_[0]);

  const auto e = core::einstellungen();
  auto* hostFeld = w_.hauptleiste_->host();
  hostFeld->clear();
  for (const auto& h : w_.anbieter_.hostListe(e->HostName)) hostFeld->addItem(qs(h));
  w_.hauptleiste_->benutzer()->setText(qs(e->Username));
  w_.hauptleiste_->passwort()->setText(qs(e->Password));
  // Set after the list is filled, because adding the first entry to an empty box selects it and
  // puts its text into the field.
  hostFeld->setEditText(qs(e->HostName));
  w_.AnbieterOberflaeche();
  tarifEinrichten();
  core::StatusMelden(std::string("Version : ") + kFensterTitel);
  core::StatusMelden("");

  core::TStruckturdaten server;
  server.LadeDatei(w_.zustand_.NewsreaderVerzeichnis / "NewsServer.lst");
  w_.newsreader_->serverAuswahl()->clear();
  // An empty row still gets an entry. The position in the box must match the row number, since
  // `serverLesen` picks the server by index.
  for (const auto& zeile : server.Daten)
    w_.newsreader_->serverAuswahl()->addItem(zeile.empty() ? QString() : qs(zeile.front()));
  {
    NewsreaderUmgebung u;
    u.ordner = w_.zustand_.NewsreaderVerzeichnis;
    // The worker reads the row anew, with its password from the keyring.
    u.serverLesen = [datei = w_.zustand_.NewsreaderVerzeichnis / "NewsServer.lst"](int index) {
      services::NewsServerListe liste(datei);
      liste.Laden();
      return liste.Auswaehlen(index);
    };
    // Reads the field at the time of the call, so a host typed later is used too.
    u.nachrichtenHost = [w = &w_] { return w->hauptleiste_->host()->currentText(); };
    w_.newsreader_->setUmgebung(std::move(u));
  }

  ordnerAnlegen();
  QFile historie(qs((w_.zustand_.AppVerzeichnis / "Daten" / "Histrorie.txt").string()));
  // If the file cannot be opened, the text field stays as it is.
  if (historie.open(QIODevice::ReadOnly))
    w_.findChild<QPlainTextEdit*>("txtVersionsinfo")->setPlainText(QString::fromUtf8(historie.readAll()));
  settings::SpracheMenueSetzen(w_);
  trayEinrichten();
  w_.engine_.festplattePruefen();
  autosaveEinrichten();
  w_.tmrFestplatte_->start();

  if (e->ParNRar) {
    // The button shows the stored state, and the engine is started only if the work was running
    // rather than paused.
    parRarKnopfDruecken(e->ParNRarPause == core::ParRarPause::Laeuft);
    if (e->ParNRarPause == core::ParRarPause::Laeuft) w_.engine_.parRarBeimStart();
  }
  w_.newsreader_->artikelBaum()->setColumnHidden(4, true);  // "Message ID"

  // The saved bounds are applied only to a window that was not maximized.
  if (!e->Maximiert) w_.setGeometry(e->FormLeft, e->FormTop, e->FormWidth, e->FormHeight);
  else w_.setWindowState(Qt::WindowMaximized);

  if (!e->Logs)
    for (int n = 1; n <= 20; ++n)
      w_.protokoll_->memoZeilenAnhaengen(n, "Das Protokoll für Leitung " + QString::number(n) +
                                             " ist über die Einstellungen deaktiviert !");
  if (e->Modus == core::Benutzermodus::Beginner) w_.BenutzermodusAnwenden("0");
  // Stopped first, so the timer runs on only if the setting asks for it.
  w_.tmrSilentDownload_->stop();
  if (core::einstellungen()->SilentDownloadAktiviert) {
    w_.tmrSilentDownload_->setInterval(std::max(1, zahl(core::einstellungen()->AutomaticZeit)));
    w_.tmrSilentDownload_->start();
  }
  // Everything is locked first and then released group by group, so a control that no group
  // releases stays locked.
  w_.gruppen_->AlleSteuerelementeSperren();
  w_.gruppen_->CommunitySteuerelementeFreigeben();
  w_.gruppen_->SucheSteuerelementeFreigeben();
  w_.gruppen_->SupportSteuerelementeFreigeben();
  w_.gruppen_->PoolSucheFreigeben();
  w_.gruppen_->TransferSteuerelementeFreigeben();
  w_.gruppen_->LinkListeSteuerelementeFreigeben();
  w_.gruppen_->ProtokollSteuerelementeFreigeben();
  w_.gruppen_->NewsreaderSteuerelementeFreigeben();
  // The settings window follows the main window, filled from the settings
  // as they stand now.
  w_.einstellungenErstellen();
  return true;
}

// A folder that cannot be made is only reported; the remaining ones are still tried and the start
// goes on.
void Lebenszyklus::ordnerAnlegen() {
  const auto e = core::einstellungen();
  const std::pair<fs::path, const char*> ordner[] = {
      {e->CacheVerzeichnis, "Das Cache Verzeichnis konnte nicht angelegt werden !"},
      {e->DownloadVerzeichnis, "Das Download Verzeichnis konnte nicht angelegt werden !"},
      {w_.zustand_.NewsreaderVerzeichnis, "Das Cache Verzeichnis für den Newsreader konnte nicht angelegt werden !"},
      {w_.zustand_.AppVerzeichnis / "Help", "Das Help Verzeichnis konnte nicht angelegt werden !"},
      {w_.zustand_.AppVerzeichnis / "Daten", "Das Daten Verzeichnis konnte nicht angelegt werden !"},
      {w_.zustand_.LogVerzeichnis, "Das LogDaten Verzeichnis konnte nicht angelegt werden !"}};
  for (const auto& [pfad, meldung] : ordner) {
    // Existing folders are skipped because `create_directories` returns false for them too, which
    // would be reported as a failure below.
    if (core::VerzeichnisVorhanden(pfad)) continue;
    std::error_code ec;
    if (pfad.empty() || !fs::create_directories(pfad, ec) || ec) {
      core::StatusMelden(meldung);
      core::StatusMelden("");
    }
  }
}

// `Automatic` is in milliseconds. A value from 1 to 19999 is raised to 20000 and saved, so "5000"
// becomes "20000" while "30000" stays. Zero, negative or unreadable values switch the autosave
// off.
void Lebenszyklus::autosaveEinrichten() {
  int automatic = zahl(core::einstellungen()->Automatic);
  if (automatic > 0 && automatic < 20000) {
    automatic = 20000;
    core::aendereEinstellungen([](core::Einstellungen& e) { e.Automatic = "20000"; });
    core::EinstellungenSpeichern();
  }
  const fs::path ordner = core::einstellungen()->ZVRPfad;
  std::error_code ec;
  // What an autosave cut off by a kill left behind.
  if (!ordner.empty()) platform::SchreibresteLoeschen(ordner / "automatic.zvr");
  if (automatic <= 0) {
    w_.timAutomaticSpeichern_->stop();
    // With autosave off both files go, so a stale job is not loaded if it is switched on again
    // later.
    if (!ordner.empty()) {
      fs::remove(ordner / "automatic.zvr", ec);
      fs::remove(ordner / "automatic.zvx", ec);
    }
    return;
  }
  w_.timAutomaticSpeichern_->setInterval(automatic);
  w_.timAutomaticSpeichern_->start();
  // An autosaved job is loaded only into an empty list, so it is not mixed with rows already
  // there.
  if (ordner.empty() || !fs::exists(ordner / "automatic.zvr", ec) || w_.engine_.liste().Count() != 0) return;
  // Without the second file the job is loaded. With it, its size divided by 128 must reach 30, so
  // 3840 bytes suffice, while 3839 give 29 and both files are deleted. They are also deleted when
  // the size cannot be read.
  const fs::path zvx = ordner / "automatic.zvx";
  if (!fs::exists(zvx, ec)) {
    w_.engine_.auftragLaden(ordner / "automatic.zvr");
  } else if (const auto groesse = core::DateiGroesse(zvx); groesse && *groesse / 128 >= 30) {
    w_.engine_.auftragLaden(ordner / "automatic.zvr");
  } else {
    fs::remove(ordner / "automatic.zvr", ec);
    fs::remove(zvx, ec);
  }
}

void Lebenszyklus::trayEinrichten() {
  const QIcon bild = QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
  w_.setWindowIcon(bild);
  // Created without being shown; `zustandGeaendert` shows it once the window is minimized to the
  // tray.
  w_.TrayIcon1_ = new QSystemTrayIcon(bild, &w_);
  w_.TrayIcon1_->setObjectName("TrayIcon1");
  w_.TrayIcon1_->setToolTip("Zelvarin");
  w_.TrayIcon1_->setContextMenu(w_.menue_->trayMenue());
  QObject::connect(w_.TrayIcon1_, &QSystemTrayIcon::activated, &w_,
                   [w = &w_](QSystemTrayIcon::ActivationReason grund) {
    // Single and double clicks trigger the menu entry, so the icon and the menu share one way of
    // bringing the window back.
    if (grund == QSystemTrayIcon::DoubleClick || grund == QSystemTrayIcon::Trigger)
      w->menue_->eintrag("ShowWindow1")->trigger();
  });
  w_.TrayIcon2_ = new QSystemTrayIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation), &w_);
  w_.TrayIcon2_->setObjectName("TrayIcon2");
  w_.TrayIcon2_->setToolTip("Zelvarin Kurzhilfe");
  QObject::connect(w_.TrayIcon2_, &QSystemTrayIcon::messageClicked, &w_, &TfrmMain::hilfeAktiverSeite);
  // The second icon carries the short help messages and stays hidden while that setting is off.
  if (core::einstellungen()->Kurzhilfe) w_.TrayIcon2_->show();
}

void Lebenszyklus::parRarKnopfDruecken(bool gedrueckt) {
  // This sets the check mark without simulating a click, so the caller must start the engine's
  // work itself. A missing control is ignored.
  if (auto* k = w_.transfer_->aktion("cmdRarandRar")) k->setChecked(gedrueckt);
}

void Lebenszyklus::angezeigt() {
  // Later showings are ignored unless `FensterAusTray` is set. The value 1 marks a return from the
  // tray: it is used up and `FormShow` is skipped, even at a first showing.
  if (!ersteAnzeige_ && w_.zustand_.FensterAusTray == 0) return;
  if (w_.zustand_.FensterAusTray == 1) {
    w_.zustand_.FensterAusTray = 0;
    return;
  }
  FormShow();
}

void Lebenszyklus::FormShow() {
  // The files of this start go in before those that later starts handed over meanwhile. `exchange`
  // leaves both lists empty, so a second `FormShow` does not import them again.
  DateienUebernehmen(std::exchange(kommandozeile_, {}));
  // Cleared before the waiting files are taken, so from here on `UebergabeEmpfangen` imports
  // directly instead of adding to a list nobody would empty.
  ersteAnzeige_ = false;
  DateienUebernehmen(std::exchange(uebergabeWartend_, {}));
  // Beginner mode leaves the connecting to a timer, full mode loads the community page at once,
  // and other modes do neither.
  if (core::einstellungen()->Modus == core::Benutzermodus::Beginner) w_.tmrBeginnerConnect_->start();
  else if (core::einstellungen()->Modus == core::Benutzermodus::Voll) {
    w_.BenutzermodusAnwenden("1");
    w_.browser_->seiteMelden("Versuche die Verbindung zu der Community herzustellen...", "Verbunden zur Community...",
                "Verbindung zur Community fehlgeschlagen !", [w = &w_] { return w->browser_->communityLaden(); });
  }
  w_.browser_->seiteMelden("Versuche die Verbindung zu der Suchmaschine herzustellen...", "Verbunden zur Suchmaschine...",
              "Verbindung zur Suchmaschine fehlgeschlagen !", [w = &w_] { return w->browser_->sucheLaden(); });
  // The ticket page at the first showing, whatever the family.
  w_.browser_->seiteMelden("Versuche die Verbindung zum Support herzustellen...", "Verbunden zum Support...",
              "Verbindung zum Support fehlgeschlagen !",
              [w = &w_] { return w->ChromeSupport_->laden(QString::fromStdString(w->anbieter_.ticket)); });
}

void Lebenszyklus::DateienUebernehmen(const std::vector<fs::path>& dateien) {
  std::vector<fs::path> pfade;
  for (const fs::path& datei : dateien)
    if (!datei.empty()) pfade.push_back(datei);
  // With nothing but empty paths the engine is not called, so no report arrives either.
  if (pfade.empty()) return;
  // Parsed on the engine's import thread (NZB and job files by their last
  // three characters); the files it could not take are named in one box for
  // the whole batch.
  w_.engine_.dateienLaden(pfade, [w = &w_](const core::ImportBericht& bericht) {
    // Runs even if some files failed, because the others of the batch may have been added.
    w->LadenAbschliessen();
    const auto fehler = bericht.fehlgeschlagen();
    if (fehler.empty()) return;
    QString text = fehler.size() == 1 ? "Die folgende Datei konnte nicht übernommen werden:\n"
                                      : "Die folgenden Dateien konnten nicht übernommen werden:\n";
    for (const auto& f : fehler)
      text += "\n" + QString::fromStdString(f.datei.filename().string()) + ": " + QString::fromStdString(f.grund);
    w->rueckfragen.information(text);
  });
}

void Lebenszyklus::DateienUebernehmen(const QStringList& dateien) {
  std::vector<fs::path> pfade;
  for (const QString& d : dateien) pfade.emplace_back(d.toStdString());
  DateienUebernehmen(pfade);
}

// Only stores the files, replacing earlier ones; `FormShow` imports them.
void Lebenszyklus::setzeKommandozeile(const QStringList& dateien) {
  kommandozeile_.clear();
  for (const QString& d : dateien) kommandozeile_.emplace_back(d.toStdString());
}

// The result counts files accepted, not files read successfully; the import reports its own
// failures later. During closing it is 0, so the caller learns that none were taken.
std::size_t Lebenszyklus::UebergabeEmpfangen(const std::vector<fs::path>& dateien) {
  if (schliesst_) return 0;
  if (ersteAnzeige_) {
    uebergabeWartend_.insert(uebergabeWartend_.end(), dateien.begin(), dateien.end());
    return dateien.size();
  }
  w_.nachVorne();
  DateienUebernehmen(dateien);
  return dateien.size();
}

void Lebenszyklus::fensterBoundsMerken() {
  // A maximized, minimized or hidden window keeps the bounds stored before, so the next start gets
  // a normal size back.
  if (w_.isMaximized() || w_.isMinimized() || !w_.isVisible()) return;
  const QRect r = w_.geometry();
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.FormLeft = r.left();
    e.FormTop = r.top();
    // Small sizes are raised before storing: 800 by 500 is kept as 850 by 550. The position is
    // stored unchanged.
    e.FormWidth = std::max(850, r.width());
    e.FormHeight = std::max(550, r.height());
  });
}

void Lebenszyklus::zustandGeaendert(QEvent* e) {
  if (e->type() != QEvent::WindowStateChange || !w_.isMinimized()) return;
  // Without a system tray the window stays in the task bar, since hiding it would leave no icon to
  // bring it back.
  if (core::einstellungen()->Tray && w_.TrayIcon1_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    w_.TrayIcon1_->show();
    // The hiding waits for the next pass of the event loop, when the state change has been dealt
    // with.
    QTimer::singleShot(0, &w_, &QWidget::hide);
  }
}

void Lebenszyklus::schliessen(QCloseEvent* e) {
  if (FormCloseQuery()) e->accept();
  else e->ignore();
}

// True lets the window close. Bounds, page display and settings are saved before the question, so
// they are kept even if the user then stays.
bool Lebenszyklus::FormCloseQuery() {
  fensterBoundsMerken();
  w_.SeitenAnzeigeSpeichern();
  // Files still being imported belong to the job the close saves.
  w_.engine_.importAbwarten();
  // Remembers whether the job is already on disk; this later decides what happens to the cached
  // parts.
  bool auftragGespeichert = w_.engine_.automatischSpeichernBeenden();
  core::EinstellungenSpeichern();
  // A requested shutdown or a licence not accepted closes without a question and skips the
  // stopping and clearing below.
  if (w_.engine_.herunterfahrenAngefordert() || core::einstellungen()->Disclaimer != core::Zustimmung::Ja) {
    schliesst_ = true;
    return true;
  }
  if (!w_.rueckfragen.jaNein("Möchten Sie den Zelvarin wirklich verlassen ?")) return false;
  schliesst_ = true;  // files of later starts are no longer taken
  core::StatusMelden("Beende alle laufende Downloads. Bitte haben Sie Geduld !");
  if (w_.engine_.laeuft()) w_.engine_.abbrechen();
  // The run ends once its lines have finished their articles; the window keeps
  // working meanwhile (a question of the ending is answered here too).
  while (w_.engine_.laeuft()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Waits for the run itself to finish; the events it left behind are then delivered before the
  // list is counted.
  w_.engine_.laufAbwarten();
  QApplication::processEvents();
  // The save dialog stands left of `||`, so it opens even if the automatic save succeeded, and a
  // false result from it does not undo that success.
  if (w_.engine_.liste().Count() > 0 && w_.rueckfragen.jaNein("Wollen Sie Ihren Downloadauftrag speichern ?"))
    auftragGespeichert = w_.DownloadauftragSpeichernDialog() || auftragGespeichert;
  w_.tmrFestplatte_->stop();
  // The helper threads are stopped before the cache and the temporary files are cleared.
  w_.engine_.hilfsthreadsStoppen();
  // What the saved job's unfinished rows have fetched stays for its next run.
  w_.engine_.cacheLeeren(auftragGespeichert);
  services::NZBPoolTempLoeschen();
  core::StatusMelden("");
  return true;
}

void Lebenszyklus::StandbyBeginnt() {
  // Set only when a run is active and not reset otherwise, so a second call before waking does not
  // lose the mark.
  if (w_.engine_.laeuft()) standbyUnterbrochen_ = true;
  // This only asks for the stop. The loop below keeps the window alive until the run has ended, so
  // on return nothing is downloading and the caller can let sleep begin.
  w_.engine_.standbyAnfordern();
  while (w_.engine_.laeuft()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  w_.engine_.laufzustand().DownloadPruefStop = true;
  w_.engine_.laufzustand().ZeitRechnungStop = true;
}

void Lebenszyklus::StandbyEndet() {
  // A run that was not stopped by standby is not started on waking. The mark is cleared first, so
  // one interruption leads to at most one restart.
  if (!standbyUnterbrochen_) return;
  standbyUnterbrochen_ = false;
  // The job may have gone in the meantime; then there is nothing to continue.
  if (!w_.engine_.wartenderAuftrag()) return;
  w_.tmrBeginDownload_->start();
  core::StatusMelden("Der PC wird aus dem Standby Betrieb gebootet. Der Download wird fortgesetzt !");
  core::StatusMelden("");
}

}  // namespace zelvarin::app
