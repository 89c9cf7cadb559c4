#pragma once
// The wait form that covers the main window while a page or a transfer is
// prepared: a picture and below it the last status text in red. Its showing
// sets the hand-shake flag; `WarteFormZeigen` waits for it, bounded, so the
// form is on the screen before the caller's work begins. GUI thread only.
#include <memory>

#include <QWidget>

namespace zelvarin::app {

struct Programmzustand;

class TfrmWarteForm : public QWidget {
  Q_OBJECT
 public:
  TfrmWarteForm(Programmzustand& zustand, QWidget* hauptfenster);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Programmzustand& zustand_;
};

// Sets the flag to 0, creates and shows the form with `text` (the last status
// text when empty), and processes events until the form is shown, at most
// about 2 s. The caller frees the form when its work is done.
std::unique_ptr<TfrmWarteForm> WarteFormZeigen(Programmzustand& zustand, QWidget* hauptfenster);

}  // namespace zelvarin::app
