#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

namespace zelvarin::platform {

namespace {

using Uhr = std::chrono::steady_clock;

// OpenSSL writes to its socket with write(); a peer that has gone must give
// EPIPE, not end the program.
void sigpipeAus() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { std::signal(SIGPIPE, SIG_IGN); });
}

std::string tlsFehlertext() {
  char puffer[256];
  unsigned long code = ERR_get_error();
  if (code == 0) return "TLS-Fehler";
  ERR_error_string_n(code, puffer, sizeof puffer);
  ERR_clear_error();
  return puffer;
}

bool istIpAdresse(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

SSL* alsSsl(void* p) { return static_cast<SSL*>(p); }

// A host that drops the SYN silently must not use up the whole connect limit:
// every address gets its share of what is left, but no less than this.
constexpr std::chrono::milliseconds kMindestAnteilJeAdresse{2000};

int getaddrinfoAufloesen(const std::string& host, const std::string& port, int flags,
                         std::vector<NetAdresse>& ziel) {
  addrinfo hinweis{};
  hinweis.ai_family = AF_UNSPEC;
  hinweis.ai_socktype = SOCK_STREAM;
  hinweis.ai_flags = flags;
  addrinfo* liste = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hinweis, &liste);
  if (rc != 0) return rc;
  for (addrinfo* a = liste; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetAdresse n;
    n.familie = a->ai_family;
    n.typ = a->ai_socktype;
    n.protokoll = a->ai_protocol;
    std::memcpy(&n.adresse, a->ai_addr, a->ai_addrlen);
    n.laenge = a->ai_addrlen;
    ziel.push_back(n);
  }
  ::freeaddrinfo(liste);
  return 0;
}

// One lookup on its own thread. Whoever is last to let go of it - the waiting
// stream or the worker of a lookup the stream gave up on - frees it.
struct Namenssuche {
  Namenssuche() : fertigFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Namenssuche() {
    if (fertigFd >= 0) ::close(fertigFd);
  }
  int fertigFd;
  std::mutex mutex;
  int rc = EAI_FAIL;
  std::vector<NetAdresse> adressen;
};

}  // namespace

TlsKontext::TlsKontext(const std::string& caDatei) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) throw NetFehler(NetFehlerArt::Tls, tlsFehlertext());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // A server that closes without close_notify has simply closed: whether a
  // reply was complete is the protocol's judgement, not the TLS layer's.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Read whole socket buffers at once instead of one record header at a time.
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_default_read_buffer_len(ctx, 256 * 1024);
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
  if (!caDatei.empty() && SSL_CTX_load_verify_locations(ctx, caDatei.c_str(), nullptr) != 1) {
    std::string text = "CA-Datei " + caDatei + " nicht lesbar: " + tlsFehlertext();
    SSL_CTX_free(ctx);
    throw NetFehler(NetFehlerArt::Tls, text);
  }
  ctx_ = ctx;
}

TlsKontext::~TlsKontext() { SSL_CTX_free(static_cast<SSL_CTX*>(ctx_)); }

NetStream::NetStream() {
  sigpipeAus();
  weckFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (weckFd_ < 0) throw NetFehler(NetFehlerArt::Sonstiges, std::strerror(errno));
}

NetStream::~NetStream() {
  schliessen();
  ::close(weckFd_);
}

void NetStream::abbrechen() {
  std::lock_guard lock(fdMutex_);
  abgebrochen_.store(true, std::memory_order_release);
  std::uint64_t eins = 1;
  [[maybe_unused]] auto n = ::write(weckFd_, &eins, sizeof eins);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void NetStream::schliessen() {
  if (ssl_) {
    if (!abgebrochen()) {
      SSL_shutdown(alsSsl(ssl_));  // one try: a close_notify when it fits into the socket
      ERR_clear_error();
    }
    SSL_free(alsSsl(ssl_));
    ssl_ = nullptr;
  }
  tls_.reset();
  std::lock_guard lock(fdMutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::uint64_t zaehler;
  while (::read(weckFd_, &zaehler, sizeof zaehler) > 0) {
  }
  abgebrochen_.store(false, std::memory_order_release);
}

void NetStream::fehler(NetFehlerArt art, const std::string& text) { throw NetFehler(art, text); }

// Servers that write a reply in several small pieces without TCP_NODELAY (INN
// does) send the next piece only once the last one is acknowledged, and the
// kernel holds back that acknowledgement by up to 40 ms on a connection that
// answers what it receives, as a client does. It therefore acknowledges at
// once: TCP_QUICKACK sends the held-back acknowledgement now, but lasts only
// until the connection sends again, so it is set after every read.
void NetStream::sofortQuittieren() {
  int ein = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &ein, sizeof ein);
}

bool NetStream::quittiertSofort() const {
  int wert = 0;
  socklen_t laenge = sizeof wert;
  return fd_ >= 0 && ::getsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &wert, &laenge) == 0 && wert != 0;
}

void NetStream::pruefeAbbruch() {
  if (abgebrochen()) fehler(NetFehlerArt::Abgebrochen, "Verbindung abgebrochen");
}

bool NetStream::bereit(int fd, short ereignisse, Uhr::time_point frist) {
  pollfd fds[2] = {{fd, ereignisse, 0}, {weckFd_, POLLIN, 0}};
  for (;;) {
    pruefeAbbruch();
    auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - Uhr::now()).count();
    if (rest <= 0) return false;
    int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(rest + 1, 1 << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      fehler(NetFehlerArt::Sonstiges, std::strerror(errno));
    }
    pruefeAbbruch();
    if (n > 0 && fds[0].revents != 0) return true;
  }
}

void NetStream::warte(Warten richtung, Uhr::time_point frist) {
  if (!bereit(fd_, static_cast<short>(richtung == Warten::Lesen ? POLLIN : POLLOUT), frist)) {
    fehler(NetFehlerArt::Zeitueberschreitung, "Zeitüberschreitung: der Server antwortet nicht");
  }
}

void NetStream::verbinden(const std::string& host, const std::string& port,
                          const NetZeitlimits& limits, std::shared_ptr<TlsKontext> tls) {
  if (offen()) fehler(NetFehlerArt::Sonstiges, "Bereits verbunden");
  limits_ = limits;
  auto frist = Uhr::now() + limits.verbinden;
  // An attempt that fails, by whatever error, leaves the stream closed; the
  // error passes on to the caller.
  struct Versuch {
    NetStream& stream;
    bool verbunden = false;
    ~Versuch() {
      if (verbunden) return;
      const bool abbruch = stream.abgebrochen();
      stream.schliessen();
      // An abort that ended the attempt stays visible to the owner's next wait.
      if (abbruch) stream.abgebrochen_.store(true, std::memory_order_release);
    }
  } versuch{*this};
  tcpVerbinden(host, port, frist);
  if (tls) tlsHandschlag(host, *tls, frist);
  tls_ = std::move(tls);
  versuch.verbunden = true;
}

std::vector<NetAdresse> NetStream::aufloesen(const std::string& host, const std::string& port,
                                             Uhr::time_point frist) {
  pruefeAbbruch();
  std::vector<NetAdresse> adressen;
  int rc = getaddrinfoAufloesen(host, port, AI_NUMERICHOST, adressen);
  if (rc == EAI_NONAME) {
    // A real name: the resolver may hang for its own time-outs, which must
    // neither stretch the connect limit nor hold up an abort.
    auto suche = std::make_shared<Namenssuche>();
    if (suche->fertigFd < 0) fehler(NetFehlerArt::Sonstiges, std::strerror(errno));
    NetAufloeser aufloeser = aufloeser_;
    if (!aufloeser) {
      aufloeser = [](const std::string& h, const std::string& p, std::vector<NetAdresse>& ziel) {
        return getaddrinfoAufloesen(h, p, 0, ziel);
      };
    }
    try {
      std::thread([suche, aufloeser = std::move(aufloeser), host, port] {
        std::vector<NetAdresse> ergebnis;
        int code = aufloeser(host, port, ergebnis);
        {
          std::lock_guard lock(suche->mutex);
          suche->rc = code;
          suche->adressen = std::move(ergebnis);
        }
        std::uint64_t eins = 1;
        [[maybe_unused]] auto n = ::write(suche->fertigFd, &eins, sizeof eins);
      }).detach();
    } catch (const std::system_error& e) {
      fehler(NetFehlerArt::Sonstiges, "Namensauflösung nicht startbar: " + std::string(e.what()));
    }
    if (!bereit(suche->fertigFd, POLLIN, frist)) {
      fehler(NetFehlerArt::Zeitueberschreitung,
             "Zeitüberschreitung: die Namensauflösung von " + host + " antwortet nicht");
    }
    std::lock_guard lock(suche->mutex);
    rc = suche->rc;
    adressen = std::move(suche->adressen);
  }
  if (rc != 0) {
    fehler(rc == EAI_SERVICE ? NetFehlerArt::Sonstiges : NetFehlerArt::NameUnbekannt,
           "Adresse " + host + ":" + port + " nicht auflösbar: " + gai_strerror(rc));
  }
  if (adressen.empty()) {
    fehler(NetFehlerArt::NameUnbekannt, "Adresse " + host + ":" + port + " nicht auflösbar");
  }
  return adressen;
}

void NetStream::tcpVerbinden(const std::string& host, const std::string& port, Uhr::time_point frist) {
  std::vector<NetAdresse> adressen = aufloesen(host, port, frist);
  int letzterFehler = ECONNREFUSED;
  for (std::size_t i = 0; i < adressen.size(); ++i) {
    const NetAdresse& a = adressen[i];
    int fd = ::socket(a.familie, a.typ | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protokoll);
    if (fd < 0) {
      letzterFehler = errno;
      continue;
    }
    {
      std::lock_guard lock(fdMutex_);
      fd_ = fd;
    }
    int ein = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.adresse), a.laenge) != 0) {
      if (errno != EINPROGRESS) {
        letzterFehler = errno;
      } else {
        auto jetzt = Uhr::now();
        auto rest = std::max(frist - jetzt, Uhr::duration::zero());
        auto anteil = std::min<Uhr::duration>(
            rest, std::max<Uhr::duration>(rest / static_cast<long>(adressen.size() - i),
                                          kMindestAnteilJeAdresse));
        if (!bereit(fd, POLLOUT, jetzt + anteil)) {
          letzterFehler = ETIMEDOUT;
        } else {
          socklen_t laenge = sizeof letzterFehler;
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &letzterFehler, &laenge) != 0) letzterFehler = errno;
        }
      }
      if (letzterFehler != 0) {
        {
          std::lock_guard lock(fdMutex_);
          ::close(fd_);
          fd_ = -1;
        }
        pruefeAbbruch();
        if (Uhr::now() >= frist) break;
        continue;
      }
    }
    return;
  }
  if (letzterFehler == ETIMEDOUT) {
    fehler(NetFehlerArt::Zeitueberschreitung, "Zeitüberschreitung: der Server antwortet nicht");
  }
  fehler(letzterFehler == ECONNREFUSED ? NetFehlerArt::Verweigert : NetFehlerArt::Sonstiges,
         "Verbindung zu " + host + ":" + port + " fehlgeschlagen: " + std::strerror(letzterFehler));
}

void NetStream::tlsHandschlag(const std::string& host, TlsKontext& tls, Uhr::time_point frist) {
  ERR_clear_error();
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tls.nativ()));
  if (!ssl) fehler(NetFehlerArt::Tls, tlsFehlertext());
  ssl_ = ssl;
  SSL_set_fd(ssl, fd_);
  if (istIpAdresse(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl, host.c_str());
  }
  for (;;) {
    int rc = SSL_connect(ssl);
    if (rc == 1) return;
    int art = SSL_get_error(ssl, rc);
    if (art == SSL_ERROR_WANT_READ) {
      warte(Warten::Lesen, frist);
    } else if (art == SSL_ERROR_WANT_WRITE) {
      warte(Warten::Schreiben, frist);
    } else {
      pruefeAbbruch();
      long pruefung = SSL_get_verify_result(ssl);
      std::string text = pruefung != X509_V_OK
                             ? std::string("Zertifikat von ") + host + " abgelehnt: " +
                                   X509_verify_cert_error_string(pruefung)
                             : "TLS-Verbindung zu " + host + " fehlgeschlagen: " + tlsFehlertext();
      ERR_clear_error();
      fehler(NetFehlerArt::Tls, text);
    }
  }
}

std::size_t NetStream::lesen(char* ziel, std::size_t max) {
  pruefeAbbruch();
  if (!offen()) fehler(NetFehlerArt::Sonstiges, "Nicht verbunden");
  auto frist = Uhr::now() + limits_.inaktivitaet;
  if (!ssl_) {
    for (;;) {
      ssize_t n = ::recv(fd_, ziel, max, 0);
      if (n > 0) sofortQuittieren();
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        warte(Warten::Lesen, frist);
      } else if (errno != EINTR) {
        pruefeAbbruch();
        fehler(errno == ECONNRESET ? NetFehlerArt::Zurueckgesetzt : NetFehlerArt::Sonstiges,
               std::strerror(errno));
      }
    }
  }
  // TLS hands out one record per call; keep taking records while they are
  // already here, so the caller sees big blocks.
  SSL* ssl = alsSsl(ssl_);
  std::size_t gesamt = 0;
  ERR_clear_error();
  for (;;) {
    std::size_t n = 0;
    int rc = SSL_read_ex(ssl, ziel + gesamt, max - gesamt, &n);
    if (rc == 1) {
      gesamt += n;
      if (gesamt == max) {
        sofortQuittieren();
        return gesamt;
      }
      continue;
    }
    int art = SSL_get_error(ssl, rc);
    if (art == SSL_ERROR_WANT_READ || art == SSL_ERROR_WANT_WRITE) {
      // Also before waiting for the rest of a record: its first bytes were read.
      sofortQuittieren();
      if (gesamt > 0) return gesamt;
      warte(art == SSL_ERROR_WANT_READ ? Warten::Lesen : Warten::Schreiben, frist);
    } else if (art == SSL_ERROR_ZERO_RETURN) {
      return gesamt;
    } else {
      pruefeAbbruch();
      if (gesamt > 0) return gesamt;  // the error shows again on the next call
      if (art == SSL_ERROR_SYSCALL && errno == ECONNRESET) {
        ERR_clear_error();
        fehler(NetFehlerArt::Zurueckgesetzt, std::strerror(ECONNRESET));
      }
      fehler(NetFehlerArt::Tls, tlsFehlertext());
    }
  }
}

void NetStream::schreiben(std::string_view daten) {
  pruefeAbbruch();
  if (!offen()) fehler(NetFehlerArt::Sonstiges, "Nicht verbunden");
  auto frist = Uhr::now() + limits_.inaktivitaet;
  while (!daten.empty()) {
    std::size_t n = 0;
    if (!ssl_) {
      ssize_t r = ::send(fd_, daten.data(), daten.size(), MSG_NOSIGNAL);
      if (r >= 0) {
        n = static_cast<std::size_t>(r);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        warte(Warten::Schreiben, frist);
      } else if (errno != EINTR) {
        pruefeAbbruch();
        fehler(errno == ECONNRESET || errno == EPIPE ? NetFehlerArt::Zurueckgesetzt
                                                     : NetFehlerArt::Sonstiges,
               std::strerror(errno));
      }
    } else {
      ERR_clear_error();
      SSL* ssl = alsSsl(ssl_);
      if (SSL_write_ex(ssl, daten.data(), daten.size(), &n) != 1) {
        n = 0;
        int art = SSL_get_error(ssl, 0);
        if (art == SSL_ERROR_WANT_WRITE) {
          warte(Warten::Schreiben, frist);
        } else if (art == SSL_ERROR_WANT_READ) {
          warte(Warten::Lesen, frist);
        } else {
          pruefeAbbruch();
          fehler(NetFehlerArt::Tls, tlsFehlertext());
        }
      }
    }
    if (n > 0) {
      daten.remove_prefix(n);
      frist = Uhr::now() + limits_.inaktivitaet;
    }
  }
}

}  // namespace zelvarin::platform
