#pragma once
// A small HTTP/1.1 server for tests, in-process on 127.0.0.1 with a free
// port. Each request is read whole (head and Content-Length body) and
// answered by the test's responder; every reply closes its connection. A
// reply may also hang (no answer until the server stops), close at once, or
// drip: its head, then one byte of a body that never ends every 100 ms, so
// only the client's total time-out or its own abort ends it.
//
// Thread-safe; the destructor shuts every connection down and joins its
// threads.
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvarin::test {

struct TestHttpAnfrage {
  std::string methode;  // "POST"
  std::string ziel;     // path and query as sent
  std::map<std::string, std::string> kopf;  // header names in lower case
  std::string koerper;
};

struct TestHttpAntwort {
  enum class Art { Antworten, Haengen, Schliessen, Troepfeln };
  Art art = Art::Antworten;
  int status = 200;
  std::string koerper;
  std::string typ = "text/html";  // Content-Type
  std::string kopf = "";          // further header lines, each ending in CRLF
};

class TestHttpServer {
 public:
  using Beantworter = std::function<TestHttpAntwort(const TestHttpAnfrage&)>;
  explicit TestHttpServer(Beantworter beantworter);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // "127.0.0.1:<port>", the host part of a URL.
  std::string adresse() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<TestHttpAnfrage> anfragen() const;
  void setzeBeantworter(Beantworter beantworter);

 private:
  void annehmen();
  void bedienen(int fd);
  void troepfeln(int fd);

  int lauscher_ = -1;
  int port_ = 0;
  mutable std::mutex m_;
  std::condition_variable stopp_;
  bool beendet_ = false;
  Beantworter beantworter_;
  std::vector<TestHttpAnfrage> anfragen_;
  std::list<int> verbindungen_;
  std::list<std::thread> bediener_;
  std::thread annehmer_;
};

}  // namespace zelvarin::test
