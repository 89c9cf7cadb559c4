/*
 * Answers HTTP requests from a test's callback, with one thread accepting connections and one more
 * for each connection. A connection's thread reads a single request, records it, asks the
 * responder for a reply and then sends, hangs, drips or just closes. The mutex guards the request
 * log, the responder, the list of open sockets and the stop flag. Stopping sets that flag and
 * shuts the sockets down, which wakes threads blocked in network calls, while the condition
 * variable wakes those that are hanging or dripping.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace zelvarin::test {
namespace {

constexpr std::size_t kMaxAnfrage = 1 << 20;
// The limit covers the whole request, not each read, so a client sending byte by byte cannot
// extend it.
constexpr auto kLeseFrist = std::chrono::seconds(10);

std::string klein(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads one request; false when the peer closed, stalled or sent garbage.
bool anfrageLesen(int fd, TestHttpAnfrage& a) {
  std::string puffer;
  const auto frist = std::chrono::steady_clock::now() + kLeseFrist;
  std::size_t kopfEnde = std::string::npos, laenge = 0;
  for (;;) {
    if (kopfEnde == std::string::npos) {
      kopfEnde = puffer.find("\r\n\r\n");
      if (kopfEnde != std::string::npos) {
        const std::string kopf = puffer.substr(0, kopfEnde);
        std::size_t pos = kopf.find("\r\n");
        const std::string erste = kopf.substr(0, pos);
        // "GET /a HTTP/1.1" has its first space at 3 and its last at 6, which gives the target
        // "/a". With a single space both positions are equal and the request is refused.
        const auto l1 = erste.find(' '), l2 = erste.rfind(' ');
        if (l1 == std::string::npos || l2 == l1) return false;
        a.methode = erste.substr(0, l1);
        a.ziel = erste.substr(l1 + 1, l2 - l1 - 1);
        while (pos != std::string::npos) {
          const std::size_t start = pos + 2;
          pos = kopf.find("\r\n", start);
          const std::string zeile = kopf.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
          const auto doppel = zeile.find(':');
          if (doppel == std::string::npos) continue;
          std::string wert = zeile.substr(doppel + 1);
          // For a value that is empty or all spaces the search yields npos, and the erase then
          // leaves an empty string.
          wert.erase(0, wert.find_first_not_of(' '));
          // A repeated header keeps its last value.
          a.kopf[klein(zeile.substr(0, doppel))] = wert;
        }
        if (auto it = a.kopf.find("content-length"); it != a.kopf.end()) laenge = std::stoul(it->second);
      }
    }
    // The 4 is the length of the blank-line separator. Without a Content-Length `laenge` stays 0,
    // so the request is complete as soon as its head is.
    if (kopfEnde != std::string::npos && puffer.size() >= kopfEnde + 4 + laenge) {
      a.koerper = puffer.substr(kopfEnde + 4, laenge);
      return true;
    }
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(frist - std::chrono::steady_clock::now());
    if (rest.count() <= 0 || puffer.size() > kMaxAnfrage) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(rest.count())) <= 0) return false;
    char block[4096];
    const ssize_t n = ::recv(fd, block, sizeof block, 0);
    if (n <= 0) return false;
    puffer.append(block, static_cast<std::size_t>(n));
  }
}

bool allesSenden(int fd, const std::string& daten) {
  std::size_t gesendet = 0;
  while (gesendet < daten.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process.
    const ssize_t n = ::send(fd, daten.data() + gesendet, daten.size() - gesendet, MSG_NOSIGNAL);
    if (n <= 0) return false;
    gesendet += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TestHttpServer::TestHttpServer(Beantworter beantworter) : beantworter_(std::move(beantworter)) {
  lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port 0, left by the zeroed address, lets the kernel pick a free one; getsockname then reads it
  // back.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (lauscher_ < 0 || ::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(lauscher_, 16) != 0 || ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("TestHttpServer: kein Port auf 127.0.0.1");
  port_ = ntohs(a.sin_port);
  annehmer_ = std::thread([this] { annehmen(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(m_);
    beendet_ = true;
    for (int fd : verbindungen_) ::shutdown(fd, SHUT_RDWR);
  }
  stopp_.notify_all();
  ::shutdown(lauscher_, SHUT_RDWR);
  // The accepting thread is joined first because it alone adds to `bediener_`; after that the list
  // can be walked without the lock. The lock must be free here, since the connection threads take
  // it to finish.
  annehmer_.join();
  for (auto& t : bediener_) t.join();
  ::close(lauscher_);
}

std::vector<TestHttpAnfrage> TestHttpServer::anfragen() const {
  std::lock_guard lock(m_);
  return anfragen_;
}

void TestHttpServer::setzeBeantworter(Beantworter beantworter) {
  std::lock_guard lock(m_);
  beantworter_ = std::move(beantworter);
}

void TestHttpServer::annehmen() {
  for (;;) {
    const int fd = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(m_);
    // Checked under the same lock that the destructor sets it under, so a connection is either
    // listed in time for its shutdown or closed here without a thread.
    if (beendet_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) continue;
    verbindungen_.push_back(fd);
    bediener_.emplace_back([this, fd] { bedienen(fd); });
  }
}

void TestHttpServer::troepfeln(int fd) {
  if (!allesSenden(fd, "HTTP/1.1 200 Test\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n\r\n"))
    return;
  std::unique_lock lock(m_);
  while (!stopp_.wait_for(lock, std::chrono::milliseconds(100), [this] { return beendet_; })) {
    // Sending without the lock keeps a slow client from blocking the other connections and the
    // destructor.
    lock.unlock();
    const bool gesendet = allesSenden(fd, "x");
    lock.lock();
    if (!gesendet) return;  // the client went away
  }
}

void TestHttpServer::bedienen(int fd) {
  TestHttpAnfrage anfrage;
  if (anfrageLesen(fd, anfrage)) {
    Beantworter beantworter;
    {
      std::lock_guard lock(m_);
      anfragen_.push_back(anfrage);
      // The responder is copied and called without the lock, so it may itself use anfragen() or
      // setzeBeantworter(). The request is logged beforehand, so a client holding a reply already
      // finds it there.
      beantworter = beantworter_;
    }
    const TestHttpAntwort antwort = beantworter(anfrage);
    if (antwort.art == TestHttpAntwort::Art::Haengen) {
      std::unique_lock lock(m_);
      stopp_.wait(lock, [this] { return beendet_; });
    } else if (antwort.art == TestHttpAntwort::Art::Troepfeln) {
      troepfeln(fd);
    } else if (antwort.art == TestHttpAntwort::Art::Antworten) {
      allesSenden(fd, "HTTP/1.1 " + std::to_string(antwort.status) + " Test\r\nContent-Type: " + antwort.typ +
                          "\r\n" + antwort.kopf + "Content-Length: " + std::to_string(antwort.koerper.size()) +
                          "\r\nConnection: close\r\n\r\n" + antwort.koerper);
    }
  }
  std::lock_guard lock(m_);
  // Removal and close share one lock hold; otherwise the destructor could shut down a descriptor
  // number that had already been reused.
  verbindungen_.remove(fd);
  ::close(fd);
}

}  // namespace zelvarin::test
