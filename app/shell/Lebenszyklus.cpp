// The main window's life: creation, first showing, the files of a command
// line or a second start, closing, standby and resume.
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
void TfrmMain::tarifEinrichten() {
  if (!tarif_) {
    tarif_ = std::make_unique<TarifAnzeige>(tarifZeitlimits);
    connect(tarif_.get(), &TarifAnzeige::panelGesetzt, stbStatus_,
            [this](const QString& t) { stbStatus_->panel(0, t); });
    engine_.setzeTarifAktualisieren(
        [abfragen = tarif_->abfragen()](const core::Einstellungen& konto) { TarifAnzeige::laufBeginn(*abfragen, konto); });
  }
  tarif_->anzeigen();
}

bool TfrmMain::FormCreate() {
  QApplication::setApplicationName("Zelvarin");
  core::EinstellungenLaden();
  zustand_ = Programmzustand{};
  zustand_.AppVerzeichnis = platform::programmOrdner();
  engine_.herunterfahrenSetzen(false);
  engine_.laufzustand().FestplatteVoll = false;
  stbStatus_->panel(3, "(0 L) 0.00 KB/s");
  stbStatus_->panel(5, "0 Std. 0 min.");

  const fs::path daten = platform::datenOrdner() / "Zelvarin";
  zustand_.HilfeDatei = zustand_.AppVerzeichnis / "Help" / "ZelvarinHilfe.pdf";
  zustand_.UpdaterPfad = zustand_.AppVerzeichnis / "Updater";
  zustand_.NewsreaderVerzeichnis = daten / "CacheReader";
  zustand_.LogVerzeichnis = daten / "LogDaten";
  core::setzeLogVerzeichnis(zustand_.LogVerzeichnis);

  const fs::path programm = QCoreApplication::applicationFilePath().toStdString();
  DateitypRegistrieren(".nzb", "NZB-Datei", "Zelvarin NZB", programm);  // failures ignored
  DateitypRegistrieren(".zvr", "ZVR-Datei", "Zelvarin ZVR", programm);

  const std::string host = anbieter_.migriert(core::einstellungen()->HostName);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.HostName = host; });
  platform::RegSchreiben(platform::kSchluesselSettings, "HostName", host);
  LogsLoeschen(zustand_.LogVerzeichnis);
  SkinAnwenden(zustand_.AppVerzeichnis);

  zustand_.ProgrammBeenden = "no";
  if (core::einstellungen()->Disclaimer == core::Zustimmung::Nein) rueckfragen.lizenz(zustand_);
  if (zustand_.ProgrammBeenden == "yes") return false;

  for (std::size_t i = 1; i < hauptseiten_.size(); ++i)
    PageControl1_->setTabVisible(PageControl1_->indexOf(hauptseiten_[i]), false);
  PageControl1_->setCurrentWidget(hauptseiten_[0]);

  const auto e = core::einstellungen();
  auto* hostFeld = hauptleiste_->host();
  hostFeld->clear();
  for (const auto& h : anbieter_.hostListe(e->HostName)) hostFeld->addItem(qs(h));
  hauptleiste_->benutzer()->setText(qs(e->Username));
  hauptleiste_->passwort()->setText(qs(e->Password));
  hostFeld->setEditText(qs(e->HostName));
  AnbieterOberflaeche();
  tarifEinrichten();
  core::StatusMelden(std::string("Version : ") + kFensterTitel);
  core::StatusMelden("");

  core::TStruckturdaten server;
  server.LadeDatei(zustand_.NewsreaderVerzeichnis / "NewsServer.lst");
  newsreader_->serverAuswahl()->clear();
  for (const auto& zeile : server.Daten)
    newsreader_->serverAuswahl()->addItem(zeile.empty() ? QString() : qs(zeile.front()));
  {
    NewsreaderUmgebung u;
    u.ordner = zustand_.NewsreaderVerzeichnis;
    // The worker reads the row anew, with its password from the keyring.
    u.serverLesen = [datei = zustand_.NewsreaderVerzeichnis / "NewsServer.lst"](int index) {
      services::NewsServerListe liste(datei);
      liste.Laden();
      return liste.Auswaehlen(index);
    };
    u.nachrichtenHost = [this] { return hauptleiste_->host()->currentText(); };
    newsreader_->setUmgebung(std::move(u));
  }

  ordnerAnlegen();
  QFile historie(qs((zustand_.AppVerzeichnis / "Daten" / "Histrorie.txt").string()));
  if (historie.open(QIODevice::ReadOnly))
    findChild<QPlainTextEdit*>("txtVersionsinfo")->setPlainText(QString::fromUtf8(historie.readAll()));
  settings::SpracheMenueSetzen(*this);
  trayEinrichten();
  engine_.festplattePruefen();
  autosaveEinrichten();
  tmrFestplatte_->start();

  if (e->ParNRar) {
    parRarKnopfDruecken(e->ParNRarPause == core::ParRarPause::Laeuft);
    if (e->ParNRarPause == core::ParRarPause::Laeuft) engine_.parRarBeimStart();
  }
  newsreader_->artikelBaum()->setColumnHidden(4, true);  // "Message ID"

  if (!e->Maximiert) setGeometry(e->FormLeft, e->FormTop, e->FormWidth, e->FormHeight);
  else setWindowState(Qt::WindowMaximized);

  if (!e->Logs)
    for (int n = 1; n <= 20; ++n)
      protokoll_->memoZeilenAnhaengen(n, "Das Protokoll für Leitung " + QString::number(n) +
                                             " ist über die Einstellungen deaktiviert !");
  if (e->Modus == core::Benutzermodus::Beginner) BenutzermodusAnwenden("0");
  tmrSilentDownload_->stop();
  if (core::einstellungen()->SilentDownloadAktiviert) {
    tmrSilentDownload_->setInterval(std::max(1, zahl(core::einstellungen()->AutomaticZeit)));
    tmrSilentDownload_->start();
  }
  gruppen_->AlleSteuerelementeSperren();
  gruppen_->CommunitySteuerelementeFreigeben();
  gruppen_->SucheSteuerelementeFreigeben();
  gruppen_->SupportSteuerelementeFreigeben();
  gruppen_->PoolSucheFreigeben();
  gruppen_->TransferSteuerelementeFreigeben();
  gruppen_->LinkListeSteuerelementeFreigeben();
  gruppen_->ProtokollSteuerelementeFreigeben();
  gruppen_->NewsreaderSteuerelementeFreigeben();
  // The settings window follows the main window, filled from the settings
  // as they stand now.
  einstellungenErstellen();
  return true;
}

void TfrmMain::ordnerAnlegen() {
  const auto e = core::einstellungen();
  const std::pair<fs::path, const char*> ordner[] = {
      {e->CacheVerzeichnis, "Das Cache Verzeichnis konnte nicht angelegt werden !"},
      {e->DownloadVerzeichnis, "Das Download Verzeichnis konnte nicht angelegt werden !"},
      {zustand_.NewsreaderVerzeichnis, "Das Cache Verzeichnis für den Newsreader konnte nicht angelegt werden !"},
      {zustand_.AppVerzeichnis / "Help", "Das Help Verzeichnis konnte nicht angelegt werden !"},
      {zustand_.AppVerzeichnis / "Daten", "Das Daten Verzeichnis konnte nicht angelegt werden !"},
      {zustand_.LogVerzeichnis, "Das LogDaten Verzeichnis konnte nicht angelegt werden !"}};
  for (const auto& [pfad, meldung] : ordner) {
    if (core::VerzeichnisVorhanden(pfad)) continue;
    std::error_code ec;
    if (pfad.empty() || !fs::create_directories(pfad, ec) || ec) {
      core::StatusMelden(meldung);
      core::StatusMelden("");
    }
  }
}

void TfrmMain::autosaveEinrichten() {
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
    timAutomaticSpeichern_->stop();
    if (!ordner.empty()) {
      fs::remove(ordner / "automatic.zvr", ec);
      fs::remove(ordner / "automatic.zvx", ec);
    }
    return;
  }
  timAutomaticSpeichern_->setInterval(automatic);
  timAutomaticSpeichern_->start();
  if (ordner.empty() || !fs::exists(ordner / "automatic.zvr", ec) || engine_.liste().Count() != 0) return;
  const fs::path zvx = ordner / "automatic.zvx";
  if (!fs::exists(zvx, ec)) {
    engine_.auftragLaden(ordner / "automatic.zvr");
  } else if (const auto groesse = core::DateiGroesse(zvx); groesse && *groesse / 128 >= 30) {
    engine_.auftragLaden(ordner / "automatic.zvr");
  } else {
    fs::remove(ordner / "automatic.zvr", ec);
    fs::remove(zvx, ec);
  }
}

void TfrmMain::trayEinrichten() {
  const QIcon bild = QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
  setWindowIcon(bild);
  TrayIcon1_ = new QSystemTrayIcon(bild, this);
  TrayIcon1_->setObjectName("TrayIcon1");
  TrayIcon1_->setToolTip("Zelvarin");
  TrayIcon1_->setContextMenu(menue_->trayMenue());
  connect(TrayIcon1_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason grund) {
    if (grund == QSystemTrayIcon::DoubleClick || grund == QSystemTrayIcon::Trigger)
      menue_->eintrag("ShowWindow1")->trigger();
  });
  TrayIcon2_ = new QSystemTrayIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation), this);
  TrayIcon2_->setObjectName("TrayIcon2");
  TrayIcon2_->setToolTip("Zelvarin Kurzhilfe");
  connect(TrayIcon2_, &QSystemTrayIcon::messageClicked, this, &TfrmMain::hilfeAktiverSeite);
  if (core::einstellungen()->Kurzhilfe) TrayIcon2_->show();
}

void TfrmMain::parRarKnopfDruecken(bool gedrueckt) {
  if (auto* k = transfer_->aktion("cmdRarandRar")) k->setChecked(gedrueckt);
}

void TfrmMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!ersteAnzeige_ && zustand_.FensterAusTray == 0) return;
  if (zustand_.FensterAusTray == 1) {
    zustand_.FensterAusTray = 0;
    return;
  }
  FormShow();
}

void TfrmMain::FormShow() {
  DateienUebernehmen(std::exchange(kommandozeile_, {}));
  ersteAnzeige_ = false;
  DateienUebernehmen(std::exchange(uebergabeWartend_, {}));
  if (core::einstellungen()->Modus == core::Benutzermodus::Beginner) tmrBeginnerConnect_->start();
  else if (core::einstellungen()->Modus == core::Benutzermodus::Voll) {
    BenutzermodusAnwenden("1");
    browser_->seiteMelden("Versuche die Verbindung zu der Community herzustellen...", "Verbunden zur Community...",
                "Verbindung zur Community fehlgeschlagen !", [this] { return browser_->communityLaden(); });
  }
  browser_->seiteMelden("Versuche die Verbindung zu der Suchmaschine herzustellen...", "Verbunden zur Suchmaschine...",
              "Verbindung zur Suchmaschine fehlgeschlagen !", [this] { return browser_->sucheLaden(); });
  // The ticket page at the first showing, whatever the family.
  browser_->seiteMelden("Versuche die Verbindung zum Support herzustellen...", "Verbunden zum Support...",
              "Verbindung zum Support fehlgeschlagen !",
              [this] { return ChromeSupport_->laden(QString::fromStdString(anbieter_.ticket)); });
}

void TfrmMain::DateienUebernehmen(const std::vector<fs::path>& dateien) {
  std::vector<fs::path> pfade;
  for (const fs::path& datei : dateien)
    if (!datei.empty()) pfade.push_back(datei);
  if (pfade.empty()) return;
  // Parsed on the engine's import thread (NZB and job files by their last
  // three characters); the files it could not take are named in one box for
  // the whole batch.
  engine_.dateienLaden(pfade, [this](const core::ImportBericht& bericht) {
    LadenAbschliessen();
    const auto fehler = bericht.fehlgeschlagen();
    if (fehler.empty()) return;
    QString text = fehler.size() == 1 ? "Die folgende Datei konnte nicht übernommen werden:\n"
                                      : "Die folgenden Dateien konnten nicht übernommen werden:\n";
    for (const auto& f : fehler)
      text += "\n" + QString::fromStdString(f.datei.filename().string()) + ": " + QString::fromStdString(f.grund);
    rueckfragen.information(text);
  });
}

void TfrmMain::DateienUebernehmen(const QStringList& dateien) {
  std::vector<fs::path> pfade;
  for (const QString& d : dateien) pfade.emplace_back(d.toStdString());
  DateienUebernehmen(pfade);
}

void TfrmMain::setzeKommandozeile(const QStringList& dateien) {
  kommandozeile_.clear();
  for (const QString& d : dateien) kommandozeile_.emplace_back(d.toStdString());
}

std::size_t TfrmMain::UebergabeEmpfangen(const std::vector<fs::path>& dateien) {
  if (schliesst_) return 0;
  if (ersteAnzeige_) {
    uebergabeWartend_.insert(uebergabeWartend_.end(), dateien.begin(), dateien.end());
    return dateien.size();
  }
  nachVorne();
  DateienUebernehmen(dateien);
  return dateien.size();
}

void TfrmMain::fensterBoundsMerken() {
  if (isMaximized() || isMinimized() || !isVisible()) return;
  const QRect r = geometry();
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.FormLeft = r.left();
    e.FormTop = r.top();
    e.FormWidth = std::max(850, r.width());
    e.FormHeight = std::max(550, r.height());
  });
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  fensterBoundsMerken();
}

void TfrmMain::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  fensterBoundsMerken();
}

void TfrmMain::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || !isMinimized()) return;
  if (core::einstellungen()->Tray && TrayIcon1_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon1_->show();
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery()) e->accept();
  else e->ignore();
}

bool TfrmMain::FormCloseQuery() {
  fensterBoundsMerken();
  SeitenAnzeigeSpeichern();
  // Files still being imported belong to the job the close saves.
  engine_.importAbwarten();
  bool auftragGespeichert = engine_.automatischSpeichernBeenden();
  core::EinstellungenSpeichern();
  if (engine_.herunterfahrenAngefordert() || core::einstellungen()->Disclaimer != core::Zustimmung::Ja) {
    schliesst_ = true;
    return true;
  }
  if (!rueckfragen.jaNein("Möchten Sie den Zelvarin wirklich verlassen ?")) return false;
  schliesst_ = true;  // files of later starts are no longer taken
  core::StatusMelden("Beende alle laufende Downloads. Bitte haben Sie Geduld !");
  if (engine_.laeuft()) engine_.abbrechen();
  // The run ends once its lines have finished their articles; the window keeps
  // working meanwhile (a question of the ending is answered here too).
  while (engine_.laeuft()) QApplication::processEvents(QEventLoop::AllEvents, 10);
  engine_.laufAbwarten();
  QApplication::processEvents();
  if (engine_.liste().Count() > 0 && rueckfragen.jaNein("Wollen Sie Ihren Downloadauftrag speichern ?"))
    auftragGespeichert = DownloadauftragSpeichernDialog() || auftragGespeichert;
  tmrFestplatte_->stop();
  engine_.hilfsthreadsStoppen();
  // What the saved job's unfinished rows have fetched stays for its next run.
  engine_.cacheLeeren(auftragGespeichert);
  services::NZBPoolTempLoeschen();
  core::StatusMelden("");
  return true;
}

void TfrmMain::StandbyBeginnt() {
  if (engine_.laeuft()) standbyUnterbrochen_ = true;
  engine_.standbyAnfordern();
  while (engine_.laeuft()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  engine_.laufzustand().DownloadPruefStop = true;
  engine_.laufzustand().ZeitRechnungStop = true;
}

void TfrmMain::StandbyEndet() {
  if (!standbyUnterbrochen_) return;
  standbyUnterbrochen_ = false;
  if (!engine_.wartenderAuftrag()) return;
  tmrBeginDownload_->start();
  core::StatusMelden("Der PC wird aus dem Standby Betrieb gebootet. Der Download wird fortgesetzt !");
  core::StatusMelden("");
}

}  // namespace zelvarin::app
