// head_relay: a loopback front for `nzbget --nserv`, which knows ARTICLE and
// BODY but answers HEAD with "500 Unknown command". Zelvarin's lines ask for
// every article's head before its body, so the benchmark puts this relay in
// front of the server: HEAD is answered here with a minimal 221 head, every
// other command goes to the server and its reply comes back unchanged.
// With --cert/--key the relay speaks TLS to its clients (plain to the server).
//
// Both clients of the benchmark use it in the same way, so its cost is the
// same for each; the script also measures NZBGet without it.
//
//   head_relay --upstream PORT --port-file FILE [--cert C --key K]
//
// Listens on 127.0.0.1 (a free port, written to FILE), one thread per client.
// Pipelined commands are answered one after the other, in their order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

int upstreamPort = 0;
SSL_CTX* tlsCtx = nullptr;

class Client {
 public:
  explicit Client(int fd) : fd_(fd) {}
  ~Client() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    close(fd_);
  }
  bool start() {
    if (!tlsCtx) return true;
    ssl_ = SSL_new(tlsCtx);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }
  long read(char* p, size_t n) {
    if (ssl_) {
      size_t got = 0;
      return SSL_read_ex(ssl_, p, n, &got) == 1 ? static_cast<long>(got) : -1;
    }
    return ::read(fd_, p, n);
  }
  bool write(const char* p, size_t n) {
    while (n > 0) {
      long w;
      if (ssl_) {
        size_t done = 0;
        w = SSL_write_ex(ssl_, p, n, &done) == 1 ? static_cast<long>(done) : -1;
      } else {
        w = ::write(fd_, p, n);
      }
      if (w <= 0) return false;
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const long w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool multiLine(int code) {
  switch (code) {
    case 100: case 101: case 215: case 220: case 221: case 222: case 224: case 225: case 230: case 231:
      return true;
    default:
      return false;
  }
}

// Relays one reply of the server to the client: the status line, and for a
// multi-line reply everything up to and including the terminating "\r\n.\r\n".
bool relayReply(int up, std::vector<char>& buf, size_t& have, Client& client) {
  size_t lineEnd = 0;
  for (;;) {
    const char* nl = static_cast<const char*>(memchr(buf.data(), '\n', have));
    if (nl) {
      lineEnd = static_cast<size_t>(nl - buf.data()) + 1;
      break;
    }
    if (have == buf.size()) return false;
    const long r = ::read(up, buf.data() + have, buf.size() - have);
    if (r <= 0) return false;
    have += static_cast<size_t>(r);
  }
  const int code = lineEnd >= 3 ? std::atoi(std::string(buf.data(), 3).c_str()) : 0;
  if (!multiLine(code)) {
    if (!client.write(buf.data(), lineEnd)) return false;
    memmove(buf.data(), buf.data() + lineEnd, have - lineEnd);
    have -= lineEnd;
    return true;
  }
  // The status line's own line end counts as the line end before the dot.
  size_t scanFrom = lineEnd - 2;
  for (;;) {
    if (have >= scanFrom + 5) {
      const void* hit = memmem(buf.data() + scanFrom, have - scanFrom, "\r\n.\r\n", 5);
      if (hit) {
        const size_t end = static_cast<size_t>(static_cast<const char*>(hit) - buf.data()) + 5;
        if (!client.write(buf.data(), end)) return false;
        memmove(buf.data(), buf.data() + end, have - end);
        have -= end;
        return true;
      }
      // Keep the last four bytes: the terminator may straddle two reads.
      const size_t keep = 4;
      const size_t send = have - keep;
      if (!client.write(buf.data(), send)) return false;
      memmove(buf.data(), buf.data() + send, keep);
      have = keep;
      scanFrom = 0;
    }
    const long r = ::read(up, buf.data() + have, buf.size() - have);
    if (r <= 0) return false;
    have += static_cast<size_t>(r);
  }
}

void serve(int fd) {
  Client client(fd);
  if (!client.start()) return;
  const int up = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(upstreamPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int on = 1;
  setsockopt(up, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(up);
    return;
  }
  std::vector<char> buf(1 << 20);
  size_t have = 0;
  std::string cmd;
  char in[4096];
  if (!relayReply(up, buf, have, client)) goto done;
  for (;;) {
    size_t nl;
    while ((nl = cmd.find('\n')) == std::string::npos) {
      const long r = client.read(in, sizeof in);
      if (r <= 0) goto done;
      cmd.append(in, static_cast<size_t>(r));
    }
    const std::string line = cmd.substr(0, nl + 1);
    cmd.erase(0, nl + 1);
    if (line.size() > 5 && strncasecmp(line.c_str(), "HEAD ", 5) == 0) {
      std::string id = line.substr(5);
      while (!id.empty() && (id.back() == '\r' || id.back() == '\n' || id.back() == ' ')) id.pop_back();
      const std::string reply = "221 0 " + id + "\r\nMessage-ID: " + id + "\r\n.\r\n";
      if (!client.write(reply.data(), reply.size())) goto done;
      continue;
    }
    if (!writeAll(up, line.data(), line.size())) goto done;
    if (!relayReply(up, buf, have, client)) goto done;
    if (strncasecmp(line.c_str(), "QUIT", 4) == 0) goto done;
  }
done:
  close(up);
}

}  // namespace

int main(int argc, char** argv) {
  std::string portFile, cert, key;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--upstream") upstreamPort = std::atoi(argv[i + 1]);
    else if (a == "--port-file") portFile = argv[i + 1];
    else if (a == "--cert") cert = argv[i + 1];
    else if (a == "--key") key = argv[i + 1];
    else {
      std::fprintf(stderr, "head_relay: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (upstreamPort <= 0 || portFile.empty()) {
    std::fprintf(stderr, "usage: head_relay --upstream PORT --port-file FILE [--cert C --key K]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (!cert.empty()) {
    tlsCtx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(tlsCtx, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tlsCtx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
      ERR_print_errors_fp(stderr);
      return 2;
    }
  }
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 64) != 0 ||
      getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("head_relay: listen");
    return 2;
  }
  {
    std::ofstream(portFile + ".tmp") << ntohs(a.sin_port) << "\n";
    std::rename((portFile + ".tmp").c_str(), portFile.c_str());
  }
  for (;;) {
    const int fd = accept(ls, nullptr, nullptr);
    if (fd < 0) continue;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::thread(serve, fd).detach();
  }
}
