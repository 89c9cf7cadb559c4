/*
 * Shows a small frameless window with the last status message and makes sure it is on screen
 * before long work blocks the GUI thread. `WarteFormZeigen` clears a flag in the shared program
 * state, shows the form and waits for `showEvent` to set it.
 */
#include "app/shell/TfrmWarteForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/Programmzustand.h"
#include "core/base/Logging.h"

namespace zelvarin::app {

TfrmWarteForm::TfrmWarteForm(Programmzustand& zustand, QWidget* hauptfenster)
    : QWidget(hauptfenster, Qt::Tool | Qt::FramelessWindowHint), zustand_(zustand) {
  setObjectName("frmWarteForm");
  setFixedSize(299, 169);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bild = new QLabel(QStringLiteral("<h2>Zelvarin</h2>"), this);
  bild->setObjectName("imgWarteBild");
  bild->setAccessibleName("Zelvarin");
  bild->setFixedSize(299, 150);
  bild->setAlignment(Qt::AlignCenter);
  layout->addWidget(bild);
  // The text is read once, so the message must be reported before the form is created.
  auto* text = new QLabel(QString::fromStdString(core::LetzteMeldung()), this);
  text->setObjectName("lblWarteText");
  text->setAccessibleName(text->text());
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet("color: red;");
  layout->addWidget(text);
  setAccessibleName(text->text());
  if (hauptfenster) move(hauptfenster->geometry().center() - rect().center());
  QCoreApplication::processEvents();
}

void TfrmWarteForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  zustand_.WarteFormAngezeigt = 1;
  QCoreApplication::processEvents();
}

std::unique_ptr<TfrmWarteForm> WarteFormZeigen(Programmzustand& zustand, QWidget* hauptfenster) {
  zustand.WarteFormAngezeigt = 0;
  auto form = std::make_unique<TfrmWarteForm>(zustand, hauptfenster);
  form->show();
  form->repaint();
  QElapsedTimer uhr;
  uhr.start();
  // Gives up after 2000 ms, so a missing show event cannot hang the program. The caller owns the
  // returned form and must release it before the main window, its Qt parent, is destroyed.
  while (zustand.WarteFormAngezeigt == 0 && uhr.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return form;
}

}  // namespace zelvarin::app
