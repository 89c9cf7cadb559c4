#pragma once
// The status bar `stbStatus`: eight panels (0..7; 7 is the status text) and
// the total-progress gauge `prbGesamtDownload` over panel 1. The status text
// gets the room it needs first (the other panels give up what their texts do
// not need); a panel too narrow for its text shows it cut with "…" and whole
// as its tooltip. GUI thread only.
#include <array>

#include <QStatusBar>

class QProgressBar;

namespace zelvarin::app {

class Statusfeld;

class Statusleiste : public QStatusBar {
  Q_OBJECT
 public:
  explicit Statusleiste(QWidget* eltern = nullptr);
  void panel(int nummer, const QString& text);
  // The whole text of panel `nummer`, also while it is shown cut.
  QString panel(int nummer) const;
  void gauge(int minimum, int maximum, int position);
  void gaugeMaximum(int maximum);
  QProgressBar* gesamtFortschritt() const { return gauge_; }

 protected:
  void resizeEvent(QResizeEvent* ereignis) override;

 private:
  void raumVerteilen();

  std::array<Statusfeld*, 8> panels_{};
  QProgressBar* gauge_;
};

}  // namespace zelvarin::app
