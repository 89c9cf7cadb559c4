#pragma once
// A real FTP server for tests (Debian's pyftpdlib, run by ftp_server.py) on
// 127.0.0.1 and a free port, serving one user's home folder. It runs as its
// own process and is ended by its pid when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ftp.h"

namespace zelvarin::test {

struct TestFtpOptionen {
  bool tls = false;  // explicit TLS required on control and data connections
  std::map<std::string, std::size_t> abschneiden;  // file name -> bytes sent before the drop
  std::vector<std::string> haengen;                // file names whose RETR never sends data
  std::vector<std::string> ablegenVerweigern;      // STOR of a name holding one of these fails (550)
};

class TestFtpServer {
 public:
  // Serves `home` (must exist). Throws std::runtime_error when the server
  // does not report its port within 15 s.
  explicit TestFtpServer(std::filesystem::path home, TestFtpOptionen optionen = {});
  ~TestFtpServer();
  TestFtpServer(const TestFtpServer&) = delete;
  TestFtpServer& operator=(const TestFtpServer&) = delete;

  // False when python3 with pyftpdlib is missing (the tests then skip).
  static bool verfuegbar();

  int port() const { return port_; }
  const std::filesystem::path& home() const { return home_; }
  // The account of the served user, with the CA file when TLS is on.
  platform::FtpKonto konto() const;

 private:
  std::filesystem::path home_, tlsOrdner_;
  bool tls_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zelvarin::test
