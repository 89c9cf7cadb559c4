/*
 * Settles by a file lock whether this process becomes the running instance or passes its files to
 * one, and holds both ends of that exchange. `starten` alternates between trying the lock and one
 * attempt to connect, until one of them settles the matter or the time is up. The winner's
 * `lauschen` opens the socket, `verbindungAnnehmen` gathers bytes until `entpacken` reports a
 * whole message, and `annehmen` passes the paths on or queues them for `setzeEmpfaenger`. The
 * sender uses plain socket calls under one common deadline and needs no event loop; the receiver
 * works through Qt's signals.
 */
#include "app/shell/Einzelinstanz.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace zelvarin::app {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

namespace {

constexpr char kKennung[4] = {'Z', 'V', 'I', '1'};
// Both limits are checked on reading, before the announced bytes are waited for, so a nonsensical
// count or length ends the message instead of letting the buffer grow.
constexpr std::uint32_t kHoechstensDateien = 1'000'000;
constexpr std::uint32_t kHoechstensPfadBytes = 65536;
constexpr int kVerbindungFristMs = 10000;  // a peer that sends nothing is dropped then

// Shifting fixes the byte order whatever the machine's own is: 258 goes out as 00 00 01 02.
void zahlAnhaengen(QByteArray& ziel, std::uint32_t n) {
  const char b[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
  ziel.append(b, 4);
}

// `p` must have four readable bytes. They are read as unsigned because a signed char of 0xFF would
// widen to -1 and set all the higher bits too.
std::uint32_t zahlLesen(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | u[3];
}

// The kernel supplies the peer's user, so nothing the peer sends can change it. A failed query
// counts as a different user.
bool gleicherBenutzer(int fd) {
  ucred peer{};
  socklen_t laenge = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &laenge) == 0 && peer.uid == ::geteuid();
}

// Rounded up so that a remaining 0.4 ms becomes 1 and `poll` does not spin with a zero timeout. A
// passed deadline gives 0, since a negative timeout would make `poll` wait forever.
int restMs(Uhr::time_point ende) {
  const auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - Uhr::now()).count();
  return rest > 0 ? static_cast<int>(rest) : 0;
}

// Waits for `ereignis` on `fd` until `ende`; false when the time is up.
bool warten(int fd, short ereignis, Uhr::time_point ende) {
  // The remaining time is computed anew in each round, so interrupting signals cannot stretch the
  // deadline.
  for (;;) {
    pollfd p{fd, ereignis, 0};
    const int r = ::poll(&p, 1, restMs(ende));
    // An error or hang-up on the socket also ends the wait with true; the `send` or `recv` that
    // follows then reports it.
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// The socket of the file, or -1 with errno set (ENOENT, ECONNREFUSED when
// nobody listens there).
int verbinden(const fs::path& socket) {
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  const std::string& pfad = socket.native();
  // The path must fit together with its terminating zero, hence `>=`; a longer one is refused
  // rather than cut short.
  if (pfad.size() >= sizeof adresse.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(adresse.sun_path, pfad.c_str(), pfad.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
    // `close` may overwrite errno, and the callers decide by it whether to try again.
    const int nummer = errno;
    ::close(fd);
    errno = nummer;
    return -1;
  }
  return fd;
}

// These two may pass: the socket file is not there yet, or it has no listener. Other errors are
// treated as final.
bool nochNiemand(int nummer) { return nummer == ENOENT || nummer == ECONNREFUSED; }

Einzelinstanz::Start fehler(std::string text) { return {Einzelinstanz::Rolle::Fehler, 0, std::move(text)}; }

}  // namespace

Einzelinstanz::Einzelinstanz(fs::path ordner, QObject* eltern) : QObject(eltern), ordner_(std::move(ordner)) {}

// The socket goes before the lock. In the other order a successor could take the lock and open its
// own socket, which this close might then remove.
Einzelinstanz::~Einzelinstanz() {
  if (server_) {
    server_->close();  // removes the socket file
    delete server_;
  }
  if (sperre_ >= 0) ::close(sperre_);  // releases the lock
}

// The single path "/a" becomes "ZVI1", 00 00 00 01, 00 00 00 02 and "/a", 14 bytes in all.
QByteArray Einzelinstanz::verpacken(const Dateien& dateien) {
  QByteArray daten(kKennung, 4);
  zahlAnhaengen(daten, static_cast<std::uint32_t>(dateien.size()));
  for (const auto& d : dateien) {
    zahlAnhaengen(daten, static_cast<std::uint32_t>(d.native().size()));
    daten.append(d.native().data(), static_cast<qsizetype>(d.native().size()));
  }
  return daten;
}

// Parses the buffer from its start at each call, so the caller keeps no position between arrivals.
// Use `dateien` on Fertig only; other results can leave the paths read so far in it.
Einzelinstanz::Lesen Einzelinstanz::entpacken(const QByteArray& daten, Dateien& dateien) {
  dateien.clear();
  const char* p = daten.constData();
  const std::size_t groesse = static_cast<std::size_t>(daten.size());
  if (groesse < 8) return std::memcmp(p, kKennung, groesse) == 0 ? Lesen::Unvollstaendig : Lesen::Kaputt;
  if (std::memcmp(p, kKennung, 4) != 0) return Lesen::Kaputt;
  const std::uint32_t anzahl = zahlLesen(p + 4);
  if (anzahl > kHoechstensDateien) return Lesen::Kaputt;
  std::size_t stelle = 8;
  for (std::uint32_t i = 0; i < anzahl; ++i) {
    // `stelle` never passes `groesse`, because each advance is checked first; the unsigned
    // subtraction therefore cannot wrap.
    if (groesse - stelle < 4) return Lesen::Unvollstaendig;
    const std::uint32_t laenge = zahlLesen(p + stelle);
    // The sender drops empty paths, so a length of zero marks a broken message.
    if (laenge == 0 || laenge > kHoechstensPfadBytes) return Lesen::Kaputt;
    stelle += 4;
    if (groesse - stelle < laenge) return Lesen::Unvollstaendig;
    dateien.emplace_back(std::string(p + stelle, laenge));
    stelle += laenge;
  }
  // Bytes after the last path make the message broken. A count of 0 with nothing behind it is a
  // complete, empty hand-over.
  return stelle == groesse ? Lesen::Fertig : Lesen::Kaputt;
}

Einzelinstanz::Start Einzelinstanz::starten(const Dateien& dateien, std::chrono::milliseconds frist) {
  const auto ende = Uhr::now() + frist;
  if (sperre_ < 0) {
    // The lock belongs to the open file, so a child program inheriting the descriptor would keep
    // it held after this process ends; O_CLOEXEC prevents that. O_NOFOLLOW refuses a symbolic link
    // in the file's place.
    sperre_ = ::open((ordner_ / "zelvarin.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (sperre_ < 0)
      return fehler("Die Sperrdatei in \"" + ordner_.string() + "\" kann nicht geöffnet werden: " +
                    std::strerror(errno));
  }
  // Whoever holds the lock is the instance; its socket may not listen yet,
  // and it may end meanwhile, so lock and hand-over are tried in turn.
  for (;;) {
    if (::flock(sperre_, LOCK_EX | LOCK_NB) == 0) {
      // The lock alone makes this the first instance. If listening fails the role stays Erste and
      // `fehler` carries the reason.
      Start start{Rolle::Erste, 0, {}};
      lauschen(start.fehler);
      return start;
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return fehler(std::string("Die Sperrdatei kann nicht gesperrt werden: ") + std::strerror(errno));
    bool niemand = false;
    Start s = uebergebenBis(socketPfad(), dateien, ende, false, niemand);
    // Only a missing listener leads back to the lock, whose holder may have ended meanwhile. A
    // success or any other failure is returned at once.
    if (!niemand || restMs(ende) == 0) return s;
    ::poll(nullptr, 0, 20);
  }
}

bool Einzelinstanz::lauschen(std::string& fehlerText) {
  const fs::path pfad = socketPfad();
  // A socket left at its place by an instance that ended without closing it;
  // but one that answers belongs to a live process and stays.
  if (const int fd = verbinden(pfad); fd >= 0) {
    ::close(fd);
    fehlerText = "Unter \"" + pfad.string() + "\" lauscht bereits ein anderes Programm.";
    return false;
  }
  std::error_code ec;
  // `exists` follows links and is false for a dangling one, hence the separate link test. A real
  // directory is left in place.
  if (fs::is_symlink(pfad, ec) || (fs::exists(pfad, ec) && !fs::is_directory(pfad, ec))) fs::remove(pfad, ec);
  server_ = new QLocalServer;
  connect(server_, &QLocalServer::newConnection, this, &Einzelinstanz::verbindungAnnehmen);
  if (server_->listen(QString::fromStdString(pfad.string()))) return true;
  fehlerText = "Der Zelvarin kann keine Dateien weiterer Starts empfangen: " + server_->errorString().toStdString();
  delete server_;
  server_ = nullptr;
  return false;
}

void Einzelinstanz::verbindungAnnehmen() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    // Deleting the socket also removes its child timer and the connection below that holds the
    // buffer.
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!gleicherBenutzer(static_cast<int>(s->socketDescriptor()))) {
      s->abort();
      continue;
    }
    auto puffer = std::make_shared<QByteArray>();
    auto* frist = new QTimer(s);
    frist->setSingleShot(true);
    // The limit covers the whole message; bytes arriving in pieces do not restart it.
    connect(frist, &QTimer::timeout, s, &QLocalSocket::abort);
    frist->start(kVerbindungFristMs);
    connect(s, &QLocalSocket::readyRead, this, [this, s, puffer, frist] {
      *puffer += s->readAll();
      Dateien dateien;
      const Lesen stand = entpacken(*puffer, dateien);
      if (stand == Lesen::Unvollstaendig) return;
      frist->stop();
      QByteArray antwort;
      // A broken message is answered with 0, so the sender still learns that nothing was taken.
      zahlAnhaengen(antwort, stand == Lesen::Fertig ? static_cast<std::uint32_t>(annehmen(dateien)) : 0u);
      puffer->clear();
      s->write(antwort);
      s->disconnectFromServer();  // after the answer is written
    });
  }
}

std::size_t Einzelinstanz::annehmen(const Dateien& dateien) {
  if (!empfaenger_) {
    wartend_.insert(wartend_.end(), dateien.begin(), dateien.end());
    return dateien.size();
  }
  return empfaenger_(dateien);
}

void Einzelinstanz::setzeEmpfaenger(Empfaenger empfaenger) {
  empfaenger_ = std::move(empfaenger);
  // The queue is emptied before the call, so a receiver that leads back here cannot get the same
  // files twice. Its count is dropped because those senders were answered when the files were
  // queued.
  if (empfaenger_ && !wartend_.empty()) empfaenger_(std::exchange(wartend_, {}));
}

Einzelinstanz::Start Einzelinstanz::uebergeben(const fs::path& socket, const Dateien& dateien,
                                               std::chrono::milliseconds frist) {
  bool niemand = false;
  return uebergebenBis(socket, dateien, Uhr::now() + frist, true, niemand);
}

Einzelinstanz::Start Einzelinstanz::uebergebenBis(const fs::path& socket, const Dateien& dateien,
                                                  Uhr::time_point ende, bool wiederholen, bool& niemand) {
  int fd = -1;
  for (;;) {
    fd = verbinden(socket);
    if (fd >= 0) break;
    niemand = nochNiemand(errno);
    if (!niemand) return fehler(std::string("Keine Verbindung zum laufenden Zelvarin: ") + std::strerror(errno));
    if (!wiederholen || restMs(ende) == 0) return fehler("Der laufende Zelvarin antwortet nicht.");
    ::poll(nullptr, 0, 20);
  }
  // From here a listener was reached, so later failures count as final and `starten` does not send
  // the files a second time.
  niemand = false;
  struct Schliessen {
    int fd;
    ~Schliessen() { ::close(fd); }
  } schliessen{fd};
  if (!gleicherBenutzer(fd))
    return fehler("Der Socket \"" + socket.string() + "\" gehört nicht diesem Benutzer; nichts wurde übergeben.");
  Dateien absolut;
  // Relative paths are resolved here because the receiving process may have another working
  // directory. A path that cannot be resolved travels as given.
  for (const auto& d : dateien) {
    if (d.empty()) continue;
    std::error_code ec;
    const fs::path a = fs::absolute(d, ec);
    absolut.push_back(ec ? d : a);
  }
  const QByteArray daten = verpacken(absolut);
  // `send` may take only part of the data. MSG_DONTWAIT leaves the waiting to `warten` and its
  // deadline; MSG_NOSIGNAL turns a closed connection into an error instead of a signal that would
  // end the process.
  for (qsizetype gesendet = 0; gesendet < daten.size();) {
    if (!warten(fd, POLLOUT, ende)) return fehler("Der laufende Zelvarin antwortet nicht.");
    const ssize_t n = ::send(fd, daten.constData() + gesendet, static_cast<std::size_t>(daten.size() - gesendet),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return fehler("Die Verbindung zum laufenden Zelvarin ist abgebrochen.");
    gesendet += n;
  }
  char antwort[4];
  // The four bytes may arrive split. A `recv` of 0 means the other side closed before answering in
  // full.
  for (std::size_t gelesen = 0; gelesen < sizeof antwort;) {
    if (!warten(fd, POLLIN, ende)) return fehler("Der laufende Zelvarin antwortet nicht.");
    const ssize_t n = ::recv(fd, antwort + gelesen, sizeof antwort - gelesen, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return fehler("Die Verbindung zum laufenden Zelvarin ist abgebrochen.");
    gelesen += static_cast<std::size_t>(n);
  }
  return {Rolle::Uebergeben, zahlLesen(antwort), {}};
}

// With 5 files sent and 3 taken the text says 3 of 5. Erste gives no message here, even when its
// `fehler` is filled.
std::optional<std::string> Einzelinstanz::meldung(const Start& start, std::size_t gesendet) {
  if (start.rolle == Rolle::Fehler)
    return "Zelvarin läuft bereits, aber die Dateien konnten nicht übergeben werden. " + start.fehler;
  if (start.rolle == Rolle::Uebergeben && start.uebernommen < gesendet)
    return "Der laufende Zelvarin hat nur " + std::to_string(start.uebernommen) + " von " +
           std::to_string(gesendet) + " Dateien übernommen.";
  return std::nullopt;
}

}  // namespace zelvarin::app
