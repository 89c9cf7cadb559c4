#pragma once
// Blocking TCP and TLS client streams with a connect time-out, an inactivity
// deadline on every read and write, and an abort that any thread may call: it
// makes the owner's current wait return at once and closes the connection.
//
// One thread owns a stream (connects, reads, writes, closes); only abbrechen()
// and abgebrochen() may be called from other threads.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

namespace zelvarin::platform {

enum class NetFehlerArt {
  NameUnbekannt,     // the host name does not resolve
  Verweigert,        // connection refused
  Zeitueberschreitung,  // connect time-out or inactivity deadline
  Abgebrochen,       // abbrechen() was called
  Zurueckgesetzt,    // the peer reset the connection
  Tls,               // handshake failed, certificate untrusted or for another name
  Sonstiges,         // any other socket error
};

class NetFehler : public std::runtime_error {
 public:
  NetFehler(NetFehlerArt art, const std::string& text) : std::runtime_error(text), art_(art) {}
  NetFehlerArt art() const { return art_; }

 private:
  NetFehlerArt art_;
};

// The trust settings of TLS connections: the system's CAs plus, optionally,
// the certificates of one PEM file. Shared by the streams that use it.
class TlsKontext {
 public:
  // caDatei empty: system CAs only. Throws NetFehler(Tls) when the file
  // cannot be read.
  explicit TlsKontext(const std::string& caDatei = {});
  ~TlsKontext();
  TlsKontext(const TlsKontext&) = delete;
  TlsKontext& operator=(const TlsKontext&) = delete;

  void* nativ() const { return ctx_; }  // the SSL_CTX

 private:
  void* ctx_ = nullptr;
};

// One address a host name resolves to, ready for socket() and connect().
struct NetAdresse {
  int familie = 0;
  int typ = 0;
  int protokoll = 0;
  sockaddr_storage adresse{};
  socklen_t laenge = 0;
};

// Resolves host:port into `ziel`; returns 0 or a getaddrinfo EAI_ code. It may
// block as long as it likes: the stream waits for it only up to its connect
// deadline or an abort and leaves it to finish alone. It therefore must not
// refer to anything that may go away before it returns.
using NetAufloeser =
    std::function<int(const std::string& host, const std::string& port, std::vector<NetAdresse>& ziel)>;

struct NetZeitlimits {
  std::chrono::milliseconds verbinden{30000};    // name lookup, TCP connect and TLS handshake together
  std::chrono::milliseconds inaktivitaet{60000};  // longest wait for any progress of a read or write
};

class NetStream {
 public:
  NetStream();
  ~NetStream();
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  // Connects to host:port (port as a number or service name). With a TLS
  // context the stream speaks TLS, sends SNI and checks the certificate chain
  // and that it is issued for `host`. Throws NetFehler; afterwards the stream
  // is closed. An abort before or during the call makes it fail.
  void verbinden(const std::string& host, const std::string& port, const NetZeitlimits& limits,
                 std::shared_ptr<TlsKontext> tls = nullptr);

  // Reads what is there, at most `max` bytes, waiting for the first byte up to
  // the inactivity deadline. Returns 0 when the peer closed the connection.
  // Throws NetFehler (time-out, abort, reset, TLS error). What it has read is
  // acknowledged to the peer at once, not after the kernel's delay.
  std::size_t lesen(char* ziel, std::size_t max);

  // Writes all of `daten`. Throws NetFehler.
  void schreiben(std::string_view daten);

  // Any thread, any time: the owner's wait (now or next) ends with
  // NetFehler(Abgebrochen) and the connection is shut down at once.
  void abbrechen();
  bool abgebrochen() const { return abgebrochen_.load(std::memory_order_acquire); }

  // Owner: closes the connection (idempotent) and clears the abort, so the
  // stream can connect again.
  void schliessen();
  bool offen() const { return fd_ >= 0; }
  // Owner, between reads and writes: the limits of what follows.
  void setzeZeitlimits(const NetZeitlimits& limits) { limits_ = limits; }
  bool istTls() const { return ssl_ != nullptr; }
  // Owner: whether the connection now acknowledges what arrives at once
  // (Linux TCP_QUICKACK, which each write of the connection may drop again).
  bool quittiertSofort() const;
  // Owner, before verbinden(): how host names are resolved (empty: getaddrinfo).
  // Numeric addresses never go through it.
  void setzeAufloeser(NetAufloeser aufloeser) { aufloeser_ = std::move(aufloeser); }

 private:
  enum class Warten { Lesen, Schreiben };
  void warte(Warten richtung, std::chrono::steady_clock::time_point frist);
  // Waits until `fd` shows `ereignisse`; false when `frist` passed first.
  bool bereit(int fd, short ereignisse, std::chrono::steady_clock::time_point frist);
  std::vector<NetAdresse> aufloesen(const std::string& host, const std::string& port,
                                    std::chrono::steady_clock::time_point frist);
  void tcpVerbinden(const std::string& host, const std::string& port,
                    std::chrono::steady_clock::time_point frist);
  void tlsHandschlag(const std::string& host, TlsKontext& tls,
                     std::chrono::steady_clock::time_point frist);
  [[noreturn]] void fehler(NetFehlerArt art, const std::string& text);
  void sofortQuittieren();
  void pruefeAbbruch();

  int fd_ = -1;
  int weckFd_ = -1;  // eventfd: abbrechen() wakes the owner's poll()
  void* ssl_ = nullptr;
  std::shared_ptr<TlsKontext> tls_;
  NetAufloeser aufloeser_;
  NetZeitlimits limits_;
  std::atomic<bool> abgebrochen_{false};
  std::mutex fdMutex_;  // abbrechen() shuts the socket down; the owner closes it
};

}  // namespace zelvarin::platform
