#pragma once
// The tab "Transferliste" as the main window embeds it: the toolbar
// `tbrDownloadCenter`, the list view `txtXMLAusgabe` over the transfer model,
// its context menu `pmDMKopfMenu`, the edit operations and the import of
// browser downloads (`tmrLoadXML`).
//
// The tab carries out the list's own commands (delete, move, select, status,
// folder, sort, drag). Commands that belong to the main window (file dialogs,
// the runs, the shut-down and par/rar toggles) are reported as signals; the
// actions are reachable for the window's enable groups by their control
// names. The engine's list changes reach the tab through `listeGeaendert`;
// its rows' shown state needs no report (see TransferModell). GUI thread
// only; the list edits, the questions and the run state source must outlive
// the tab.
#include <QWidget>

#include <filesystem>
#include <functional>

#include "app/transfer/LaufZustand.h"
#include "core/queue/TransferListe.h"
#include "core/run/Listenbearbeitung.h"

class QAction;
class QMenu;
class QToolBar;

namespace zelvarin::app {

class BrowserImport;
class Rueckfragen;
class TransferAnsicht;
class TransferBearbeitung;
class TransferModell;

class TransferSeite : public QWidget {
  Q_OBJECT
 public:
  struct Optionen {
    // The NZB import of one file, for browser downloads (the window's own:
    // the engine's import); none: browser downloads are not taken.
    std::function<void(const std::filesystem::path&)> nzbImportieren;
    LaufZustandQuelle lauf;  // none: no run known
  };
  // The list is read and changed through `bearbeitung` (the engine's).
  TransferSeite(core::Listenbearbeitung& bearbeitung, Rueckfragen& fragen, Optionen optionen,
                QWidget* eltern = nullptr);
  ~TransferSeite() override;

  TransferModell& modell() const { return *modell_; }
  TransferAnsicht& ansicht() const { return *ansicht_; }
  TransferBearbeitung& bearbeitung() const { return *bearbeitung_; }
  BrowserImport& browserImport() const { return *browserImport_; }
  QToolBar* tbrDownloadCenter() const { return leiste_; }
  QMenu* pmDMKopfMenu() const { return menue_; }
  // An action of the toolbar or the menu by its control name (cmdXMLDownload,
  // Downloadbeginnen1, ...); nullptr for an unknown name.
  QAction* aktion(const QString& name) const;

  // Sets the enable states of the menu as before it opens (also for tests).
  void pmDMKopfMenuPopup();

 public slots:
  // Rows were added, removed or reordered by the engine or the window.
  void listeGeaendert();
  // A row's status or progress changed (any number of reports per second).
  void zeilenGeaendert();
  // A browser tab finished downloading an NZB file.
  void browserDownloadFertig(const QString& datei);

 signals:
  void nzbLadenGewaehlt();          // cmdNZBImport, "NZB Datei laden"
  void auftragLadenGewaehlt();      // cmdQeueLaden, "Downloadauftrag laden"
  void auftragSpeichernGewaehlt();  // cmdQeueSpeichern, "Downloadauftrag speichern"
  void auftragGeleert();            // cmdNZBClear after the list was cleared: save the job
  void startenGewaehlt();           // cmdXMLDownload, "Download starten"
  void pruefenGewaehlt();           // cmdQeuePruefen, "Downloadprüfung starten"
  void abbrechenGewaehlt();         // cmdXMLAbort, "Download abbrechen"
  void herunterfahrenGeschaltet(bool an);  // cmdXMLDownloadShut
  void parRarGeschaltet(bool an);          // cmdRarandRar clicked (not set by the program)
  void transferSteuerelementeGesperrt(bool gesperrt);
  void panelGesetzt(int panel, const QString& text);
  void gaugeMaximumGesetzt(int maximum);
  void browserDateiImportiert();

 private:
  void leisteAnlegen();
  void menueAnlegen();
  QAction* neueAktion(const QString& name, const QString& text, QObject* besitzer);

  TransferModell* modell_;
  TransferAnsicht* ansicht_;
  TransferBearbeitung* bearbeitung_;
  BrowserImport* browserImport_;
  QToolBar* leiste_;
  QMenu* menue_;
};

}  // namespace zelvarin::app
