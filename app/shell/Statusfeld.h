#pragma once
// One text panel of the status bar, of the width `breite` the main window's
// layout gives it: wider while its text needs more and the bar has room,
// narrower when room is short and its text needs less, and only as wide as
// its text while it is frugal (`setzeGenuegsam`: another panel needs the
// room). Whenever it has less room than its text needs, it shows the text
// cut with "…" and the whole text as its tooltip. GUI thread only.
#include <QLabel>
#include <QString>

#include <algorithm>

namespace zelvarin::app {

class Statusfeld : public QLabel {
  Q_OBJECT
 public:
  Statusfeld(int breite, QWidget* eltern = nullptr);

  void setzeText(const QString& text);
  // The whole text, also while it is shown cut.
  const QString& volltext() const { return volltext_; }

  // The width the whole text needs, frame and indent included.
  int textBreite() const;
  // The width it asks for while not frugal.
  int normaleBreite() const { return std::max(textBreite(), breite_); }
  void setzeGenuegsam(bool genuegsam);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* ereignis) override;

 private:
  int textRaum() const;  // the width the text may take in the current size
  int raender() const;   // what the frame and the indent take of the width
  void kuerzen();

  int breite_;
  bool genuegsam_ = false;
  QString volltext_;
};

}  // namespace zelvarin::app
