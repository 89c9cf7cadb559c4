/*
 * Asks for a folder name and closes with OK only once the name passes the test. The OK button
 * leads to `btbtn_okClick`, which either accepts or shows an error box and leaves the dialog open.
 * `ShowModal` copies the text back only after acceptance, so its caller sees a tested name or its
 * own unchanged one.
 */
#include "app/transfer/FrmSaveDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/transfer/Rueckfragen.h"

namespace zelvarin::app {

// Works as a list of allowed characters: whatever is not named here is refused, among it `/`, `\`,
// `:`, `*`, `?`, tabs and letters outside ASCII such as "ü".
bool ZeichenErlaubt(QChar c) {
  const char16_t u = c.unicode();
  if (u == 8 || u == ' ') return true;
  if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  return QStringView(u"!#$%&'()+,-.;=[]^_`{}~").contains(c);
}

NamensPruefung VerzeichnisnamePruefen(const QString& name) {
  const QString getrimmt = name.trimmed();
  // Has to come before the dot test, where an empty text would count 0 dots for a size of 0 and be
  // reported as `Ungueltig`.
  if (getrimmt.isEmpty()) return NamensPruefung::Leer;
  // Runs over the untrimmed name, because that is what the caller gets back: "a" followed by a tab
  // is refused although trimming would remove the tab.
  for (const QChar c : name)
    if (!ZeichenErlaubt(c)) return NamensPruefung::Ungueltig;
  // " .. " trims to 2 dots of 2 characters and is refused; "..a" has 2 of 3 and passes.
  if (getrimmt.count(QLatin1Char('.')) == getrimmt.size()) return NamensPruefung::Ungueltig;
  return NamensPruefung::Gueltig;
}

FrmSaveDlg::FrmSaveDlg(Rueckfragen& fragen, QWidget* eltern)
    : QDialog(eltern, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), fragen_(fragen) {
  setObjectName(QStringLiteral("frmSaveDlg"));
  setWindowTitle(QStringLiteral("Bitte wählen Sie einen Verzeichnisnamen"));
  setAccessibleName(windowTitle());
  setFixedSize(393, 110);

  lbl_filename_ = new QLabel(QStringLiteral("Bitte geben Sie den gewünschten Verzeichnisnamen ein :"), this);
  lbl_filename_->setObjectName(QStringLiteral("lbl_filename"));
  lbl_filename_->setAccessibleName(lbl_filename_->text());
  ed_filename_ = new QLineEdit(this);
  ed_filename_->setObjectName(QStringLiteral("ed_filename"));
  ed_filename_->setAccessibleName(QStringLiteral("Verzeichnisname"));
  lbl_filename_->setBuddy(ed_filename_);
  // The edit has the colour of tool tips, as the form gave it.
  QPalette p = ed_filename_->palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
  ed_filename_->setPalette(p);

  btbtn_ok_ = new QPushButton(QStringLiteral("&OK"), this);
  btbtn_ok_->setObjectName(QStringLiteral("btbtn_ok"));
  btbtn_ok_->setAccessibleName(QStringLiteral("OK"));
  // Enter in the edit presses OK and so takes the same test as a click.
  btbtn_ok_->setDefault(true);
  btbtn_cancel_ = new QPushButton(QStringLiteral("&Abbruch"), this);
  btbtn_cancel_->setObjectName(QStringLiteral("btbtn_cancel"));
  btbtn_cancel_->setAccessibleName(QStringLiteral("Abbruch"));

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch();
  knoepfe->addWidget(btbtn_ok_);
  knoepfe->addWidget(btbtn_cancel_);
  auto* spalte = new QVBoxLayout(this);
  spalte->addWidget(lbl_filename_);
  spalte->addWidget(ed_filename_);
  spalte->addLayout(knoepfe);

  connect(btbtn_ok_, &QPushButton::clicked, this, &FrmSaveDlg::btbtn_okClick);
  connect(btbtn_cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

int FrmSaveDlg::ShowModal(QString& name) {
  ed_filename_->setText(name);
  const int ergebnis = exec();
  if (ergebnis == QDialog::Accepted) name = ed_filename_->text();
  return ergebnis;
}

void FrmSaveDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Centres at every showing. On an available area of 1920 x 1080 at the origin, (959, 539) minus
  // the dialog's own centre (196, 54) gives (763, 485).
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ed_filename_->setFocus();
}

// Only `Gueltig` closes the dialog. The other results keep the typed text and return the focus to
// the edit, so the user can correct it.
void FrmSaveDlg::btbtn_okClick() {
  switch (VerzeichnisnamePruefen(ed_filename_->text())) {
    case NamensPruefung::Gueltig:
      accept();
      return;
    case NamensPruefung::Leer:
      fragen_.frage(Fehlermeldung("Bitte geben Sie einen Verzeichnisnamen an."), this);
      break;
    case NamensPruefung::Ungueltig:
      fragen_.frage(Fehlermeldung("Sie haben einen ungültigen Verzeichnisnamen eingegeben. "
                                  "Bitte überprüfen Sie Ihre Eingabe !"),
                    this);
      break;
  }
  ed_filename_->setFocus();
}

}  // namespace zelvarin::app
