#pragma once
// The sub-tab "NZB-Pool Suchmaschine": the pool list, the day and the whole
// search, the results, find, ratings, upload, fetching into the transfer
// list and the add-pool panel. The FTP work runs on one worker thread at a
// time; its reports come back to the GUI thread as queued calls, and
// "Abbruch" ends it. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QWidget>

#include "services/NzbPool.h"
#include "services/NzbPoolKonten.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;

namespace zelvarin::app {

class PoolErgebnisModell;
class TfrmDatenSenden;

class PoolTab : public QWidget {
  Q_OBJECT
 public:
  struct Optionen {
    services::NzbPoolKonten konten = services::NzbPoolKontenLesen();
    platform::FtpZeitlimits limits;
    // Imports an NZB file into the transfer list; `fertig` runs once it is done.
    std::function<void(const std::filesystem::path&, std::function<void()> fertig)> importieren;
    std::function<bool(const QString& frage)> jaNein;
    std::function<void(const QString& text)> information;
    std::function<QStringList(const QString& ordner)> nzbWaehlen;  // the upload's open dialog
    // Shows the rating dialog (tests drive it themselves); else it opens window-modal.
    std::function<void(TfrmDatenSenden& dialog)> bewertungDialog;
    std::function<void(const QString& adresse)> webSuche;           // into the link-list tab
    bool anfaenger = false;  // beginner mode: listing the pools runs the day search
  };

  explicit PoolTab(Optionen optionen, QWidget* eltern = nullptr);
  ~PoolTab() override;

  bool beschaeftigt() const { return arbeiter_.joinable(); }
  PoolErgebnisModell& ergebnisse() { return *modell_; }
  // Waits for the running operation (tests).
  void warten();

  void cmdPoolSuchenNZBClick();
  void PoolIndexLaden();
  void lstPoolServerAuswahlClick();
  void cmdEinsTagNZBClick();
  void cmdEinsGesamtNZBClick();
  void cmdNZBUploadClick();
  void cmdZumDownloadNZBClick(bool nurAuswahl = false);
  void cmdBewertungLesenNZBClick();
  void cmdBewertungSchreibenNZBClick();
  void cmdNZBPoolIndexSpeichernClick();
  void cmdNZBPoolSucheClick();
  void NZBNameImWebSuchen();
  void cmdNZBPoolAbbruchClick();

 signals:
  void gesperrt(bool an);  // lock and unlock the pool's controls (the window's control groups)

 private:
  class Bericht;
  void starten(std::function<void(services::PoolRueckmeldung&)> arbeit, std::function<void()> danach = {});
  void sperren(bool an);
  void poolsZeigen();
  void poolWaehlen(int zeile);
  void txtNZBDatumChange();
  int ausgewaehlteZeile() const;
  void pufferLeeren(bool alle = false);  // moves the worker's rows into the model

  Optionen optionen_;
  services::NzbPool pool_;
  std::vector<services::PoolEintrag> PoolIndex_;
  services::PoolEintrag aktuell_;
  int PoolSuchPosition_ = 0;
  std::thread arbeiter_;
  std::function<void()> danach_;
  std::mutex pufferMutex_;
  std::vector<services::PoolErgebnis> puffer_;  // rows of the worker not yet in the model
  QTimer* zeilenTakt_ = nullptr;

  PoolErgebnisModell* modell_ = nullptr;
  QListWidget* lstPoolServerAuswahl_ = nullptr;
  QTableView* txtNZBAusgabe_ = nullptr;
  QPlainTextEdit* txtBewertungNZB_ = nullptr;
  QLineEdit* txtSuchmaschineNZB_ = nullptr;
  QDateEdit* txtNZBDatum_ = nullptr;
  QComboBox* cboTageauswahl_ = nullptr;
  QWidget* pnlNZBPoolSuche_ = nullptr;
  QLineEdit* txtNZBPoolSuche_ = nullptr;
  QToolButton* cmdNZBPoolSuche_ = nullptr;
  QToolButton* cmdNZBPoolAbbruch_ = nullptr;
  QWidget* pnlNZBPoolIndex_ = nullptr;
  std::vector<QLineEdit*> indexFelder_;
  QProgressBar* prbDownloadNZB_ = nullptr;
};

}  // namespace zelvarin::app
