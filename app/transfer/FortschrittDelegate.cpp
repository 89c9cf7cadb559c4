/*
 * Paints the cells of the transfer list and lays a framed filling over those of the progress
 * column. The base class draws first; the model's roles then say whether the cell stays as it is,
 * gets one solid colour or shows a bar in proportion to position and maximum.
 */
#include "app/transfer/FortschrittDelegate.h"

#include <QPainter>

#include "app/transfer/TransferModell.h"

namespace zelvarin::app {

namespace {

QColor fuellfarbe(TransferModell::Fuellung f) {
  switch (f) {
    case TransferModell::Fuellung::Silber: return QColor(0xC0, 0xC0, 0xC0);
    case TransferModell::Fuellung::Grau: return QColor(0x80, 0x80, 0x80);
    case TransferModell::Fuellung::Gruen: return QColor(0x00, 0x80, 0x00);
    case TransferModell::Fuellung::Rot: return QColor(0xFF, 0x00, 0x00);
    // Only solid fillings have a colour here; the caller handles `Keine` and `Balken` before it
    // asks.
    default: return {};
  }
}

}  // namespace

void FortschrittDelegate::paint(QPainter* maler, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(maler, option, index);
  ++gezeichnet_;
  if (index.column() == TransferModell::Fortschritt) fortschrittZeichnen(maler, option, index);
}

void FortschrittDelegate::fortschrittZeichnen(QPainter* maler, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  const auto f = static_cast<TransferModell::Fuellung>(index.data(TransferModell::kFuellungRolle).toInt());
  if (f == TransferModell::Fuellung::Keine) return;
  const QRect zelle = option.rect;
  const QRect rahmen = zelle.adjusted(1, 1, -1, -1);
  const QRect innen = zelle.adjusted(2, 2, -2, -2);
  // The view goes on using this painter for other cells, so pen, brush and render hint must be put
  // back by `restore`.
  maler->save();
  maler->setRenderHint(QPainter::Antialiasing, false);
  maler->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::SolidLine));
  maler->setBrush(option.palette.color(QPalette::Base));
  maler->drawRoundedRect(rahmen, 2, 2);
  if (f == TransferModell::Fuellung::Balken) {
    const int maximum = index.data(TransferModell::kMaximumRolle).toInt();
    const int position = index.data(TransferModell::kPositionRolle).toInt();
    // A maximum of 0 would divide by zero; frame and background are then drawn without a bar.
    if (maximum > 0 && position > 0) {
      // Multiplied before dividing, in 64 bits: an inner width of 96 at position 25 of 100 gives
      // 2400 / 100 = 24 pixels. A position beyond the maximum is capped to the full width.
      const long long breite = static_cast<long long>(innen.width()) * std::min(position, maximum) / maximum;
      maler->fillRect(QRect(innen.left(), innen.top(), static_cast<int>(breite), innen.height()),
                      option.palette.color(QPalette::Text));
    }
  } else {
    maler->fillRect(innen, fuellfarbe(f));
  }
  maler->restore();
}

}  // namespace zelvarin::app
