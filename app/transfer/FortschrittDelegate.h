#pragma once
// Draws the cells of the view `txtXMLAusgabe`: the progress column as a
// framed cell filled by the row's status (silver waiting, grey deactivated,
// green done, red failed) or, for the current row of a run, a bar of its
// progress; the other columns as usual. GUI thread only; counts its paints of
// progress cells, so benchmarks and tests see what a tick repainted.
#include <QStyledItemDelegate>

namespace zelvarin::app {

class FortschrittDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* maler, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  long long gezeichneteZellen() const { return gezeichnet_; }

 private:
  void fortschrittZeichnen(QPainter* maler, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  mutable long long gezeichnet_ = 0;
};

}  // namespace zelvarin::app
