#pragma once
// The main window's life: its creation steps, the first showing, the files
// of a command line or a second start, the window's bounds, the tray on
// minimising, the close and the system's standby and resume. Owned by the
// `TfrmMain` it works on, which hands its calls and Qt events to it; GUI
// thread only.
#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

#include <QStringList>

class QCloseEvent;
class QEvent;

namespace zelvarin::app {

class TfrmMain;

class Lebenszyklus {
 public:
  explicit Lebenszyklus(TfrmMain& fenster) : w_(fenster) {}

  // False when the terms were declined.
  bool FormCreate();
  void DateienUebernehmen(const std::vector<std::filesystem::path>& dateien);
  void DateienUebernehmen(const QStringList& dateien);
  void setzeKommandozeile(std::vector<std::filesystem::path> dateien) { kommandozeile_ = std::move(dateien); }
  void setzeKommandozeile(const QStringList& dateien);
  std::size_t UebergabeEmpfangen(const std::vector<std::filesystem::path>& dateien);
  void StandbyBeginnt();
  void StandbyEndet();

  // The window's Qt events, after the base class has seen them.
  void angezeigt();
  void zustandGeaendert(QEvent* e);
  void schliessen(QCloseEvent* e);
  void fensterBoundsMerken();  // on a resize or a move

 private:
  void FormShow();
  bool FormCloseQuery();
  void ordnerAnlegen();
  void autosaveEinrichten();
  void trayEinrichten();
  void tarifEinrichten();
  void parRarKnopfDruecken(bool gedrueckt);

  TfrmMain& w_;
  std::vector<std::filesystem::path> kommandozeile_;
  std::vector<std::filesystem::path> uebergabeWartend_;  // handed over before the first showing
  bool ersteAnzeige_ = true;
  bool schliesst_ = false;
  bool standbyUnterbrochen_ = false;
};

}  // namespace zelvarin::app
