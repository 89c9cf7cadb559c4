#pragma once
// The QApplication of a GUI test program: created before the first test and
// destroyed after the last, on the offscreen platform unless the environment
// names another. Include it once in each *_gui.cpp.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace zelvarin::test {

class QtUmgebung : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "zelvarin-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtUmgebung = ::testing::AddGlobalTestEnvironment(new QtUmgebung);

}  // namespace zelvarin::test
