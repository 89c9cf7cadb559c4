#include "app/shell/Statusleiste.h"

#include <QProgressBar>

#include "app/shell/Statusfeld.h"

namespace zelvarin::app {

Statusleiste::Statusleiste(QWidget* eltern) : QStatusBar(eltern) {
  setObjectName("stbStatus");
  setAccessibleName("Statusleiste");
  setSizeGripEnabled(true);
  const int breiten[] = {210, 100, 100, 120, 120, 120, 120, 70};
  for (int i = 0; i < 8; ++i) {
    if (i == 1) {
      gauge_ = new QProgressBar(this);
      gauge_->setObjectName("prbGesamtDownload");
      gauge_->setAccessibleName("Gesamtfortschritt");
      gauge_->setFixedWidth(breiten[i]);
      gauge_->setRange(0, 0);
      gauge_->setValue(0);
      gauge_->setTextVisible(true);
      gauge_->setMaximum(1);
      addWidget(gauge_);
    }
    // The layout's widths are the least ones: a panel takes the room its
    // text needs while the bar has it, and shows it cut with "…" otherwise.
    panels_[i] = new Statusfeld(breiten[i], this);
    panels_[i]->setObjectName("stbStatusPanel" + QString::number(i));
    panels_[i]->setAccessibleName("Statusfeld " + QString::number(i));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    if (i == 1) panels_[i]->hide();  // the gauge lies over it
    addWidget(panels_[i], i == 7 ? 1 : 0);
  }
}

void Statusleiste::panel(int nummer, const QString& text) {
  if (nummer < 0 || nummer >= 8) return;
  panels_[nummer]->setzeText(text);
  raumVerteilen();
}

void Statusleiste::resizeEvent(QResizeEvent* ereignis) {
  QStatusBar::resizeEvent(ereignis);
  raumVerteilen();
}

void Statusleiste::raumVerteilen() {
  // The status text comes first: when the bar, with the other panels at
  // their own widths, leaves it less room than it needs, they shrink to
  // their texts until it is cleared.
  Statusfeld* status = panels_[7];
  int belegt = gauge_->width() + status->width(), andere = gauge_->width();
  for (int i = 0; i < 7; ++i) {
    if (i == 1) continue;
    belegt += panels_[i]->width();
    andere += panels_[i]->normaleBreite();
  }
  const int rand = std::max(0, width() - belegt);  // spacing, margins and the size grip
  const bool eng = !status->volltext().isEmpty() && width() - rand - andere < status->textBreite();
  for (int i = 0; i < 7; ++i)
    if (i != 1) panels_[i]->setzeGenuegsam(eng);
}

QString Statusleiste::panel(int nummer) const {
  return (nummer >= 0 && nummer < 8) ? panels_[nummer]->volltext() : QString();
}

void Statusleiste::gauge(int minimum, int maximum, int position) {
  // The maximum is kept above the minimum because Qt shows a 0..0 range as a busy indicator.
  // gauge(0, 0, 5) gives the range 0..1 and the value 1.
  gauge_->setRange(minimum, std::max(maximum, minimum + 1));
  gauge_->setValue(std::clamp(position, minimum, std::max(maximum, minimum + 1)));
}

}  // namespace zelvarin::app

namespace zelvarin::app {

// Keeps minimum and value, but clamps the value: at 80 of 100, a new maximum of 50 leaves 50.
void Statusleiste::gaugeMaximum(int maximum) { gauge(gauge_->minimum(), maximum, gauge_->value()); }

}  // namespace zelvarin::app
