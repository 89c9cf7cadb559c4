#pragma once
// The terms-of-use dialog: accepting stores "Disclaimer" "yes", declining
// stores "no" and asks the program to end; closing it otherwise changes
// neither. The terms come from "Daten/Lizenz.txt" in the program folder;
// when that is missing or empty the dialog says so and cannot be accepted.
// Shown modally by the start-up. GUI thread only.
#include <QDialog>

namespace zelvarin::app {

struct Programmzustand;

class TfrmLizenz : public QDialog {
  Q_OBJECT
 public:
  TfrmLizenz(Programmzustand& zustand, QWidget* eltern = nullptr);

 private:
  void antworten(bool einverstanden);
  Programmzustand& zustand_;
};

}  // namespace zelvarin::app
