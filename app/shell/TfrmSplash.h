#pragma once
// The splash shown while the program starts. It stays at least the 3 s of
// its timer `tmrSplash` and until start-up has marked it done, whichever
// comes later, then closes and frees itself. GUI thread only.
#include <QWidget>

class QTimer;

namespace zelvarin::app {

class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* eltern = nullptr);
  bool InitializationDone() const { return fertig_; }
  void SetInitializationDone(bool wert);

  // The hand-over of a small installation: when "FInstZelv" under "Update\"
  // is "0", the updater beside the program is started with "TinyZelv", and
  // after 2000 ms the process ends. Returns when nothing is handed over.
  static void Uebergabe();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QTimer* tmrSplash_;
  bool fertig_ = false;
};

}  // namespace zelvarin::app
