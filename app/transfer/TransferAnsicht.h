#pragma once
// The list view `txtXMLAusgabe` over the transfer model: several whole rows
// selectable, read-only, grid lines, no row header. Its selection is kept in
// step with the list's selection names in both directions: every change of
// the selection rebuilds the names from the view, and every rebuild of the
// table selects again the rows whose names are selected, so the selection
// sticks to the rows by name across sorts, moves and deletes.
//
// The view itself handles the column clicks (sort), the keys Ctrl+A and
// Ctrl+D, and dragging rows within itself; the Delete key and the context
// menu are reported to its owner. GUI thread only.
#include <QTableView>
#include <QTimer>

#include <vector>

namespace zelvarin::app {

class FortschrittDelegate;
class TransferModell;

class TransferAnsicht : public QTableView {
  Q_OBJECT
 public:
  // The drag format of rows of this view.
  static constexpr const char* kZugFormat = "application/x-zelvarin-transferzeilen";
  // Pixels from the top or bottom edge within which a drag scrolls.
  static constexpr int kScrollRand = 15;
  static constexpr int kScrollMs = 600;

  explicit TransferAnsicht(TransferModell& modell, QWidget* eltern = nullptr);

  TransferModell& modell() const { return modell_; }
  FortschrittDelegate& delegate() const { return *delegate_; }
  // The selected rows in ascending order.
  std::vector<int> gewaehlteZeilen() const;
  // Selects the given rows (ascending) as the only selection.
  void zeilenWaehlen(const std::vector<int>& zeilen);

  // The column click: flips the direction, sorts the list by the column and
  // rebuilds the table. The first sort of the program runs with the flag true.
  void sortieren(int spalte);
  bool transferlisteReihenfolge() const { return TransferlisteReihenfolge_; }

  // Ctrl+A: every row selected, in one update.
  void alleAuswaehlen();
  // Ctrl+D: no row selected, the selection names empty.
  void auswahlLeeren();

  // The drop of the selected rows onto row `ziel` (none: -1): moves exactly
  // those rows, see Reihenfolge.h; false when nothing moved.
  bool zeilenAblegen(int ziel);
  // The drag data of this view; a drop carrying other data is ignored.
  QMimeData* zugDaten() const;
  bool eigenerZug(const QMimeData* daten) const;
  int ScrollDir() const { return ScrollDir_; }
  const QTimer& tmrScrollen() const { return tmrScrollen_; }
  // A tick of `tmrScrollen`: one page up or down by `ScrollDir`.
  void tmrScrollenTimer();

 signals:
  void loeschenGewaehlt();  // the Delete key

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void startDrag(Qt::DropActions aktionen) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void namenAusAnsicht();
  void auswahlAusNamen();

  TransferModell& modell_;
  FortschrittDelegate* delegate_;
  bool TransferlisteReihenfolge_ = false;
  int ScrollDir_ = 0;  // -1 up, 1 down, 0 none, while rows are dragged
  QTimer tmrScrollen_;
  bool namenFolgen_ = true;  // false while the view restores the selection itself
};

}  // namespace zelvarin::app
