/*
 * Paints the toggle's icon at six sizes, each in an off and an on state, and supplies a style
 * sheet for the pressed button. The palette's colours are fixed into the pixmaps, so a later
 * palette change needs a new icon.
 */
#include "app/transfer/EinAusSymbol.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace zelvarin::app {
namespace {

QPixmap zeichnen(int groesse, bool an) {
  QPixmap bild(groesse, groesse);
  bild.fill(Qt::transparent);
  const QPalette farben = QApplication::palette();
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal g = groesse;
  if (an) {
    p.setPen(Qt::NoPen);
    p.setBrush(farben.color(QPalette::Highlight));
    p.drawRoundedRect(QRectF(0, 0, g, g), g / 6, g / 6);
  }
  QPen stift(an ? farben.color(QPalette::HighlightedText) : farben.color(QPalette::WindowText));
  // A tenth of the size, so 1.6 at 16 pixels and 6.4 at 64.
  stift.setWidthF(std::max<qreal>(1.5, g / 10));
  stift.setCapStyle(Qt::RoundCap);
  p.setPen(stift);
  p.setBrush(Qt::NoBrush);
  // The ring from 60 degrees past the top round to 60 degrees before it
  // (Qt counts in sixteenths of a degree, anticlockwise from three o'clock).
  const QRectF ring(g * 0.22, g * 0.24, g * 0.56, g * 0.56);
  // Starts at 125 degrees and runs 290 anticlockwise to 415, which is 55, leaving a gap of 70
  // degrees centred on the top for the bar.
  p.drawArc(ring, (90 + 35) * 16, (360 - 70) * 16);
  p.drawLine(QPointF(g / 2, g * 0.14), QPointF(g / 2, g * 0.50));
  return bild;
}

}  // namespace

QIcon EinAusSymbol() {
  QIcon symbol;
  for (int groesse : {16, 22, 24, 32, 48, 64}) {
    symbol.addPixmap(zeichnen(groesse, false), QIcon::Normal, QIcon::Off);
    symbol.addPixmap(zeichnen(groesse, true), QIcon::Normal, QIcon::On);
  }
  return symbol;
}

QString EinAusGedruecktBlatt() {
  return QStringLiteral(
      "QToolButton:checked { background-color: palette(highlight); border: 2px inset palette(dark);"
      " border-radius: 3px; }");
}

}  // namespace zelvarin::app
