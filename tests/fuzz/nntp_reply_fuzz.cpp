// Arbitrary bytes from a server: banner, AUTHINFO replies, then HEAD and BODY
// replies with their data lines, read by the client over loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "lines/NntpClient.h"

namespace {

struct Lauscher {
  Lauscher() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
      __builtin_trap();
    }
    port = std::to_string(ntohs(a.sin_port));
  }
  int fd;
  std::string port;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  static Lauscher lauscher;
  std::thread server([&] {
    int c = ::accept4(lauscher.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    std::size_t gesendet = 0;
    while (gesendet < groesse) {
      long n = ::send(c, daten + gesendet, groesse - gesendet, MSG_NOSIGNAL);
      if (n <= 0) break;
      gesendet += static_cast<std::size_t>(n);
    }
    ::shutdown(c, SHUT_WR);  // the client sees the end of the input as a close
    char rest[4096];
    while (::recv(c, rest, sizeof rest, 0) > 0) {
    }
    ::close(c);
  });
  {
    using namespace zelvarin::lines;
    TSslNntpCli client;
    client.setHost("127.0.0.1");
    client.setPort(lauscher.port);
    client.setTlsWahl(TlsWahl::Nie);
    client.setLineLimit(1000);
    client.setUserName("u");
    client.setPassWord("p");
    client.setZeitlimits({std::chrono::seconds(5), std::chrono::seconds(5)});
    std::size_t zeilen = 0;
    client.OnMessageLine = [&](TSslNntpCli&, std::string_view z) { zeilen += z.size(); };
    NntpTextZiel ziel;
    if (client.Connect() == 0) {
      try {
        client.Authenticate();
        client.HeadByID("a@b", &ziel);
        client.BodyByID("a@b", &ziel);
        client.BodyByID("c@d", nullptr);
      } catch (const NntpException&) {
        // not ready after a failed request: fine
      }
    }
  }
  server.join();
  return 0;
}
