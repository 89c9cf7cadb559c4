#pragma once
// A scripted NNTP server for tests, in-process on 127.0.0.1 with a free port,
// plain or TLS. It serves HEAD, BODY and ARTICLE from the articles it is given
// (dot-stuffed on the wire), answers AUTHINFO for one account, takes POST
// (340, the article up to its dot line, then 240 or the rule of the pseudo
// command "POSTED"; a rule for "POST" refuses it), and lets a test
// change the reply of any command: a chosen reply, a stall before or inside
// it, a close or a reset after some bytes, a slow drip, an endless stream.
//
// Every method is thread-safe and may be called while clients are connected;
// a change applies from the next command. The destructor stops the server:
// it shuts every connection down and joins its threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace zelvarin::test {

// One article; the texts hold lines ending with CR LF, as the article reads
// (not dot-stuffed: the server stuffs on the wire).
struct TestArtikel {
  std::string messageId;  // without angle brackets
  std::string kopf;       // header lines
  std::string koerper;    // body lines
};

// How the server answers one command word ("BODY", "AUTHINFO", ...; the
// pseudo command "BANNER" is the greeting).
struct TestRegel {
  enum class Stoerung {
    Keine,
    Stocken,     // send `nachBytes` bytes of the reply, then nothing more
    Schliessen,  // send `nachBytes` bytes, then close the connection
    Zuruecksetzen,  // send `nachBytes` bytes, then reset the connection (RST)
    Endlos,      // send the reply, then `muster` over and over until the client goes
  };
  // Raw reply in place of the normal one; a missing final CR LF is added.
  // Empty: the normal reply.
  std::string antwort;
  Stoerung stoerung = Stoerung::Keine;
  std::size_t nachBytes = 0;
  // Send the reply in pieces of `tropfenBytes` with this pause between them.
  std::chrono::milliseconds tropfenPause{0};
  std::size_t tropfenBytes = 1;
  int mal = -1;  // how many commands it applies to; -1 every one
  std::string muster;  // the endless stream's piece
};

enum class TestZertifikat {
  Gueltig,       // issued by the test CA for "localhost" and 127.0.0.1
  FalscherName,  // issued by the test CA for another host name only
  Unbekannt,     // for "localhost", but issued by a CA nobody trusts
};

struct TestNewsServerOptionen {
  bool tls = false;
  TestZertifikat zertifikat = TestZertifikat::Gueltig;
  std::string banner = "200 Zelvarin-Testserver bereit";
  std::string benutzer = "nutzer";
  std::string passwort = "geheim";
  std::size_t maxVerbindungen = 64;  // more are greeted with 400 and closed
};

class TestNewsServer {
 public:
  explicit TestNewsServer(TestNewsServerOptionen optionen = {});
  ~TestNewsServer();
  TestNewsServer(const TestNewsServer&) = delete;
  TestNewsServer& operator=(const TestNewsServer&) = delete;

  std::string host() const { return "127.0.0.1"; }
  std::string port() const { return std::to_string(port_); }
  // PEM file of the CA that issued the server's certificate ("Gueltig" and
  // "FalscherName"); trusted by nobody but the tests that load it.
  static std::filesystem::path caDatei();

  void setzeBanner(std::string zeile);
  void setzeKonto(std::string benutzer, std::string passwort);
  void artikel(TestArtikel artikel);
  // Replaces every rule for `befehl`: an upper case command word, or a whole
  // command line ("BODY <a@b>"), which goes before its word's rule.
  void regel(const std::string& befehl, TestRegel regel);
  void keineRegeln();

  // Command lines received, in order (the first million); AUTHINFO PASS
  // arguments blanked.
  std::vector<std::string> befehle() const;
  // The articles received by POST, as they came on the wire (dot-stuffed,
  // with the dot line).
  std::vector<std::string> gepostet() const;
  std::size_t verbindungenGesamt() const;
  std::size_t offeneVerbindungen() const;
  // Waits (bounded) until at most `anzahl` connections are open.
  bool warteBisOffen(std::size_t anzahl, std::chrono::milliseconds hoechstens) const;
  // Waits (bounded) until every connection a client has made so far is
  // accepted and counted: the kernel completes a loopback connect before
  // this server's thread takes it, so a count read at once can miss some.
  bool alleAngenommen(std::chrono::milliseconds hoechstens) const;

 private:
  struct Verbindung;
  void annehmen();
  void bediene(Verbindung& v);
  std::string antwortAuf(Verbindung& v, const std::string& zeile, bool& ende);
  // Sends `daten` under `regel`; false when the connection is to end.
  bool sende(Verbindung& v, const std::string& daten, const TestRegel* regel);
  bool regelFuer(const std::string& befehl, TestRegel& regel);
  bool regelFuer(const std::string& zeile, const std::string& befehl, TestRegel& regel);
  bool warteAufStopp(std::chrono::milliseconds dauer) const;  // true when stopping

  TestNewsServerOptionen optionen_;
  int listenFd_ = -1;
  int port_ = 0;
  void* sslCtx_ = nullptr;

  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool stopp_ = false;
  bool annehmend_ = false;  // a connection left the queue and is not counted yet
  std::map<std::string, std::shared_ptr<const std::string>> koepfe_, koerper_;  // on the wire
  std::map<std::string, TestRegel> regeln_;
  std::vector<std::string> befehle_;
  std::vector<std::string> gepostet_;
  std::size_t gesamt_ = 0;
  std::size_t offen_ = 0;
  std::list<std::unique_ptr<Verbindung>> verbindungen_;
  std::thread annehmer_;
};

// A loopback port nobody listens on (at the time of the call).
int freierPort();

// A listener on 127.0.0.1 that never accepts and whose backlog is full, so a
// new connection attempt to port() hangs until its own time-out.
class VolleWarteschlange {
 public:
  VolleWarteschlange();
  ~VolleWarteschlange();
  std::string port() const { return std::to_string(port_); }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::vector<int> fuellung_;
};

}  // namespace zelvarin::test
