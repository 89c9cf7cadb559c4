/*
 * Compares key presses with both Qt codes, since main and keypad Enter differ, and returns true to
 * end delivery.
 */
#include "app/widgets/EnterFilter.h"

#include <QKeyEvent>

namespace zelvarin::app {

bool EnterFilter::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      tun_();
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}

}  // namespace zelvarin::app
