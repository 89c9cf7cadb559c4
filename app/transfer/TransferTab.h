#pragma once
// The tab "Transferliste": the tool bar `tbrDownloadCenter`, the list view
// `txtXMLAusgabe` over the transfer model and its context menu
// `pmDMKopfMenu`. It only reports the commands; the window carries them
// out. GUI thread only.
#include <QWidget>

class QMenu;
class QTableView;
class QToolBar;
class QToolButton;

namespace zelvarin::app {

class TransferModell;

class TransferTab : public QWidget {
  Q_OBJECT
 public:
  TransferTab(TransferModell& modell, QWidget* eltern = nullptr);
  QTableView* ansicht() const { return ansicht_; }
  QToolButton* herunterfahrenKnopf() const { return herunterfahren_; }
  QToolButton* parRarKnopf() const { return parRar_; }
  QMenu* kopfMenue() const { return menue_; }

 signals:
  void nzbLadenGewaehlt();
  void auftragLadenGewaehlt();
  void auftragSpeichernGewaehlt();
  void auftragLoeschenGewaehlt();
  void pruefenGewaehlt();
  void startenGewaehlt();
  void abbrechenGewaehlt();
  void herunterfahrenUmgeschaltet(bool an);
  void parRarUmgeschaltet(bool an);

 private:
  void menueAnlegen();
  QToolBar* leiste_;
  QTableView* ansicht_;
  QToolButton* herunterfahren_;
  QToolButton* parRar_;
  QMenu* menue_;
};

}  // namespace zelvarin::app
