/*
 * Loads Qt's German catalog once and then reads the button and label texts of message boxes and of
 * a file dialog that are built afterwards, so it checks the strings that Qt itself supplies.
 */
#include "app/shell/QtUebersetzung.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

TEST(QtUebersetzung, MessageBoxesAndFileDialogsSpeakGerman) {
  ASSERT_TRUE(QtTexteDeutschLaden()) << "Qt's German catalog is missing in "
                                     << QtUebersetzungsOrdner().toStdString() << " (qt6-translations-l10n)";

  QMessageBox frage(QMessageBox::Question, "Zelvarin", "Wirklich?", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(frage.button(QMessageBox::Yes)->text().toStdString(), "&Ja");
  EXPECT_EQ(frage.button(QMessageBox::No)->text().toStdString(), "&Nein");
  QMessageBox meldung(QMessageBox::Information, "Zelvarin", "Fertig", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(meldung.button(QMessageBox::Cancel)->text().toStdString(), "Abbrechen");

  // Qt's own dialog, as on a desktop without a platform file dialog.
  QFileDialog dialog(nullptr, "LOG-Files speichern");
  // Without this option a platform dialog could take over, and the button box looked up by its
  // object name below exists only in the widget dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* knoepfe = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(knoepfe, nullptr);
  EXPECT_EQ(knoepfe->button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
  // The ampersand marks the shortcut letter and stays part of the returned text, so it belongs in
  // the comparison.
  EXPECT_EQ(dialog.labelText(QFileDialog::Accept).toStdString(), "S&peichern");
  EXPECT_EQ(dialog.labelText(QFileDialog::FileName).toStdString(), "Datei&name:");
}

}  // namespace
}  // namespace zelvarin::app
