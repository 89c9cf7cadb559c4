#pragma once
// The post dialog "Nachrichten verfassen ": subject and text of a new article
// or a reply. "Nachricht absenden" hands both to `posten` and locks the
// dialog until the newsreader calls postenBeendet: on success the dialog
// closes, on failure it stays open with the text, so nothing written is lost.
// GUI thread only.
#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace zelvarin::app {

class TfrmNewsGroupPost : public QDialog {
  Q_OBJECT
 public:
  // `antwort`: PostModus "1" (the memo gets the focus); `betreff` is PostBetreff.
  TfrmNewsGroupPost(QWidget* eltern, bool antwort, const QString& betreff, const QString& text);

  std::function<void(const QString& betreff, const QString& text)> posten;
  void postenBeendet(bool erfolgreich);

  QLineEdit* txtSubjekt() const { return betreff_; }
  QPlainTextEdit* txtCreateFile() const { return text_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void cmdPostenClick();
  void sperren(bool gesperrt);

  bool antwort_;
  QLineEdit* betreff_;
  QPlainTextEdit* text_;
  QToolButton* posten_;
  QToolButton* verlassen_;
};

}  // namespace zelvarin::app
