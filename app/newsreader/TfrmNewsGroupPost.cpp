/*
 * Builds the dialog for writing an article or a reply and runs its send cycle. A click on the send
 * button locks the controls and passes subject and text to the owner's callback. The owner answers
 * through postenBeendet, which unlocks the controls and closes the dialog on success.
 */
#include "app/newsreader/TfrmNewsGroupPost.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/Steuerelemente.h"

namespace zelvarin::app {

TfrmNewsGroupPost::TfrmNewsGroupPost(QWidget* eltern, bool antwort, const QString& betreff, const QString& text)
    : QDialog(eltern), antwort_(antwort) {
  setObjectName("TfrmNewsGroupPost");
  setWindowTitle("Nachrichten verfassen ");
  setModal(true);
  resize(688, 454);
  auto* layout = new QVBoxLayout(this);
  auto* leiste = new QToolBar(this);
  layout->addWidget(leiste);
  posten_ = neuerKnopf(this, "cmdPosten", "Posten", "Nachricht absenden");
  verlassen_ = neuerKnopf(this, "cmdVerlassen", "Verlassen", "Verlassen ");
  leiste->addWidget(posten_);
  leiste->addWidget(verlassen_);
  betreff_ = neuesFeld(this, "txtSubjekt", "Hier bitte den Betreff Ihrer Nachricht eingeben");
  betreff_->setText(betreff);
  layout->addWidget(betreff_);
  text_ = neuesMemo(this, "txtCreateFile", "Nachricht");
  text_->setReadOnly(false);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setPlainText(text);
  layout->addWidget(text_, 1);
  connect(posten_, &QToolButton::clicked, this, &TfrmNewsGroupPost::cmdPostenClick);
  connect(verlassen_, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmNewsGroupPost::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Focus is set at show time from the stored mode: the text for a reply, the subject for a new
  // article.
  if (antwort_) {
    text_->setFocus();
  } else {
    betreff_->setFocus();
  }
}

void TfrmNewsGroupPost::sperren(bool gesperrt) {
  for (QWidget* w : {static_cast<QWidget*>(posten_), static_cast<QWidget*>(verlassen_),
                     static_cast<QWidget*>(betreff_), static_cast<QWidget*>(text_)})
    w->setEnabled(!gesperrt);
}

void TfrmNewsGroupPost::cmdPostenClick() {
  // Without a callback nothing would call postenBeendet, so the dialog must not lock itself.
  if (!posten) return;
  // Lock first: a callback that calls postenBeendet before returning would otherwise leave the
  // dialog locked.
  sperren(true);
  posten(betreff_->text(), text_->toPlainText());
}

void TfrmNewsGroupPost::postenBeendet(bool erfolgreich) {
  sperren(false);
  if (erfolgreich) accept();
}

}  // namespace zelvarin::app
