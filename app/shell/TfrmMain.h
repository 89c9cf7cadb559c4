#pragma once
// The main window: the main tool bar, the eight main tabs, the status bar,
// the menus, the two tray icons and the window's timers. Its start-up
// (`FormCreate`), first showing, close, standby and the hand-over of a second
// start are carried out by its `Lebenszyklus`. It reaches the engine only
// through its EngineAdapter. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

#include "app/shell/Anbieter.h"
#include "app/shell/Programmzustand.h"
#include "app/shell/Seitenanzeige.h"
#include "core/base/Dialog.h"
#include "core/run/LaufPhase.h"
#include "platform/http.h"
#include "services/Tarifabfragen.h"

class QSystemTrayIcon;

namespace zelvarin::app::settings {
class TfrmEinstellungen;
}
class QTabWidget;
class QTimer;

namespace zelvarin::app {

class Auftragsbefehle;
class Browserseiten;
class Oberflaeche;
class Updatebefehl;
class EngineAdapter;
class Hauptleiste;
class Hauptmenue;
class Lebenszyklus;
class ProtokollTab;
class Statusleiste;
class Steuergruppen;
class Meldungsfenster;
class TarifAnzeige;
class TransferSeite;
class NewsreaderTab;
class BrowserTab;
class LinkListeTab;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // The questions the window asks the user; tests answer them themselves.
  struct Rueckfragen {
    std::function<bool(const QString& frage)> jaNein;
    std::function<bool(Programmzustand&)> lizenz;  // shows the terms dialog modally
    std::function<QStringList(const QString& titel, const QString& ordner, const QString& filter, bool mehrere)>
        oeffnen;
    std::function<QString(const QString& titel, const QString& ordner, const QString& filter)> speichern;
    std::function<void(const QString& text)> information;
    // A message box of the update check (title, kind, buttons) and its answer.
    std::function<core::Knopf(const core::Dialog&)> dialog;
    // Starts a program with an argument list (the updater); false when it can't.
    std::function<bool(const QString& programm, const QStringList& argumente)> starten;
    // The settings dialog's messages (a missing part, a refused entry).
    std::function<void(QMessageBox::Icon art, const QString& text)> melden;
  };

  explicit TfrmMain(EngineAdapter& engine, QWidget* eltern = nullptr);
  ~TfrmMain() override;

  Rueckfragen rueckfragen;
  // The time-outs of the tariff queries, read when `FormCreate` sets them up.
  platform::HttpZeitlimits tarifZeitlimits = services::kTarifZeitlimits;
  Programmzustand& zustand() { return zustand_; }
  const Anbieter& anbieter() const { return anbieter_; }

  // The window's creation steps; false when the terms were declined (the
  // program then ends without showing the window).
  bool FormCreate();
  // Files of the command line or of a second start: "NZB" / "ZVR" by their
  // last three characters. The paths are taken as the bytes they are.
  void DateienUebernehmen(const std::vector<std::filesystem::path>& dateien);
  void DateienUebernehmen(const QStringList& dateien);
  void setzeKommandozeile(std::vector<std::filesystem::path> dateien);
  void setzeKommandozeile(const QStringList& dateien);
  // The files of a second start; returns how many were taken. Until the
  // first showing has run they wait (so the autosave is restored first and
  // the window's start-up is not cut short); once the window closes, none is
  // taken.
  std::size_t UebergabeEmpfangen(const std::vector<std::filesystem::path>& dateien);

  // Part of the interface the start-up, the control groups and tests use;
  // carried out by the window's `Oberflaeche`.
  void BenutzermodusAnwenden(const QString& modus);
  void SeitenAnzeigeWiederherstellen();
  void SeitenAnzeigeSpeichern();
  void AnbieterOberflaeche();
  void SeiteZeigen(QWidget* seite);
  Steuergruppen& gruppen() { return *gruppen_; }
  QTabWidget* seiten() const { return PageControl1_; }
  const Hauptseiten& hauptseiten() const { return hauptseiten_; }
  Hauptleiste* hauptleiste() const { return hauptleiste_; }
  Statusleiste* statusleiste() const { return stbStatus_; }
  ProtokollTab* protokoll() const { return protokoll_; }

  // Commands of the transfer list (also reached from menus and timers);
  // carried out by the window's `Auftragsbefehle`.
  void NZBLadenDialog();
  void DownloadauftragLadenDialog();
  // True when the job was saved.
  bool DownloadauftragSpeichernDialog();
  void LadenAbschliessen();  // statistics, disk timer on, disk check

  // The standby of the system: the run stops, the lines finish; the resume
  // restarts a job the standby interrupted.
  void StandbyBeginnt();
  void StandbyEndet();
  // Pressed by the single-instance hand-over.
  void nachVorne();

  // The online update check (the window's `Updatebefehl`), off the GUI
  // thread while this thread keeps processing events. True when it started
  // the updater for a program or skins update: the program must then end.
  // `text` gets the result text.
  bool OnlineUpdate(const std::function<void()>& splashVerbergen = {}, std::string* text = nullptr);

  // The browser tabs' pages (status texts, wait form, pages by host family);
  // carried out by the window's `Browserseiten`.
  void BrowserVerbinden();
  void SupportMitWarteForm();
  BrowserTab* browserCommunity() const { return ChromeCommunity_; }
  BrowserTab* browserSupport() const { return ChromeSupport_; }
  BrowserTab* browserSuche() const { return ChromeSuche_; }
  LinkListeTab* linkListe() const { return links_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  friend class Lebenszyklus;

  void aufbauen();
  void timerAnlegen();
  void engineVerbinden();
  void laufPhase(core::LaufPhase phase);  // locks and frees the controls a run's phase names
  void hauptleisteGewaehlt(const QString& knopf);
  void menueGewaehlt(const QString& name);
  void PageControl1Change();
  void hostWechsel();
  void benutzerVerlassen();
  void passwortVerlassen();
  void hilfeOeffnen(const QString& datei);
  void hilfeAktiverSeite();
  QString kurzTip() const;
  void tmrAppIconTimer();
  void tmrBeginnerConnectTimer();
  void tmrSilentDownloadTimer();
  void einstellungenErstellen();
  void einstellungenVerbinden();
  void einstellungenGeaendert();
  void autosaveIntervall(int millisekunden);

  EngineAdapter& engine_;
  Programmzustand zustand_;
  Anbieter anbieter_;
  std::unique_ptr<Meldungsfenster> transferFragen_;  // the transfer tab asks through it
  std::unique_ptr<Steuergruppen> gruppen_;
  std::unique_ptr<Auftragsbefehle> auftraege_;  // the NZB and job-file commands
  std::unique_ptr<Oberflaeche> oberflaeche_;    // host family, user mode, tab layout
  std::unique_ptr<Updatebefehl> update_;
  Browserseiten* browser_ = nullptr;  // a child of the window
  std::unique_ptr<Lebenszyklus> leben_;  // start, showing, close, standby; works on the members below

  Hauptleiste* hauptleiste_ = nullptr;
  Hauptmenue* menue_ = nullptr;
  QTabWidget* PageControl1_ = nullptr;
  QTabWidget* sPageControl2_ = nullptr;
  Hauptseiten hauptseiten_{};
  TransferSeite* transfer_ = nullptr;
  ProtokollTab* protokoll_ = nullptr;
  NewsreaderTab* newsreader_ = nullptr;
  BrowserTab* ChromeCommunity_ = nullptr;
  BrowserTab* ChromeSupport_ = nullptr;
  BrowserTab* ChromeSuche_ = nullptr;
  LinkListeTab* links_ = nullptr;
  Statusleiste* stbStatus_ = nullptr;
  QSystemTrayIcon* TrayIcon1_ = nullptr;
  QSystemTrayIcon* TrayIcon2_ = nullptr;

  std::unique_ptr<settings::TfrmEinstellungen> einstellungen_;  // created once, after the window
  std::unique_ptr<TarifAnzeige> tarif_;  // panel 0; set up by FormCreate, shared with the dialog

  QTimer* tmrFestplatte_ = nullptr;
  QTimer* tmrScrollen_ = nullptr;
  QTimer* tmrBeginnerConnect_ = nullptr;
  QTimer* timAutomaticSpeichern_ = nullptr;
  QTimer* tmrAppIcon_ = nullptr;
  QTimer* tmrBeginDownload_ = nullptr;
  QTimer* tmrSilentDownload_ = nullptr;
  QTimer* tmrLoadXML_ = nullptr;
};

}  // namespace zelvarin::app
