#pragma once
// Runs functions on the GUI thread for a worker that waits for each: the way
// a worker shows something in a window and goes on once it is shown. The
// hand-over uses a mutex and condition variable of our own around a posted
// event (never a blocking queued call), so it is visible to the thread
// sanitizer. Create the object on the GUI thread; call `warten` only from
// other threads (`spaeter` from any). An event still pending when the object goes is dropped and
// ends its wait unrun.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvarin::app {

class GuiAusfuehrer : public QObject {
 public:
  using QObject::QObject;

  void warten(std::function<void()> f) {
    auto z = std::make_shared<Zustand>();
    {
      std::lock_guard l(z->m);
      z->f = std::move(f);
    }
    posten(new Aufruf(z));
    std::unique_lock l(z->m);
    z->cv.wait(l, [&] { return z->fertig; });
  }
  // Runs `f` on the GUI thread later, without waiting. Any thread.
  void spaeter(std::function<void()> f) {
    auto z = std::make_shared<Zustand>();
    {
      std::lock_guard l(z->m);
      z->f = std::move(f);
    }
    posten(new Aufruf(z));
  }

 protected:
  bool event(QEvent* e) override {
    { std::lock_guard l(post_); }  // the event was made on the worker: see it whole
    if (e->type() != kTyp) return QObject::event(e);
    auto* a = static_cast<Aufruf*>(e);
    std::function<void()> f;
    {
      std::lock_guard l(a->z->m);
      f = std::move(a->z->f);
    }
    f();
    a->melden();
    return true;
  }

 private:
  struct Zustand {
    std::mutex m;
    std::condition_variable cv;
    std::function<void()> f;
    bool fertig = false;
  };
  static inline const QEvent::Type kTyp = static_cast<QEvent::Type>(QEvent::registerEventType());
  struct Aufruf : QEvent {
    explicit Aufruf(std::shared_ptr<Zustand> zustand) : QEvent(kTyp), z(std::move(zustand)) {}
    ~Aufruf() override { melden(); }
    void melden() {
      std::lock_guard l(z->m);
      z->fertig = true;
      z->cv.notify_all();
    }
    std::shared_ptr<Zustand> z;
  };
  void posten(Aufruf* a) {
    { std::lock_guard l(post_); }
    QCoreApplication::postEvent(this, a);
  }
  std::mutex post_;
};

}  // namespace zelvarin::app
