/*
 * Hands file paths from a second start to the running instance over a local socket. The caller
 * tries uebergeben() first and calls lauschen() only when that fails. The sender's disconnect
 * marks the end of a message, and the receiver then splits the collected bytes into lines and
 * emits them once.
 */
#include "app/shell/Einzelinstanz.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace zelvarin::app {

namespace {
constexpr int kWarteMs = 2000;  // a running instance answers at once
}

Einzelinstanz::Einzelinstanz(QObject* eltern) : QObject(eltern), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      // Data may arrive in pieces; they are collected on the socket itself, so parallel senders do
      // not mix.
      connect(s, &QLocalSocket::readyRead, s, [s] { s->setProperty("daten", s->property("daten").toByteArray() + s->readAll()); });
      connect(s, &QLocalSocket::disconnected, this, [this, s] {
        // The socket is still valid here, as deleteLater waits for the event loop.
        const QByteArray daten = s->property("daten").toByteArray() + s->readAll();
        QStringList dateien;
        for (const QByteArray& zeile : daten.split('\n'))
          if (!zeile.isEmpty()) dateien << QString::fromUtf8(zeile);
        emit dateienEmpfangen(dateien);
      });
    }
  });
}

QString Einzelinstanz::adresse() {
  const QByteArray laufzeit = qgetenv("XDG_RUNTIME_DIR");
  if (!laufzeit.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(laufzeit)) && QFileInfo(laufzeit).isDir())
    return QString::fromLocal8Bit(laufzeit) + "/zelvarin.sock";
  return QDir::tempPath() + "/zelvarin-" + QString::number(getuid()) + ".sock";
}

bool Einzelinstanz::uebergeben(const QStringList& dateien) {
  QLocalSocket s;
  s.connectToServer(adresse());
  if (!s.waitForConnected(kWarteMs)) return false;
  QByteArray daten;
  for (const QString& d : dateien)
    if (!d.isEmpty()) daten += QFileInfo(d).absoluteFilePath().toUtf8() + '\n';
  // With no files nothing is written, yet the connection alone makes the receiver emit an empty
  // list.
  s.write(daten);
  s.flush();
  s.waitForBytesWritten(kWarteMs);
  s.disconnectFromServer();
  if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(kWarteMs);
  return true;
}

bool Einzelinstanz::lauschen() {
  if (server_->listen(adresse())) return true;
  // Nobody answers there (uebergeben failed before): a socket left by a crash.
  QLocalServer::removeServer(adresse());
  // The second attempt decides; its failure goes to the caller.
  return server_->listen(adresse());
}

}  // namespace zelvarin::app
