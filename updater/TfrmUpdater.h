#pragma once
// The updater's window: the versions grid with its comparison marks, the
// two pages of download choices, the transfer display, Start and Ende, the
// status line and the auto-close countdown. The flows run on a worker
// thread (`UpdaterAblauf`); the window stays responsive and shows what they
// report. GUI thread only.
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/widgets/AufGuiWarten.h"
#include "updater/UpdaterAblauf.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zelvarin::updater {

inline constexpr const char* kUpdaterTitel = "Zelvarin Updater Version 1.0.0.4";

class TfrmUpdater : public QWidget {
  Q_OBJECT
 public:
  // `ordner` is the program folder (the updater's own); `argumente` the
  // command line after the program's name.
  TfrmUpdater(std::filesystem::path ordner, std::vector<std::string> argumente, QWidget* eltern = nullptr);
  ~TfrmUpdater() override;

  // The window's first showing: versions, folders, account, mode. False
  // when the program must end (a folder that can't be made, a refused
  // command line); the window is then closed.
  bool FormShow();

  // Starts a program with arguments (the main program after a replaced
  // program file); tests record it.
  std::function<bool(const QString&, const QStringList&)> starten;
  // An information or error box with an OK button.
  std::function<void(const QString&)> meldung;
  platform::FtpZeitlimits zeitlimits;

  int UpdaterModus() const { return modus_; }
  int EndeZaehler() const { return endeZaehler_; }
  bool laeuft() const { return arbeiter_.joinable(); }
  QString statusText() const;
  UpdaterAblauf& ablauf() { return *ablauf_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  class Anzeige;
  void aufbauen();
  void cmdUpdateStartClick();
  void zubehoerGeklickt(QCheckBox* box);
  void timEndeTimer();
  void ausfuehren(std::function<void()> arbeit);
  void ablaufEnde();
  bool alleGleich() const;
  Auswahl auswahl() const;
  void SteuerelementeSperren(bool sperren);
  QCheckBox* kasten(Kasten k) const;

  std::filesystem::path ordner_;
  std::vector<std::string> argumente_;
  int modus_ = 0;
  int endeZaehler_ = 10;
  bool schliessenGewuenscht_ = false;
  std::atomic<bool> arbeitFertig_{true};
  app::GuiAusfuehrer* gui_;  // child of the window: the worker's calls run on its thread
  std::unique_ptr<Anzeige> anzeige_;
  std::unique_ptr<UpdaterAblauf> ablauf_;
  std::thread arbeiter_;

  QLabel *lblProgrammLokal_, *lblSkinsLokal_, *lblHilfeLokal_;
  QLabel *lblProgrammVU_, *lblSkinsVU_, *lblHilfeVU_;
  QLabel *lblProgrammInternet_, *lblSkinsInternet_, *lblHilfeInternet_;
  QTabWidget* pclUpdate_;
  QCheckBox *chkZelvarinDownload_, *chkZelvarinSkinDownload_, *chkZelvarinHilfeDownload_;
  QCheckBox *chkInstallerDownload_, *chkRarSlaveDownload_, *chkAlteVersionDownload_;
  QLabel* lblStatusUebertrageText_;
  QProgressBar *anmStatus_, *prgStatus_;
  QPushButton *cmdUpdateStart_, *cmdUpdateEnde_;
  QLabel* stbStatus_;
  QTimer* timEnde_;
};

}  // namespace zelvarin::updater
