#include "app/shell/Statusfeld.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QResizeEvent>

#include <cmath>

namespace zelvarin::app {

Statusfeld::Statusfeld(int breite, QWidget* eltern) : QLabel(eltern), breite_(breite) {
  setTextFormat(Qt::PlainText);
}

void Statusfeld::setzeText(const QString& text) {
  if (text == volltext_) return;
  volltext_ = text;
  setAccessibleDescription(text);
  kuerzen();
  updateGeometry();
}

int Statusfeld::raender() const {
  // QLabel indents a framed text by half an "x" on its side; both sides
  // are counted, so a text that fits is never touched by the frame.
  return 2 * frameWidth() + 2 * margin() + fontMetrics().horizontalAdvance(QLatin1Char('x'));
}

int Statusfeld::textRaum() const { return width() - raender(); }

int Statusfeld::textBreite() const {
  // Rounded up with one pixel to spare: the cut measures in fractions.
  return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(volltext_))) + 1 + raender();
}

void Statusfeld::setzeGenuegsam(bool genuegsam) {
  if (genuegsam == genuegsam_) return;
  genuegsam_ = genuegsam;
  updateGeometry();
}

QSize Statusfeld::sizeHint() const {
  const int breite = genuegsam_ && !volltext_.isEmpty() ? textBreite() : normaleBreite();
  return {breite, QLabel::sizeHint().height()};
}

QSize Statusfeld::minimumSizeHint() const {
  // A short text gives up room its panel does not need to the others.
  const int breite = volltext_.isEmpty() ? breite_ : std::min(textBreite(), breite_);
  return {breite, QLabel::minimumSizeHint().height()};
}

void Statusfeld::resizeEvent(QResizeEvent* ereignis) {
  QLabel::resizeEvent(ereignis);
  kuerzen();
}

void Statusfeld::kuerzen() {
  const QString gezeigt = fontMetrics().elidedText(volltext_, Qt::ElideRight, std::max(0, textRaum()));
  // QLabel::setText of the text it shows already does nothing.
  setText(gezeigt);
  setToolTip(gezeigt == volltext_ ? QString() : volltext_);
}

}  // namespace zelvarin::app
