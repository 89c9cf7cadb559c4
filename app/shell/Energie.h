#pragma once
// Sleep and resume from the login manager: while the program runs it holds a
// delay lock on sleep, so that on PrepareForSleep(true) a running job is
// stopped (the standby stop) before the lock is let go; PrepareForSleep(false)
// takes the lock again and resumes an interrupted job. Without a system bus
// or login manager nothing happens. GUI thread only.
#include <functional>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace zelvarin::app {

class Energie : public QObject {
  Q_OBJECT
 public:
  // `bus` is the system bus; tests hand a private one.
  Energie(std::function<void()> schlafen, std::function<void()> aufwachen,
          QDBusConnection bus = QDBusConnection::systemBus(), QObject* eltern = nullptr);
  bool verbunden() const { return verbunden_; }
  bool sperreGehalten() const { return sperre_.isValid(); }

 private slots:
  void PrepareForSleep(bool beginnt);

 private:
  void sperreNehmen();
  std::function<void()> schlafen_, aufwachen_;
  QDBusConnection bus_;
  QDBusUnixFileDescriptor sperre_;
  bool verbunden_ = false;
};

}  // namespace zelvarin::app
