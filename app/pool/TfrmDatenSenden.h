#pragma once
// The dialog "Bewertung schreiben": the rated file's name, the rating text,
// "Text hochladen" and "Verlassen Nachrichtenerfassung". An empty text is
// refused in the dialog; otherwise `hochladen` gets the text and the caller
// answers with `beendet` once the store has run. GUI thread only.
#include <functional>

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace zelvarin::app {

class TfrmDatenSenden : public QDialog {
  Q_OBJECT
 public:
  TfrmDatenSenden(const QString& bewertungDatei, QWidget* eltern = nullptr);

  std::function<void(const QString& text)> hochladen;
  std::function<void(const QString& text)> fehler;  // the error box; tests replace it
  // The store's end: `schliessen` closes the dialog, else it stays for another try.
  void beendet(bool schliessen);
  QPlainTextEdit* text() const { return txtCreateFile_; }
  void tbtUploadClick();

 private:
  QPlainTextEdit* txtCreateFile_;
  QToolButton* tbtUpload_;
};

}  // namespace zelvarin::app
