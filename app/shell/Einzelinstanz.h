#pragma once
// One instance per user: the first start listens on a local socket that only
// this user can reach (in $XDG_RUNTIME_DIR, else in the temporary folder with
// user-only access); a second start hands its files, made absolute, to it
// and ends. One file path per line, UTF-8. GUI thread only.
#include <QObject>
#include <QStringList>

class QLocalServer;

namespace zelvarin::app {

class Einzelinstanz : public QObject {
  Q_OBJECT
 public:
  explicit Einzelinstanz(QObject* eltern = nullptr);
  // The socket of the current user.
  static QString adresse();
  // Hands `dateien` (made absolute against the current folder) to a running
  // instance; true when one took them.
  static bool uebergeben(const QStringList& dateien);
  // Starts listening; a socket left behind by an instance that crashed is
  // replaced. False when the socket cannot be created.
  bool lauschen();

 signals:
  void dateienEmpfangen(const QStringList& dateien);

 private:
  QLocalServer* server_;
};

}  // namespace zelvarin::app
