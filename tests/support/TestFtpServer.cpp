/*
 * Launches a Python FTP server as a child process and hands out an account that can log in to it.
 * The constructor turns the options into command-line switches, spawns the script with its
 * standard output on a pipe and blocks until a port number arrives there. From then on the object
 * owns the child and, with TLS, a temporary folder; the destructor disposes of both.
 */
#include "support/TestFtpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zelvarin::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::filesystem::path frischerOrdner() {
  std::string muster = (std::filesystem::temp_directory_path() / "zelvarin-ftp-XXXXXX").string();
  if (!mkdtemp(muster.data())) throw std::runtime_error("mkdtemp");
  return muster;
}

}  // namespace

bool TestFtpServer::verfuegbar() {
  // Nothing is started here: only the interpreter and Debian's package folder are looked up, so a
  // pyftpdlib installed elsewhere counts as missing.
  if (access(kPython, X_OK) != 0) return false;
  return access("/usr/lib/python3/dist-packages/pyftpdlib", R_OK) == 0;
}

TestFtpServer::TestFtpServer(std::filesystem::path home, TestFtpOptionen optionen)
    : home_(std::move(home)), tls_(optionen.tls) {
  std::vector<std::string> argv{kPython, ZELVARIN_FTP_SERVER_SKRIPT, "--home", home_.string(), "--user", "zelv",
                                "--password", "geheim 1"};
  if (tls_) {
    tlsOrdner_ = frischerOrdner();
    argv.insert(argv.end(), {"--tls-dir", tlsOrdner_.string()});
  }
  // An entry {"a.bin", 1000} becomes "--cut a.bin=1000"; the switch is repeated for each entry.
  for (const auto& [name, bytes] : optionen.abschneiden) argv.insert(argv.end(), {"--cut", name + "=" + std::to_string(bytes)});
  for (const auto& name : optionen.haengen) argv.insert(argv.end(), {"--stall", name});
  for (const auto& teil : optionen.ablegenVerweigern) argv.insert(argv.end(), {"--refuse-store", teil});
  // These pointers lead into the strings of `argv`, which must stay unchanged until the spawn.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int aus[2];
  if (pipe2(aus, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, aus[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&aktionen, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t leer, alle;
  sigemptyset(&leer);
  sigfillset(&alle);
  // A spawned process inherits blocked and ignored signals, so both are reset to keep the test
  // runner's settings out of the server.
  posix_spawnattr_setsigmask(&attr, &leer);
  posix_spawnattr_setsigdefault(&attr, &alle);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int fehler = posix_spawn(&pid_, kPython, &aktionen, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  // Once the parent's write end is closed, a child that exits early causes end of file, which ends
  // the loop below before its 15 seconds are up.
  close(aus[1]);
  if (fehler != 0) {
    close(aus[0]);
    pid_ = -1;
    throw std::runtime_error(std::string("cannot start the FTP server: ") + std::strerror(fehler));
  }
  // The first line of output is the port.
  std::string zeile;
  const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (zeile.find('\n') == std::string::npos && std::chrono::steady_clock::now() < grenze) {
    pollfd p{aus[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char puffer[64];
    const ssize_t n = read(aus[0], puffer, sizeof puffer);
    if (n <= 0) break;
    zeile.append(puffer, static_cast<std::size_t>(n));
  }
  close(aus[0]);
  try {
    port_ = std::stoi(zeile);
  } catch (const std::exception&) {
    port_ = 0;
  }
  // A constructor that throws gets no destructor call, so the child is killed and reaped here.
  if (port_ <= 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the FTP server did not report its port");
  }
}

TestFtpServer::~TestFtpServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!tlsOrdner_.empty()) {
    std::error_code fc;
    std::filesystem::remove_all(tlsOrdner_, fc);
  }
}

platform::FtpKonto TestFtpServer::konto() const {
  platform::FtpKonto k;
  k.host = "127.0.0.1";
  k.port = port_;
  k.benutzer = "zelv";
  k.passwort = "geheim 1";
  k.tls = tls_;
  if (tls_) k.caDatei = (tlsOrdner_ / "cert.pem").string();
  return k;
}

}  // namespace zelvarin::test
