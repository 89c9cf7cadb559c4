// Sleep and resume through a stand-in login manager on a private bus.
#include "app/shell/Energie.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <atomic>

#include "support/QtUmgebung.h"
#include "support/PrivaterBus.h"

namespace zelvarin::app {
namespace {

// The manager's Inhibit: hands out the write end of a pipe and keeps the
// read end, which sees the end of the pipe once the lock is let go.
class Anmeldedienst : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
 public:
  std::atomic<int> leseEnde{-1};
  std::atomic<int> sperren{0};
 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString& art) {
    int rohr[2];
    if (art != "delay" || ::pipe(rohr) != 0) return {};
    leseEnde = rohr[0];
    ++sperren;
    QDBusUnixFileDescriptor fd(rohr[1]);  // a copy travels to the caller
    ::close(rohr[1]);
    return fd;
  }
};

// True when the pipe's other end has been closed everywhere.
bool losgelassen(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  return ::read(fd, &c, 1) == 0;
}

TEST(Energie, ASleepStopsTheJobBeforeTheLockIsLetGoAndTheResumeTakesItAgain) {
  test::PrivaterBus bus;
  QThread dienstThread;
  Anmeldedienst dienst;
  dienst.moveToThread(&dienstThread);
  dienstThread.start();
  auto dienstBus = QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "dienst");
  ASSERT_TRUE(dienstBus.isConnected());
  ASSERT_TRUE(dienstBus.registerObject("/org/freedesktop/login1", &dienst, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(dienstBus.registerService("org.freedesktop.login1"));
  auto programmBus = QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "programm");

  int schlafen = 0, aufwachen = 0;
  bool sperreBeimSchlafen = false;
  Energie energie([&] { ++schlafen; sperreBeimSchlafen = !losgelassen(dienst.leseEnde); }, [&] { ++aufwachen; },
                  programmBus);
  ASSERT_TRUE(energie.verbunden());
  EXPECT_EQ(dienst.sperren, 1);
  EXPECT_TRUE(energie.sperreGehalten());
  const int erste = dienst.leseEnde;

  auto signal = [&](bool beginnt) {
    auto m = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    m << beginnt;
    dienstBus.send(m);
  };
  signal(true);
  ASSERT_TRUE(test::ereignisseBis([&] { return schlafen == 1; }));
  EXPECT_TRUE(sperreBeimSchlafen);  // the job was stopped while the lock still held
  EXPECT_TRUE(test::ereignisseBis([&] { return losgelassen(erste); }));
  signal(false);
  ASSERT_TRUE(test::ereignisseBis([&] { return aufwachen == 1; }));
  EXPECT_EQ(dienst.sperren, 2);
  EXPECT_TRUE(energie.sperreGehalten());

  QDBusConnection::disconnectFromBus("programm");
  dienstBus.unregisterService("org.freedesktop.login1");
  QDBusConnection::disconnectFromBus("dienst");
  dienstThread.quit();
  dienstThread.wait();
  ::close(erste);
  if (dienst.leseEnde != erste) ::close(dienst.leseEnde);
}

TEST(Energie, WithoutALoginManagerNothingHappens) {
  test::PrivaterBus bus;
  auto programmBus = QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "ohne");
  Energie energie([] {}, [] {}, programmBus);
  EXPECT_FALSE(energie.sperreGehalten());
  QDBusConnection::disconnectFromBus("ohne");
}

}  // namespace
}  // namespace zelvarin::app

#include "Energie_gui.moc"
