// Receive path of the NNTP client: BODY replies of yEnc-like lines over
// loopback, plain and TLS, over 1 and 20 connections at once. In the same run
// and against the same local sender: a bare read loop on the socket (the limit
// for plain) and `openssl s_client` (the reference for TLS).
//
// Counters: MB/s (bytes_per_second) and CPU_s_per_GB, the CPU time of the
// receiving side only (the threads that read; for s_client its processes).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lines/NntpClient.h"

// Handed to posix_spawnp, so that s_client runs with the environment of the benchmark.
extern char** environ;

namespace {

using zelvarin::lines::NntpZiel;
using zelvarin::lines::TlsWahl;
using zelvarin::lines::TSslNntpCli;

// 750 * 1024 = 768,000, the size named in the =ybegin and =yend lines. The reply on the wire is
// somewhat longer.
constexpr std::size_t KoerperBytes = 750 * 1024;
// 320 bodies of 768,000 bytes are about 246 MB. The number should divide evenly by the connection
// counts: 320 / 20 gives 16 bodies each.
constexpr int KoerperProLauf = 320;  // about 240 MB per run, split over the connections
const std::string StatusZeile = "222 0 <bench@zelvarin>\r\n";

// Builds the body once with a fixed seed, so each run sends the same bytes. The loop stops after
// the line that reaches KoerperBytes, so the text can run over by up to about one line.
std::string koerperDraht() {
  std::mt19937 zufall(1);
  std::string d;
  d.reserve(KoerperBytes + 4096);
  d += "=ybegin line=128 size=768000 name=bench.bin\r\n";
  while (d.size() < KoerperBytes) {
    std::string zeile(128, 'a');
    // Gives values from 42 to 121, so neither CR nor LF can occur inside a line.
    for (auto& c : zeile) c = static_cast<char>(42 + zufall() % 80);
    if (zeile[0] == '.') zeile.insert(0, 1, '.');  // dot-stuffed as on the wire
    d += zeile + "\r\n";
  }
  d += "=yend size=768000\r\n.\r\n";
  return d;
}

// Built on the first call and then shared read-only by sender and receivers. The initialisation of
// a local static is thread-safe.
const std::string& draht() {
  static const std::string d = koerperDraht();
  return d;
}

// Counts the calling thread only. Start and end must be taken on the same thread, and the sender's
// work stays out of the difference.
double threadCpu() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Key and self-signed certificate for 127.0.0.1, made with the openssl tool.
struct Zertifikat {
  Zertifikat() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char muster[] = "/tmp/zelvarin-bench-XXXXXX";
    if (!mkdtemp(muster)) throw std::runtime_error("mkdtemp");
    ordner = muster;
    std::string befehl = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
                         "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                         (ordner / "key.pem").string() + " -out " + (ordner / "cert.pem").string() +
                         " 2>/dev/null";
    if (std::system(befehl.c_str()) != 0) throw std::runtime_error("openssl req fehlgeschlagen");
  }
  ~Zertifikat() { std::filesystem::remove_all(ordner); }
  std::filesystem::path ordner;
};

// Created on first use, so plain runs alone never call openssl for it; the folder is removed at
// program exit.
const Zertifikat& zertifikat() {
  static const Zertifikat z;
  return z;
}

// The sender: one thread per connection, banner, then the same body for
// every BODY command, in one write; QUIT closes.
class Sender {
 public:
  // The address has port 0, so the kernel picks a free port and getsockname reads it back. The
  // socket listens before the constructor returns, so clients can connect at once.
  explicit Sender(bool tls) {
    if (tls) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_file(ctx_, (zertifikat().ordner / "cert.pem").c_str(), SSL_FILETYPE_PEM);
      SSL_CTX_use_PrivateKey_file(ctx_, (zertifikat().ordner / "key.pem").c_str(), SSL_FILETYPE_PEM);
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
      throw std::runtime_error("listen");
    }
    port_ = ntohs(a.sin_port);
    annehmer_ = std::thread([this] {
      for (;;) {
        // Fails once the destructor has shut down the listener, and that ends this thread.
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::lock_guard lock(mutex_);
        int ein = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &ein, sizeof ein);
        offen_.push_back(c);
        faeden_.emplace_back([this, c] { bediene(c); });
      }
    });
  }
  ~Sender() {
    ::shutdown(fd_, SHUT_RDWR);
    // The acceptor is joined first, so that no further connection or thread can be added while the
    // lists are worked through below.
    annehmer_.join();
    {
      // Shutting down the connections wakes threads blocked in a read or write. The lock is
      // released before the joins, because bediene takes the same mutex at its end.
      std::lock_guard lock(mutex_);
      for (int c : offen_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto& t : faeden_) t.join();
    ::close(fd_);
    // Comes after the joins, since the connection threads create their SSL objects from this
    // context. A null pointer is fine here.
    SSL_CTX_free(ctx_);
  }
  std::string port() const { return std::to_string(port_); }

 private:
  // Runs on its own thread per connection: optional TLS handshake, greeting, then one reply per
  // command line until the peer leaves or a write fails.
  void bediene(int c) {
    SSL* ssl = nullptr;
    if (ctx_) {
      ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
      }
    }
    // Repeats until the whole string is out, as a send may take only part of it. A false result
    // ends the command loop.
    auto schreibe = [&](const std::string& s) {
      std::size_t n = 0;
      while (n < s.size()) {
        long k = ssl ? SSL_write(ssl, s.data() + n, static_cast<int>(s.size() - n))
                     : ::send(c, s.data() + n, s.size() - n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        n += static_cast<std::size_t>(k);
      }
      return true;
    };
    const std::string antwort = StatusZeile + draht();
    std::string eingang;
    char puffer[4096];
    bool weiter = schreibe("200 bench\r\n");
    while (weiter) {
      // Input can hold several pipelined commands or half of one. Complete lines are taken out one
      // by one, and more is read only when no line end is left.
      auto lf = eingang.find('\n');
      if (lf == std::string::npos) {
        long n = ssl ? SSL_read(ssl, puffer, sizeof puffer) : ::recv(c, puffer, sizeof puffer, 0);
        if (n <= 0) break;
        eingang.append(puffer, static_cast<std::size_t>(n));
        continue;
      }
      std::string zeile = eingang.substr(0, lf);
      eingang.erase(0, lf + 1);
      if (zeile.rfind("BODY", 0) == 0) {
        weiter = schreibe(antwort);
      } else {
        // Each line that does not begin with BODY gets this reply and ends the connection.
        schreibe("205 bye\r\n");
        break;
      }
    }
    if (ssl) SSL_free(ssl);
    std::lock_guard lock(mutex_);
    ::shutdown(c, SHUT_RDWR);
  }

  // Null means plain TCP; bediene decides by this pointer whether to use TLS.
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::thread annehmer_;
  // Guards offen_ and faeden_ while the acceptor may still add to them.
  std::mutex mutex_;
  std::vector<int> offen_;
  std::vector<std::thread> faeden_;
};

// Discards the data and only counts it, so no storage cost enters the measurement.
struct Zaehler : NntpZiel {
  void schreiben(const char*, std::size_t n) override { bytes += n; }
  std::size_t bytes = 0;
};

enum Art { BareLoop = 0, Client = 1, SClient = 2 };

struct Ergebnis {
  std::atomic<double> cpu{0};
  std::atomic<std::size_t> bytes{0};
  void dazu(double c, std::size_t b) {
    // Adds to the double without a lock: if another thread changed cpu in between, the exchange
    // fails, puts the new value into alt, and the sum is formed again.
    double alt = cpu.load();
    while (!cpu.compare_exchange_weak(alt, alt + c)) {
    }
    bytes += b;
  }
};

// One connection of our client, connected before the measurement.
struct ClientLeitung {
  ClientLeitung(const std::string& port, bool tls) {
    client.setHost("127.0.0.1");
    client.setPort(port);
    client.setTlsWahl(tls ? TlsWahl::Immer : TlsWahl::Nie);
    if (tls) client.setSslContext(kontext());
    // The callback captures this, so the object must stay at its address; BM_Empfang holds it by
    // unique_ptr.
    client.OnMessageLine = [this](TSslNntpCli&, std::string_view) { ++zeilen; };
    if (client.Connect() != 0) throw std::runtime_error("connect: " + client.LastResponse());
  }
  // One context for all TLS connections, created on first use from the self-signed certificate's
  // own file.
  static std::shared_ptr<zelvarin::platform::TlsKontext> kontext() {
    static auto k = std::make_shared<zelvarin::platform::TlsKontext>((zertifikat().ordner / "cert.pem").string());
    return k;
  }
  void hole(int anzahl, Ergebnis& e) {
    // Reset per call, because the connection is used again in each iteration and dazu would
    // otherwise add earlier bytes twice.
    ziel.bytes = 0;
    double start = threadCpu();
    for (int i = 0; i < anzahl; ++i) {
      if (client.BodyByID("bench@zelvarin", &ziel) != 0) throw std::runtime_error("body: " + client.LastResponse());
    }
    e.dazu(threadCpu() - start, ziel.bytes);
    benchmark::DoNotOptimize(zeilen);
  }
  TSslNntpCli client;
  Zaehler ziel;
  std::size_t zeilen = 0;
};

// The limit: recv() into a 256 KiB buffer until the known reply size arrived.
struct NackteLeitung {
  explicit NackteLeitung(const std::string& port) : puffer(256 * 1024) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
    // Reads exactly the greeting, so the counting in hole starts at the first byte of the first
    // reply.
    lies(std::strlen("200 bench\r\n"));
  }
  ~NackteLeitung() { ::close(fd); }
  // Never asks for more than is still due. For 300,000 bytes the first recv asks for at most
  // 262,144, the size of the buffer. An end of the connection before that counts as an error.
  void lies(std::size_t menge) {
    while (menge > 0) {
      long n = ::recv(fd, puffer.data(), std::min(menge, puffer.size()), 0);
      if (n <= 0) throw std::runtime_error("recv");
      menge -= static_cast<std::size_t>(n);
    }
  }
  void hole(int anzahl, Ergebnis& e) {
    // The status line has to be read as well, but only the body size is reported to dazu.
    const std::size_t antwort = StatusZeile.size() + draht().size();
    static const char befehl[] = "BODY <bench@zelvarin>\r\n";
    double start = threadCpu();
    for (int i = 0; i < anzahl; ++i) {
      ::send(fd, befehl, sizeof befehl - 1, MSG_NOSIGNAL);
      lies(antwort);
    }
    e.dazu(threadCpu() - start, static_cast<std::size_t>(anzahl) * draht().size());
  }
  int fd;
  std::vector<char> puffer;
};

// `openssl s_client` fetching `anzahl` bodies (pipelined) into /dev/null.
pid_t starteSClient(const std::string& port, int anzahl, int& schreibEnde) {
  int rohr[2];
  // O_CLOEXEC keeps both ends out of child processes. Otherwise a later s_client would inherit the
  // write ends of earlier ones. The copy made as descriptor 0 stays open in the child.
  if (::pipe2(rohr, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[0], 0);
  posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
  std::string verbinde = "127.0.0.1:" + port;
  std::string ca = (zertifikat().ordner / "cert.pem").string();
  // -quiet also stops s_client from reading a leading Q, as in QUIT, as its own command to leave.
  const char* argv[] = {"openssl", "s_client", "-connect", verbinde.c_str(), "-CAfile", ca.c_str(),
                        "-verify_return_error", "-quiet", nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "openssl", &aktionen, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[0]);
  if (rc != 0) throw std::runtime_error("openssl s_client nicht startbar");
  std::string befehle;
  // 320 commands of 23 bytes plus QUIT make 7,366 bytes. That fits into a default Linux pipe, so
  // the single write below need not wait for the child.
  for (int i = 0; i < anzahl; ++i) befehle += "BODY <bench@zelvarin>\r\n";
  // QUIT makes the sender close the connection, which lets s_client end; the wait4 in BM_Empfang
  // depends on it.
  befehle += "QUIT\r\n";
  if (::write(rohr[1], befehle.data(), befehle.size()) != static_cast<long>(befehle.size())) {
    throw std::runtime_error("write");
  }
  schreibEnde = rohr[1];  // open until the end: s_client must not see EOF early
  return pid;
}

void BM_Empfang(benchmark::State& state) {
  const Art art = static_cast<Art>(state.range(0));
  const bool tls = state.range(1) != 0;
  const int verbindungen = static_cast<int>(state.range(2));
  const int jeVerbindung = KoerperProLauf / verbindungen;
  Sender sender(tls);
  // Collects over all threads and iterations; the counters are computed once at the end.
  Ergebnis e;
  // Connections are made before the measurement: the lines of a run stay
  // connected, so the handshake is not part of the receive path.
  std::vector<std::unique_ptr<ClientLeitung>> clients;
  std::vector<std::unique_ptr<NackteLeitung>> nackte;
  for (int v = 0; v < verbindungen; ++v) {
    if (art == Client) clients.push_back(std::make_unique<ClientLeitung>(sender.port(), tls));
    if (art == BareLoop) nackte.push_back(std::make_unique<NackteLeitung>(sender.port()));
  }
  for (auto _ : state) {
    if (art == SClient) {
      std::vector<std::pair<pid_t, int>> prozesse;
      // All processes are started before the first wait, so they receive at the same time.
      for (int v = 0; v < verbindungen; ++v) {
        int schreibEnde;
        pid_t pid = starteSClient(sender.port(), jeVerbindung, schreibEnde);
        prozesse.emplace_back(pid, schreibEnde);
      }
      for (auto [pid, schreibEnde] : prozesse) {
        int status;
        rusage r{};
        ::wait4(pid, &status, 0, &r);
        ::close(schreibEnde);
        if (!WIFEXITED(status)) state.SkipWithError("s_client failed");
        // User plus system time of this one child. Its output goes to /dev/null, so the byte count
        // is the expected one.
        e.dazu(r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6,
               static_cast<std::size_t>(jeVerbindung) * draht().size());
      }
    } else {
      std::vector<std::thread> faeden;
      std::exception_ptr fehler;
      std::mutex fehlerMutex;
      for (int v = 0; v < verbindungen; ++v) {
        // v is captured by value, since the loop changes it while the threads run.
        faeden.emplace_back([&, v] {
          try {
            if (art == BareLoop) {
              nackte[v]->hole(jeVerbindung, e);
            } else {
              clients[v]->hole(jeVerbindung, e);
            }
          } catch (...) {
            // An exception leaving a thread would terminate the program, so it is kept and
            // reported after the joins. With several failures the last one stays.
            std::lock_guard lock(fehlerMutex);
            fehler = std::current_exception();
          }
        });
      }
      for (auto& t : faeden) t.join();
      if (fehler) {
        try {
          std::rethrow_exception(fehler);
        } catch (const std::exception& x) {
          state.SkipWithError(x.what());
        }
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(e.bytes.load()));
  // CPU seconds per 10^9 bytes: 0.5 s for 2,000,000,000 bytes gives 0.25.
  state.counters["CPU_s_per_GB"] = e.cpu.load() / (static_cast<double>(e.bytes.load()) / 1e9);
}

// The bare loop runs plain only and s_client TLS only, each next to the client in the same mode,
// for 1 and 20 connections: eight cases.
void argumente(benchmark::internal::Benchmark* b) {
  for (int verbindungen : {1, 20}) {
    b->Args({BareLoop, 0, verbindungen});
    b->Args({Client, 0, verbindungen});
    b->Args({SClient, 1, verbindungen});
    b->Args({Client, 1, verbindungen});
  }
  b->ArgNames({"art", "tls", "verbindungen"});
}

// Real time is used because the receiving happens in other threads or processes, while the
// benchmark's own thread mostly waits.
BENCHMARK(BM_Empfang)->Apply(argumente)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
