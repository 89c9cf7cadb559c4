#pragma once
// The GUI thread's lateness probe of the window benchmarks: a 10 ms precise
// timer records how late each tick comes (its lateness over the 10 ms), and
// the quantiles of those lags. GUI thread only.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace zelvarin::bench {

inline double quantil(std::vector<double> werte, double q) {
  if (werte.empty()) return 0;
  std::sort(werte.begin(), werte.end());
  return werte[static_cast<std::size_t>(q * static_cast<double>(werte.size() - 1))];
}

class GuiVerspaetung {
 public:
  GuiVerspaetung() {
    messung_.setTimerType(Qt::PreciseTimer);
    messung_.setInterval(10);
    QObject::connect(&messung_, &QTimer::timeout, [this] {
      werte_.push_back(std::max(0.0, static_cast<double>(takt_.nsecsElapsed()) / 1e6 - 10.0));
      takt_.restart();
    });
  }
  void starten() {
    takt_.start();
    messung_.start();
  }
  void anhalten() { messung_.stop(); }
  const std::vector<double>& werte() const { return werte_; }
  double quantil(double q) const { return bench::quantil(werte_, q); }

 private:
  QTimer messung_;
  QElapsedTimer takt_;
  std::vector<double> werte_;
};

}  // namespace zelvarin::bench
