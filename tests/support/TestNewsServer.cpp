/*
 * Runs an NNTP server on one acceptor thread, annehmen, plus one thread per admitted connection,
 * bediene. That thread splits the input into lines, looks for a rule with regelFuer, takes the
 * reply from the rule or from antwortAuf, and hands it to sende, which also plays out the rule's
 * disturbance. mutex_ guards rules, articles, logs, counters and the connection list; replies are
 * written without it, so a stalled client does not hold up the others. cv_ reports both the stop
 * and changes of the counters. The certificates are built on first use and shared by the whole
 * process.
 */
#include "support/TestNewsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/base/Logging.h"
#include "platform/text.h"

namespace zelvarin::test {

namespace {

constexpr std::size_t MaxBefehle = 1000000;  // the command log stops growing here

// ---- Certificates, made once per test process --------------------------------

struct Zertifikate {
  // Two separate CAs and one server key. The three server certificates all carry that key and
  // differ only in names and issuer.
  EVP_PKEY* caSchluessel = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* fremdSchluessel = nullptr;
  X509* fremdCa = nullptr;
  EVP_PKEY* serverSchluessel = nullptr;
  X509* gueltig = nullptr;
  X509* falscherName = nullptr;
  X509* unbekannt = nullptr;
  TempDir ordner;
  std::filesystem::path caPfad;
};

void pruefe(bool ok, const char* was) {
  if (!ok) throw std::runtime_error(std::string("Testzertifikat: ") + was + " fehlgeschlagen");
}

// X509_add_ext stores its own copy, so the extension made here is freed again. Position -1 appends
// it.
void erweiterung(X509* x, X509V3_CTX& ctx, int nid, const char* wert) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, wert);
  pruefe(ext != nullptr, "Erweiterung");
  X509_add_ext(x, ext, -1);
  X509_EXTENSION_free(ext);
}

// Without an `aussteller` the result is a self-signed CA: the caller then passes the certificate's
// own key as `ausstellerSchluessel`, and `altNamen` is not read, so it may be null. With one, the
// result is a server certificate.
X509* zertifikat(EVP_PKEY* schluessel, const char* name, EVP_PKEY* ausstellerSchluessel, X509* aussteller,
                 const char* altNamen) {
  static std::atomic<long> seriennummer{1};
  X509* x = X509_new();
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  // The counter gives every certificate of the process its own serial number, as an issuer must
  // not use one twice.
  ASN1_INTEGER_set(X509_get_serialNumber(x), seriennummer++);
  // Valid from one hour ago until five years of 365 days from now.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365 * 5);
  X509_set_pubkey(x, schluessel);
  X509_NAME* subjekt = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subjekt, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509_set_issuer_name(x, aussteller ? X509_get_subject_name(aussteller) : subjekt);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The key identifier "hash" below is computed from the public key of the subject named here, so
  // X509_set_pubkey has to come before the extensions.
  X509V3_set_ctx(&ctx, aussteller ? aussteller : x, x, nullptr, nullptr, 0);
  if (!aussteller) {
    erweiterung(x, ctx, NID_basic_constraints, "critical,CA:TRUE");
    erweiterung(x, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    erweiterung(x, ctx, NID_subject_key_identifier, "hash");
  } else {
    erweiterung(x, ctx, NID_basic_constraints, "CA:FALSE");
    erweiterung(x, ctx, NID_subject_alt_name, altNamen);
    erweiterung(x, ctx, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last: the signature covers all fields above, and a later change would make it
  // invalid.
  pruefe(X509_sign(x, ausstellerSchluessel, EVP_sha256()) > 0, "Signatur");
  return x;
}

Zertifikate& zertifikate() {
  // The static initialiser runs once even when several threads get here together. If it throws,
  // the next call tries again. The object is not deleted, so the pointers handed out stay usable
  // until the process ends.
  static Zertifikate* z = [] {
    auto* neu = new Zertifikate;
    neu->caSchluessel = EVP_EC_gen("P-256");
    neu->fremdSchluessel = EVP_EC_gen("P-256");
    neu->serverSchluessel = EVP_EC_gen("P-256");
    pruefe(neu->caSchluessel && neu->fremdSchluessel && neu->serverSchluessel, "Schlüssel");
    neu->ca = zertifikat(neu->caSchluessel, "Zelvarin Test-CA", neu->caSchluessel, nullptr, nullptr);
    neu->fremdCa = zertifikat(neu->fremdSchluessel, "Fremde Test-CA", neu->fremdSchluessel, nullptr, nullptr);
    const char* lokal = "DNS:localhost,IP:127.0.0.1";
    neu->gueltig = zertifikat(neu->serverSchluessel, "localhost", neu->caSchluessel, neu->ca, lokal);
    // The other name stands in both the CN and the alternative names, so neither matches localhost
    // or 127.0.0.1.
    neu->falscherName = zertifikat(neu->serverSchluessel, "falsch.example", neu->caSchluessel, neu->ca,
                                   "DNS:falsch.example");
    neu->unbekannt = zertifikat(neu->serverSchluessel, "localhost", neu->fremdSchluessel, neu->fremdCa, lokal);
    neu->caPfad = neu->ordner / "test-ca.pem";
    FILE* f = std::fopen(neu->caPfad.c_str(), "w");
    pruefe(f != nullptr, "CA-Datei");
    PEM_write_X509(f, neu->ca);
    std::fclose(f);
    return neu;
  }();
  return *z;
}

// A listening socket on 127.0.0.1 with a free port.
int lausche(int warteschlange, sockaddr_in& adresse) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which lets the kernel choose a free one; getsockname below then writes the
  // chosen port back into `adresse` for the caller.
  adresse = {};
  adresse.sin_family = AF_INET;
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t laenge = sizeof adresse;
  pruefe(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0 &&
             ::listen(fd, warteschlange) == 0 &&
             ::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &laenge) == 0,
         "Lauschen auf 127.0.0.1");
  return fd;
}

// ---- Wire form -----------------------------------------------------------------

// Dot-stuffs every line start, closes an unfinished last line and adds the
// terminating dot line.
std::string draht(std::string_view text) {
  std::string aus;
  aus.reserve(text.size() + text.size() / 64 + 8);
  // The text itself starts a line, so a dot in its first place is doubled too. Example: "a\r\n.b"
  // becomes "a\r\n..b\r\n.\r\n", and an empty text becomes just ".\r\n".
  bool zeilenAnfang = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (zeilenAnfang && text[i] == '.') aus += '.';
    aus += text[i];
    // Only CR LF starts a new line; a dot after a bare LF is left single.
    zeilenAnfang = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
  }
  if (!text.empty() && !zeilenAnfang) aus += "\r\n";
  aus += ".\r\n";
  return aus;
}

// Cuts the first word out of `zeile` in upper case and sets `ende` to the position just behind it,
// from where the caller reads on. Example: "  body <a@b>" gives "BODY" and 6. A blank or empty
// line gives an empty word and the line's length.
std::string grossWort(std::string_view zeile, std::size_t& ende) {
  std::size_t anfang = zeile.find_first_not_of(' ');
  if (anfang == std::string_view::npos) anfang = zeile.size();
  ende = zeile.find(' ', anfang);
  if (ende == std::string_view::npos) ende = zeile.size();
  return platform::asciiUpper(std::string(zeile.substr(anfang, ende - anfang)));
}

}  // namespace

struct TestNewsServer::Verbindung {
  int fd = -1;
  SSL* ssl = nullptr;
  std::thread faden;
  // Set as the last step of bediene under mutex_; from then on the thread can be joined without a
  // long wait.
  std::atomic<bool> fertig{false};
  std::string benutzer;
  // Filled by antwortAuf and taken by the next sende. Sharing the stored text avoids copying a
  // large body and keeps it alive if the article is replaced meanwhile.
  std::shared_ptr<const std::string> anhang;  // data lines of the reply being built
  bool postet = false;   // after "340": the lines are an article up to its dot line
  std::string gepostet;  // that article as it came on the wire
};

std::filesystem::path TestNewsServer::caDatei() { return zertifikate().caPfad; }

TestNewsServer::TestNewsServer(TestNewsServerOptionen optionen) : optionen_(std::move(optionen)) {
  // Plain sends pass MSG_NOSIGNAL, but SSL_write has no such flag, so writing to a client that has
  // gone would end the test process with SIGPIPE. The setting holds for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  if (optionen_.tls) {
    Zertifikate& z = zertifikate();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    X509* x = optionen_.zertifikat == TestZertifikat::Gueltig        ? z.gueltig
              : optionen_.zertifikat == TestZertifikat::FalscherName ? z.falscherName
                                                                     : z.unbekannt;
    // One private key fits whichever certificate was chosen, since all three were made for it.
    pruefe(ctx && SSL_CTX_use_certificate(ctx, x) == 1 && SSL_CTX_use_PrivateKey(ctx, z.serverSchluessel) == 1,
           "TLS-Kontext");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    sslCtx_ = ctx;
  }
  sockaddr_in adresse;
  listenFd_ = lausche(128, adresse);
  // The acceptor waits in poll, so an accept never blocks (a client may
  // reset its connection before it is taken).
  ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
  port_ = ntohs(adresse.sin_port);
  // Started last, because the thread uses the listening socket and the TLS context from its first
  // step.
  annehmer_ = std::thread([this] { annehmen(); });
}

TestNewsServer::~TestNewsServer() {
  {
    // Under the lock a connection is either in the list and shut down here, or annehmen sees
    // stopp_ afterwards and closes it itself. bediene closes its descriptor under the same lock,
    // so a number already reused elsewhere is not shut down by mistake.
    std::lock_guard lock(mutex_);
    stopp_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    for (auto& v : verbindungen_) {
      if (v->fd >= 0) ::shutdown(v->fd, SHUT_RDWR);
    }
  }
  // Wakes the threads that sit in warteAufStopp during a drip or a stall.
  cv_.notify_all();
  // The acceptor goes first: it alone adds and removes connections, so the list can then be walked
  // without the lock. Holding the lock while joining would deadlock, as bediene needs it to
  // finish.
  annehmer_.join();
  for (auto& v : verbindungen_) v->faden.join();
  ::close(listenFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(sslCtx_));
}

// bediene copies the banner when it greets, so connections already greeted are not affected.
void TestNewsServer::setzeBanner(std::string zeile) {
  std::lock_guard lock(mutex_);
  optionen_.banner = std::move(zeile);
}

// Both values change under one lock, so a PASS check cannot meet the new name with the old
// password.
void TestNewsServer::setzeKonto(std::string benutzer, std::string passwort) {
  std::lock_guard lock(mutex_);
  optionen_.benutzer = std::move(benutzer);
  optionen_.passwort = std::move(passwort);
}

void TestNewsServer::artikel(TestArtikel a) {
  // The wire form is made once and before locking, so serving an article needs no more work on its
  // text. A known message id is overwritten; replies under way keep the old text through their
  // shared pointer.
  auto kopf = std::make_shared<const std::string>(draht(a.kopf));
  auto koerper = std::make_shared<const std::string>(draht(a.koerper));
  std::lock_guard lock(mutex_);
  koepfe_[a.messageId] = kopf;
  koerper_[a.messageId] = koerper;
}

void TestNewsServer::regel(const std::string& befehl, TestRegel r) {
  std::lock_guard lock(mutex_);
  // The old rule goes together with what was left of its count.
  regeln_[befehl] = std::move(r);
}

void TestNewsServer::keineRegeln() {
  std::lock_guard lock(mutex_);
  regeln_.clear();
}

std::vector<std::string> TestNewsServer::gepostet() const {
  std::lock_guard lock(mutex_);
  return gepostet_;
}

std::vector<std::string> TestNewsServer::befehle() const {
  std::lock_guard lock(mutex_);
  return befehle_;
}

std::size_t TestNewsServer::verbindungenGesamt() const {
  std::lock_guard lock(mutex_);
  return gesamt_;
}

std::size_t TestNewsServer::offeneVerbindungen() const {
  std::lock_guard lock(mutex_);
  return offen_;
}

bool TestNewsServer::warteBisOffen(std::size_t anzahl, std::chrono::milliseconds hoechstens) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, hoechstens, [&] { return offen_ <= anzahl; });
}

// A connection may sit in the kernel's queue or be in the acceptor's hands; only when both places
// are empty is everything counted.
bool TestNewsServer::alleAngenommen(std::chrono::milliseconds hoechstens) const {
  const auto grenze = std::chrono::steady_clock::now() + hoechstens;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Time-out 0, since mutex_ is held here and the acceptor needs it to make progress. The wait
    // below releases it.
    pollfd p{listenFd_, POLLIN, 0};
    if (!annehmend_ && ::poll(&p, 1, 0) == 0) return true;
    // A queued connection does not wake us; look again shortly.
    const auto jetzt = std::chrono::steady_clock::now();
    if (jetzt >= grenze) return false;
    cv_.wait_until(lock, std::min(grenze, jetzt + std::chrono::milliseconds(5)));
  }
}

// A sleep that the destructor can cut short. The caller must not hold mutex_, which is locked
// here.
bool TestNewsServer::warteAufStopp(std::chrono::milliseconds dauer) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, dauer, [&] { return stopp_; });
}

bool TestNewsServer::regelFuer(const std::string& befehl, TestRegel& r) {
  std::lock_guard lock(mutex_);
  auto it = regeln_.find(befehl);
  if (it == regeln_.end()) return false;
  r = it->second;
  // Only a positive count runs down. With `mal` = 2 the first call leaves 1, the second reaches 0
  // and erases the rule, and the third finds none. The caller works on its copy, so erasing or
  // replacing the rule does not disturb a reply under way.
  if (it->second.mal > 0 && --it->second.mal == 0) regeln_.erase(it);
  return true;
}

bool TestNewsServer::regelFuer(const std::string& zeile, const std::string& befehl, TestRegel& r) {
  // The line has to match exactly as received, while the word is already upper case. When the
  // line's rule matches, the word's rule is not looked up and its count is not used up.
  return regelFuer(zeile, r) || regelFuer(befehl, r);
}

void TestNewsServer::annehmen() {
  for (;;) {
    // A waiting connection is marked before it leaves the queue, so
    // alleAngenommen never finds it neither queued nor counted. The
    // shutdown at the end wakes the poll too.
    pollfd p{listenFd_, POLLIN, 0};
    ::poll(&p, 1, -1);
    {
      std::lock_guard lock(mutex_);
      if (stopp_) return;
      annehmend_ = true;
    }
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    // Saved at once, because locking, notifying or closing may overwrite errno.
    const int fehler = errno;
    // Held to the end of this round: annehmend_ falls and gesamt_ rises in one locked stretch, so
    // alleAngenommen cannot see the gap between them.
    std::lock_guard lock(mutex_);
    annehmend_ = false;
    cv_.notify_all();
    if (stopp_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      // These errors concern one attempt only, such as a client that left between poll and accept,
      // so the loop goes on. Any other error ends the acceptor.
      if (fehler == EINTR || fehler == ECONNABORTED || fehler == EMFILE || fehler == EAGAIN ||
          fehler == EWOULDBLOCK)
        continue;
      return;
    }
    // A reply is often a single short write; without this each waits for the
    // client's delayed ACK.
    const int ein = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
    // Takes finished connections out of the list. Joining under the lock is possible because
    // `fertig` is set in bediene's last locked stretch, after which that thread does not need
    // mutex_ again.
    for (auto it = verbindungen_.begin(); it != verbindungen_.end();) {
      if ((*it)->fertig) {
        (*it)->faden.join();
        it = verbindungen_.erase(it);
      } else {
        ++it;
      }
    }
    // Refused connections count in gesamt_ as well, but not in offen_, and they get no thread.
    ++gesamt_;
    if (offen_ >= optionen_.maxVerbindungen) {
      static const char voll[] = "400 Zu viele Verbindungen\r\n";
      [[maybe_unused]] auto n = ::send(fd, voll, sizeof voll - 1, MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    // Counted before the thread starts, so the decrement at the end of bediene has its counterpart
    // and offen_ cannot drop below zero.
    ++offen_;
    auto v = std::make_unique<Verbindung>();
    v->fd = fd;
    // Stays valid after the move: the list owns the object by pointer and erases it only after its
    // thread was joined.
    Verbindung* roh = v.get();
    verbindungen_.push_back(std::move(v));
    roh->faden = std::thread([this, roh] { bediene(*roh); });
  }
}

// Serves one connection from handshake to close. Every way out of the loop, and a failed handshake
// too, leads to the teardown at the end, so the counters stay right.
void TestNewsServer::bediene(Verbindung& v) {
  auto lies = [&](char* ziel, std::size_t max) -> long {
    if (v.ssl) return SSL_read(v.ssl, ziel, static_cast<int>(max));
    return ::recv(v.fd, ziel, max, 0);
  };
  bool tlsOk = true;
  if (sslCtx_) {
    v.ssl = SSL_new(static_cast<SSL_CTX*>(sslCtx_));
    SSL_set_fd(v.ssl, v.fd);
    tlsOk = SSL_accept(v.ssl) == 1;
  }
  if (tlsOk) {
    TestRegel r;
    // regelFuer leaves `r` untouched when it finds nothing, so `r` may hold an earlier rule;
    // `mitRegel` decides each time whether it counts.
    bool mitRegel = regelFuer("BANNER", r);
    std::string banner;
    {
      std::lock_guard lock(mutex_);
      banner = optionen_.banner;
    }
    if (mitRegel && !r.antwort.empty()) banner = r.antwort;
    if (banner.size() < 2 || banner.compare(banner.size() - 2, 2, "\r\n") != 0) banner += "\r\n";
    bool weiter = sende(v, banner, mitRegel ? &r : nullptr);
    std::string eingang;
    char puffer[4096];
    while (weiter) {
      // Lines already buffered are handled before the next read, so several commands sent in one
      // packet are answered one after another.
      auto lf = eingang.find('\n');
      if (lf == std::string::npos) {
        // Checked only while no line end is in sight. A read adds up to 4096 bytes, so an
        // unfinished line can reach 20480 bytes before the connection is dropped.
        if (eingang.size() > 16384) break;
        long n = lies(puffer, sizeof puffer);
        if (n <= 0) break;
        eingang.append(puffer, static_cast<std::size_t>(n));
        continue;
      }
      std::string zeile = eingang.substr(0, lf);
      eingang.erase(0, lf + 1);
      if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
      // Article lines go past the command log and the rules, so a line reading "QUIT" inside an
      // article is just text. The dot line is stored too and switches back to commands.
      if (v.postet) {
        v.gepostet.append(zeile).append("\r\n");
        if (zeile != ".") continue;
        v.postet = false;
        {
          std::lock_guard lock(mutex_);
          gepostet_.push_back(std::exchange(v.gepostet, {}));
        }
        mitRegel = regelFuer("POSTED", r);
        std::string antwort = mitRegel && !r.antwort.empty() ? r.antwort : "240 Article posted";
        if (antwort.size() < 2 || antwort.compare(antwort.size() - 2, 2, "\r\n") != 0) antwort += "\r\n";
        weiter = sende(v, antwort, mitRegel ? &r : nullptr);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        // Logged before the reply goes out, so a client that has its reply finds the command in
        // befehle().
        if (befehle_.size() < MaxBefehle) befehle_.push_back(core::ohnePasswort(zeile));
      }
      bool ende = false;
      std::size_t wortEnde;
      std::string befehl = grossWort(zeile, wortEnde);
      mitRegel = regelFuer(zeile, befehl, r);
      // A rule without a reply text still gets the normal reply, which sende then disturbs. With a
      // text, antwortAuf is not called and its side effects do not happen: a replaced POST reply
      // does not start an article.
      std::string antwort = mitRegel && !r.antwort.empty() ? r.antwort : antwortAuf(v, zeile, ende);
      if (mitRegel && !r.antwort.empty()) {
        if (antwort.size() < 2 || antwort.compare(antwort.size() - 2, 2, "\r\n") != 0) antwort += "\r\n";
        // antwortAuf would have set this; QUIT ends the connection under a chosen reply as well.
        ende = befehl == "QUIT";
      }
      weiter = sende(v, antwort, mitRegel ? &r : nullptr) && !ende;
    }
  }
  std::lock_guard lock(mutex_);
  // SSL_set_fd does not hand over ownership of the socket, so freeing the session leaves the
  // descriptor to be closed separately.
  if (v.ssl) SSL_free(v.ssl);
  v.ssl = nullptr;
  ::close(v.fd);
  v.fd = -1;
  --offen_;
  v.fertig = true;
  cv_.notify_all();
}

std::string TestNewsServer::antwortAuf(Verbindung& v, const std::string& zeile, bool& ende) {
  std::size_t wortEnde;
  std::string befehl = grossWort(zeile, wortEnde);
  // Starts with the space before the argument. "AUTHINFO USER nutzer" leaves " USER nutzer"; the
  // second word then ends at 5 and the argument starts at 6. Without an argument, the min below
  // keeps substr inside the text and gives an empty one.
  std::string_view rest = std::string_view(zeile).substr(wortEnde);
  if (befehl == "AUTHINFO") {
    std::size_t zweitesEnde;
    std::string art = grossWort(rest, zweitesEnde);
    std::string argument(rest.substr(std::min(zweitesEnde + 1, rest.size())));
    std::lock_guard lock(mutex_);
    if (art == "USER") {
      // Kept per connection and compared only at PASS, so the reply to USER does not reveal
      // whether the name is right.
      v.benutzer = argument;
      return "381 PASS required\r\n";
    }
    if (art == "PASS") {
      bool ok = v.benutzer == optionen_.benutzer && argument == optionen_.passwort;
      return ok ? "281 Authentication accepted\r\n" : "481 Authentication failed\r\n";
    }
    return "501 Syntax error\r\n";
  }
  if (befehl == "HEAD" || befehl == "BODY" || befehl == "ARTICLE") {
    auto auf = rest.find('<');
    auto zu = rest.rfind('>');
    if (auf == std::string_view::npos || zu == std::string_view::npos || zu < auf) return "501 Syntax error\r\n";
    std::string id(rest.substr(auf + 1, zu - auf - 1));
    std::shared_ptr<const std::string> kopf, koerper;
    {
      std::lock_guard lock(mutex_);
      auto k = koepfe_.find(id);
      if (k == koepfe_.end()) return "430 No such article\r\n";
      kopf = k->second;
      // artikel() stores both halves under one lock, so an id with a head has a body too.
      koerper = koerper_.at(id);
    }
    if (befehl == "HEAD") {
      v.anhang = std::move(kopf);  // sent after the status line, without a copy
      return "221 0 <" + id + ">\r\n";
    }
    v.anhang = std::move(koerper);
    if (befehl == "BODY") return "222 0 <" + id + ">\r\n";
    // The head without its dot line, the empty separator line, then the body.
    return "220 0 <" + id + ">\r\n" + kopf->substr(0, kopf->size() - 3) + "\r\n";
  }
  if (befehl == "QUIT") {
    ende = true;
    return "205 Bye\r\n";
  }
  if (befehl == "MODE") return "200 Reader\r\n";
  if (befehl == "POST") {
    v.postet = true;
    return "340 Send article\r\n";
  }
  return "500 Unbekannter Befehl\r\n";
}

bool TestNewsServer::sende(Verbindung& v, const std::string& daten, const TestRegel* r) {
  // Taken out of the connection first, so that a failed or shortened send leaves nothing behind
  // for the next reply.
  std::shared_ptr<const std::string> anhang = std::move(v.anhang);
  v.anhang.reset();
  auto schreibe = [&](const char* p, std::size_t n) -> bool {
    while (n > 0) {
      long k;
      if (v.ssl) {
        // SSL_write takes its length as int; the cap keeps large texts within that range.
        k = SSL_write(v.ssl, p, static_cast<int>(std::min<std::size_t>(n, 1 << 30)));
      } else {
        k = ::send(v.fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
      }
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  };
  std::string_view teile[2] = {daten, anhang ? std::string_view(*anhang) : std::string_view()};
  // The highest value means no limit. Otherwise `nachBytes` counts across status line and attached
  // text: with 20 and the 13 bytes of "222 0 <a@b>\r\n", 7 bytes of the body still go out.
  std::size_t budget = std::string_view::npos;
  if (r && r->stoerung != TestRegel::Stoerung::Keine && r->stoerung != TestRegel::Stoerung::Endlos)
    budget = r->nachBytes;
  bool tropfen = r && r->tropfenPause.count() > 0;
  // At least 1, since a step of 0 would keep the loop below on the same spot. Without a drip the
  // step is the highest value, so each part goes out in one piece.
  std::size_t stueck = tropfen ? std::max<std::size_t>(r->tropfenBytes, 1) : std::string_view::npos;
  bool erstes = true;
  for (std::string_view teil : teile) {
    teil = teil.substr(0, std::min(teil.size(), budget));
    if (budget != std::string_view::npos) budget -= teil.size();
    for (std::size_t i = 0; i < teil.size(); i += stueck) {
      // The pause lies between pieces, also between status line and attached text, but not before
      // the first one.
      if (tropfen && !erstes && warteAufStopp(r->tropfenPause)) return false;
      erstes = false;
      if (!schreibe(teil.data() + i, std::min(stueck, teil.size() - i))) return false;
    }
  }
  if (!r) return true;
  switch (r->stoerung) {
    case TestRegel::Stoerung::Keine:
      return true;
    case TestRegel::Stoerung::Stocken:
      // Silent until the client goes away or the server stops.
      for (;;) {
        pollfd p{v.fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0) {
          char c;
          // The peek tells a closed connection from waiting data and leaves that data unread;
          // further commands from the client do not end the stall.
          if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) || ::recv(v.fd, &c, 1, MSG_PEEK) <= 0) return false;
        }
        if (warteAufStopp(std::chrono::milliseconds(10))) return false;
      }
    case TestRegel::Stoerung::Schliessen:
      return false;
    case TestRegel::Stoerung::Zuruecksetzen: {
      // Lingering switched on with time 0 makes the close in bediene send a reset instead of an
      // orderly end.
      linger sofort{1, 0};
      ::setsockopt(v.fd, SOL_SOCKET, SO_LINGER, &sofort, sizeof sofort);
      return false;
    }
    case TestRegel::Stoerung::Endlos: {
      const std::string& m = r->muster.empty() ? std::string("x") : r->muster;
      // Until a write fails (the client closed) or the server stops.
      while (schreibe(m.data(), m.size())) {
        std::lock_guard lock(mutex_);
        // A client that stops reading blocks the write itself; then the destructor's shutdown
        // makes it fail and ends the loop.
        if (stopp_) break;
      }
      return false;
    }
  }
  return false;
}

// Binds to port 0, reads back what the kernel chose and closes the socket without listening on it.
int freierPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(fd);
  return ntohs(a.sin_port);
}

VolleWarteschlange::VolleWarteschlange() {
  sockaddr_in adresse;
  // Even a backlog of 0 can let a connection complete, so the queue is filled by trying rather
  // than by counting.
  listenFd_ = lausche(0, adresse);
  port_ = ntohs(adresse.sin_port);
  // Fill the accept queue until an attempt no longer completes.
  for (int i = 0; i < 16; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fuellung_.push_back(fd);
    ::connect(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    pollfd p{fd, POLLOUT, 0};
    // A connect that completes makes the socket writable. Nothing for 200 ms means that this
    // attempt hangs, so the queue is full.
    if (::poll(&p, 1, 200) == 0) return;
  }
  throw std::runtime_error("Warteschlange des Testports lässt sich nicht füllen");
}

VolleWarteschlange::~VolleWarteschlange() {
  for (int fd : fuellung_) ::close(fd);
  ::close(listenFd_);
}

}  // namespace zelvarin::test
