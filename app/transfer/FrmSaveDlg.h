#pragma once
// The folder-name dialog `frmSaveDlg`: asks for the name of a row's target
// folder and accepts only names of a fixed set of characters. Shown modally
// by the command "neuem Verzeichnis" on the GUI thread; its error boxes go
// through the caller's `Rueckfragen`, which must outlive the dialog.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvarin::app {

class Rueckfragen;

// The test of the OK button: a name that is empty once trimmed, one with a
// character outside the allowed set (as typed, so blanks count as allowed),
// and one made only of dots ("." and ".." are no folder) are refused.
enum class NamensPruefung { Gueltig, Leer, Ungueltig };
NamensPruefung VerzeichnisnamePruefen(const QString& name);
bool ZeichenErlaubt(QChar c);

class FrmSaveDlg : public QDialog {
  Q_OBJECT
 public:
  explicit FrmSaveDlg(Rueckfragen& fragen, QWidget* eltern = nullptr);

  // Presets `name`, shows the dialog modally; on OK the edit's text is put
  // back into `name` untrimmed, on cancel `name` stays as it was.
  int ShowModal(QString& name);

  QLineEdit* ed_filename() const { return ed_filename_; }
  QPushButton* btbtn_ok() const { return btbtn_ok_; }
  QPushButton* btbtn_cancel() const { return btbtn_cancel_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void btbtn_okClick();

  Rueckfragen& fragen_;
  QLabel* lbl_filename_;
  QLineEdit* ed_filename_;
  QPushButton* btbtn_ok_;
  QPushButton* btbtn_cancel_;
};

}  // namespace zelvarin::app
