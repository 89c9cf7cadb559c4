#pragma once
// The edit operations of the transfer list behind the tab's commands: clear
// the list, delete, move, select, set the status or the target folder of the
// chosen rows, set the status of all rows. "Chosen" means selected in the
// view; deleting goes by the list's selection names, which the view keeps in
// step. Every change goes through the engine's list edits
// (core::Listenbearbeitung), so a row of an active run is never removed or
// changed. Each operation changes the list in one step and then
// rebuilds or repaints the view once. GUI thread only; the view, model and
// questions must outlive this object.
#include <QObject>
#include <QString>

#include <vector>

#include "core/queue/ItemStatus.h"
#include "core/queue/TransferListeItem.h"

namespace zelvarin::app {

class Rueckfragen;
class TransferAnsicht;
class TransferModell;

class TransferBearbeitung : public QObject {
  Q_OBJECT
 public:
  TransferBearbeitung(TransferAnsicht& ansicht, Rueckfragen& fragen, QObject* eltern = nullptr);

  void TransferlisteLeeren();
  void AuswahlLoeschen();
  void AuswahlNachOben();
  void AuswahlNachUnten();
  void AuswahlStatusSetzen(core::ItemStatus status);
  void AlleStatusSetzen(core::ItemStatus status);
  void AllesAuswaehlen();
  // 0: each chosen row's folder becomes its first group; 1: a name asked in
  // the folder-name dialog, trimmed.
  void VerzeichnisSetzen(int art);

 signals:
  // The job commands are locked (true) and released again (the control
  // group of the main window).
  void transferSteuerelementeGesperrt(bool gesperrt);
  // A text for a panel of the status bar (panel 2: the total size).
  void panelGesetzt(int panel, const QString& text);
  // The new maximum of the total progress gauge after a delete.
  void gaugeMaximumGesetzt(int maximum);

 private:
  void umordnen(const std::vector<int>& reihenfolge);
  // The chosen rows; the view's choice is emptied.
  std::vector<core::TransferItemPtr> gewaehlte();

  TransferAnsicht& ansicht_;
  TransferModell& modell_;
  Rueckfragen& fragen_;
};

}  // namespace zelvarin::app
