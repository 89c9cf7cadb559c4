/*
 * Follows the login manager's sleep signal over D-Bus. The constructor subscribes first and takes
 * the delay lock only once that has worked; each signal then runs one of the two callbacks and
 * drops or retakes the lock.
 */
#include "app/shell/Energie.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace zelvarin::app {

namespace {
const char* const kDienst = "org.freedesktop.login1";
const char* const kPfad = "/org/freedesktop/login1";
const char* const kSchnittstelle = "org.freedesktop.login1.Manager";
}  // namespace

Energie::Energie(std::function<void()> schlafen, std::function<void()> aufwachen, QDBusConnection bus,
                 QObject* eltern)
    : QObject(eltern), schlafen_(std::move(schlafen)), aufwachen_(std::move(aufwachen)), bus_(std::move(bus)) {
  if (!bus_.isConnected()) return;
  verbunden_ = bus_.connect(kDienst, kPfad, kSchnittstelle, "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
  if (verbunden_) sperreNehmen();
}

void Energie::sperreNehmen() {
  QDBusInterface manager(kDienst, kPfad, kSchnittstelle, bus_);
  QDBusReply<QDBusUnixFileDescriptor> antwort =
      manager.call("Inhibit", "sleep", "Zelvarin", "Laufende Downloads werden angehalten", "delay");
  // A failed call leaves sperre_ as it was, which is empty at the start and after
  // PrepareForSleep(true), so sperreGehalten() then stays false.
  if (antwort.isValid()) sperre_ = antwort.value();
}

void Energie::PrepareForSleep(bool beginnt) {
  if (beginnt) {
    // The callback has to return first: clearing the descriptor closes it, and that ends the
    // delay.
    if (schlafen_) schlafen_();
    sperre_ = QDBusUnixFileDescriptor();  // lets the system sleep
  } else {
    sperreNehmen();
    if (aufwachen_) aufwachen_();
  }
}

}  // namespace zelvarin::app
