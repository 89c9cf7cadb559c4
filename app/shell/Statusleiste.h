#pragma once
// The status bar `stbStatus`: eight panels (0..7; 7 is the status text) and
// the total-progress gauge `prbGesamtDownload` over panel 1. GUI thread only.
#include <array>

#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace zelvarin::app {

class Statusleiste : public QStatusBar {
  Q_OBJECT
 public:
  explicit Statusleiste(QWidget* eltern = nullptr);
  void panel(int nummer, const QString& text);
  QString panel(int nummer) const;
  void gauge(int minimum, int maximum, int position);
  void gaugeMaximum(int maximum);
  QProgressBar* gesamtFortschritt() const { return gauge_; }

 private:
  std::array<QLabel*, 8> panels_{};
  QProgressBar* gauge_;
};

}  // namespace zelvarin::app
