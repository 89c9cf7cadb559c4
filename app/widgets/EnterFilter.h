#pragma once
// An event filter that runs an action on Enter (or Return) and swallows the
// key, for edits that act on Enter rather than on every keystroke. GUI
// thread only; the parent owns it.
#include <functional>

#include <QObject>

namespace zelvarin::app {

class EnterFilter : public QObject {
 public:
  EnterFilter(QObject* eltern, std::function<void()> tun) : QObject(eltern), tun_(std::move(tun)) {}
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  std::function<void()> tun_;
};

}  // namespace zelvarin::app
