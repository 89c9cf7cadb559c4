/*
 * Sets up the folder edit and runs its picker. The trailing action calls waehlen, and a choice
 * goes through setzeOrdner, so text and start folder change together. A cancelled picker returns
 * an empty string and changes neither; text typed by hand leaves startOrdner_ as it was.
 */
#include "app/settings/OrdnerEdit.h"

#include <QAction>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStyle>

namespace zelvarin::app::settings {

OrdnerEdit::OrdnerEdit(const QString& name, const QString& beschreibung, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  setAccessibleName(beschreibung);
  setMaxLength(255);
  auto* knopf = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  knopf->setObjectName(name + "Waehlen");
  knopf->setToolTip("Verzeichnis auswählen");
  connect(knopf, &QAction::triggered, this, &OrdnerEdit::waehlen);
}

void OrdnerEdit::setzeOrdner(const QString& ordner) {
  setText(ordner);
  setCursorPosition(0);  // the start of a long path says more than its end
  startOrdner_ = ordner;
}

void OrdnerEdit::waehlen() {
  QString start = startOrdner_;
  if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The accessible name given to the constructor doubles as the title of the picker.
  const QString ordner = QFileDialog::getExistingDirectory(this, accessibleName(), start);
  if (!ordner.isEmpty()) setzeOrdner(ordner);
}

}  // namespace zelvarin::app::settings
