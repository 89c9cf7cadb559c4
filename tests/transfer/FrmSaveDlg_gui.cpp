/*
 * Checks the folder-name dialog at two levels: the rule for valid names directly, then the whole
 * dialog driven by simulated typing and clicks. bedienen() queues the input before it opens the
 * modal dialog, and FragenRecorder takes the error messages in place of real boxes, so nothing
 * waits for a person.
 */
#include "app/transfer/FrmSaveDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "FragenRecorder.h"
#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

const std::string kLeer = "Bitte geben Sie einen Verzeichnisnamen an.";
const std::string kUngueltig =
    "Sie haben einen ungültigen Verzeichnisnamen eingegeben. Bitte überprüfen Sie Ihre Eingabe !";

TEST(FrmSaveDlg, RefusesEmptyInvalidAndDotOnlyNamesWithTheirTexts) {
  struct Fall {
    const char* name;
    NamensPruefung erwartet;
  };
  // Blanks alone count as empty, and dots alone are refused even between blanks, yet a name may
  // begin with blanks or dots if more follows.
  const Fall faelle[] = {
      {"   ", NamensPruefung::Leer},           {"", NamensPruefung::Leer},
      {"a:b", NamensPruefung::Ungueltig},      {"a\\b", NamensPruefung::Ungueltig},
      {"Mädchen", NamensPruefung::Ungueltig},  {"a/b", NamensPruefung::Ungueltig},
      {"..", NamensPruefung::Ungueltig},       {" . ", NamensPruefung::Ungueltig},
      {"  Filme", NamensPruefung::Gueltig},    {"a.b-c_d [1] {x} ~'!#$%&()+,;=^`", NamensPruefung::Gueltig},
      {"...a", NamensPruefung::Gueltig},
  };
  for (const Fall& f : faelle) EXPECT_EQ(VerzeichnisnamePruefen(QString::fromUtf8(f.name)), f.erwartet) << f.name;
  // Goes through every UTF-16 unit and pins the number allowed, so a character wrongly let in is
  // noticed even if the table lacks it.
  int erlaubt = 0;
  for (int c = 0; c <= 0xFFFF; ++c) erlaubt += ZeichenErlaubt(QChar(c));
  EXPECT_EQ(erlaubt, 86);
}

// Types each text into the shown dialog and presses OK after each; then
// presses "&Abbruch" unless the dialog closed.
int bedienen(FrmSaveDlg& dlg, QString& name, std::vector<QString> eingaben) {
  // ShowModal blocks, so the input must be queued first and runs inside the dialog's event loop.
  // The closing cancel makes sure that ShowModal returns when no name was accepted.
  QTimer::singleShot(0, &dlg, [&dlg, eingaben] {
    for (const QString& e : eingaben) {
      dlg.ed_filename()->setText(e);
      dlg.btbtn_ok()->click();
    }
    if (dlg.isVisible()) dlg.btbtn_cancel()->click();
  });
  return dlg.ShowModal(name);
}

TEST(FrmSaveDlg, StaysOpenOnABadNameAndReturnsTheNameAsTyped) {
  test::FragenRecorder fragen;
  FrmSaveDlg dlg(fragen);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Bitte wählen Sie einen Verzeichnisnamen"));
  EXPECT_EQ(dlg.size(), QSize(393, 110));
  QString name = QStringLiteral("alt");
  // Queued ahead of the typing in bedienen(), so it still sees the caller's name in the field.
  QTimer::singleShot(0, &dlg, [&dlg] { EXPECT_EQ(dlg.ed_filename()->text(), QStringLiteral("alt")); });
  EXPECT_EQ(bedienen(dlg, name, {"   ", "C:\\x", "  neu "}), QDialog::Accepted);
  // The blanks survive: checking a name does not trim what the caller gets.
  EXPECT_EQ(name, QStringLiteral("  neu "));
  EXPECT_EQ(fragen.texte(), (std::vector<std::string>{kLeer, kUngueltig}));
  EXPECT_EQ(fragen.dialoge[0].art, core::Dialog::Art::Fehler);
}

TEST(FrmSaveDlg, CancelLeavesTheCallersNameUnchanged) {
  test::FragenRecorder fragen;
  FrmSaveDlg dlg(fragen);
  QString name = QStringLiteral("alt");
  EXPECT_EQ(bedienen(dlg, name, {}), QDialog::Rejected);
  EXPECT_EQ(name, QStringLiteral("alt"));
  EXPECT_TRUE(fragen.dialoge.empty());
}

}  // namespace
}  // namespace zelvarin::app
