#include "app/pool/TfrmDatenSenden.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/Steuerelemente.h"

namespace zelvarin::app {

TfrmDatenSenden::TfrmDatenSenden(const QString& bewertungDatei, QWidget* eltern) : QDialog(eltern) {
  setObjectName("TfrmDatenSenden");
  setWindowTitle("Bewertung schreiben");
  fehler = [this](const QString& t) { QMessageBox::critical(this, "Bewertung schreiben", t); };
  auto* layout = new QVBoxLayout(this);
  auto* seiten = new QTabWidget(this);
  auto* seite = new QWidget(seiten);
  seiten->addTab(seite, "Bewertung schreiben / speichern");
  layout->addWidget(seiten);
  auto* s = new QVBoxLayout(seite);
  auto* leiste = new QHBoxLayout;
  tbtUpload_ = neuerKnopf(seite, "tbtUpload", "Hochladen", "Text hochladen");
  auto* ende = neuerKnopf(seite, "cmdEnde", "Verlassen", "Verlassen Nachrichtenerfassung");
  leiste->addWidget(tbtUpload_);
  leiste->addWidget(ende);
  leiste->addStretch();
  s->addLayout(leiste);
  auto* name = neuesFeld(seite, "txtDateiname",
                         QString::fromUtf8("Hier wird der Name des NZB-Files angezeigt den Sie bewerten wollen..."));
  name->setText(bewertungDatei);
  name->setEnabled(false);
  s->addWidget(name);
  txtCreateFile_ = neuesMemo(seite, "txtCreateFile", "Bewertung");
  s->addWidget(txtCreateFile_, 1);
  setFixedSize(520, 360);
  connect(tbtUpload_, &QToolButton::clicked, this, &TfrmDatenSenden::tbtUploadClick);
  connect(ende, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmDatenSenden::tbtUploadClick() {
  const QString text = txtCreateFile_->toPlainText();
  if (text.isEmpty()) {
    fehler("Keine Bewertung eingegeben !");
    return;
  }
  tbtUpload_->setEnabled(false);
  if (hochladen) hochladen(text);
}

void TfrmDatenSenden::beendet(bool schliessen) {
  tbtUpload_->setEnabled(true);
  if (schliessen) accept();
}

}  // namespace zelvarin::app
