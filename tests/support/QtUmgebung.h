#pragma once
// The Qt application of a GUI suite: created once before the first test (not
// while the tests are only listed), on the offscreen platform unless another
// is asked for, so the suites need no display. Helpers to let queued calls
// arrive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace zelvarin::test {

class QtUmgebung : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "zelvarin-gui-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtUmgebung = ::testing::AddGlobalTestEnvironment(new QtUmgebung);

// Processes events until `bedingung` holds, at most `ms`; its last value.
inline bool ereignisseBis(const std::function<bool()>& bedingung, int ms = 10000) {
  QElapsedTimer uhr;
  uhr.start();
  while (!bedingung()) {
    if (uhr.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void ereignisseVerarbeiten() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace zelvarin::test
