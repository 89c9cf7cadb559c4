// Download and check runs against a real news server of another make:
// Debian's nzbget in its test-server mode (nzbget --nserv), which serves the
// files of a folder as yEnc articles and writes an NZB for each. It knows no
// HEAD (answers 500), answers AUTHINFO USER with 281 and BODY with 220. It
// runs on a free loopback port, plain or TLS, and is stopped by its pid.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/queue/NzbImport.h"
#include "core/run/DownloadCenter.h"
#include "lines/Leitungen.h"
#include "support/Dateien.h"
#include "support/LaufFixture.h"
#include "support/TestNewsServer.h"

extern char** environ;

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kNzbget = "/usr/bin/nzbget";
constexpr const char* kOpenssl = "/usr/bin/openssl";

// Starts `args` with its output to `log`; the pid, or -1.
pid_t starten(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  return rc == 0 ? pid : -1;
}

// Waits for `pid` to end, at most `grenze`; its exit status, or -1 after
// the process had to be killed.
int abwarten(pid_t pid, std::chrono::milliseconds grenze) {
  const auto ende = std::chrono::steady_clock::now() + grenze;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > ende) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ausfuehren(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = starten(args, log);
  return pid < 0 ? -1 : abwarten(pid, 60s);
}

bool nimmtAn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class NservTest : public test::LaufTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kNzbget)) GTEST_SKIP() << "nzbget ist nicht installiert (Paket nzbget)";
    test::LaufTest::SetUp();
    setzeZeitvorgaben(skaliert(Zeitvorgaben{}, 0.05));
    daten_ = home.path() / "nserv-daten";
    fs::create_directories(daten_);
    quellen_ = {{"gross.bin", test::zufallsBytes(2'000'000 + 321, 1)}, {"klein.bin", test::zufallsBytes(777, 2)}};
    for (const auto& [name, inhalt] : quellen_) test::dateiSchreiben(daten_ / name, inhalt);
    // The NZBs are written beside the files; they move out before serving.
    // nzbget 21 now and then crashes on its way out after writing them.
    int rc = -1;
    for (int versuch = 0; versuch < 5 && rc != 0; ++versuch)
      rc = ausfuehren({kNzbget, "--nserv", "-d", daten_.string(), "-z", "300000", "-q"}, log());
    ASSERT_EQ(rc, 0) << test::dateiInhalt(log());
    for (const auto& [name, inhalt] : quellen_) {
      const fs::path nzb = home.path() / (name + ".nzb");
      fs::rename(daten_ / (name + ".nzb"), nzb);
      ASSERT_TRUE(NZBLaden(liste_, nzb).gelesen) << name;
    }
  }
  void TearDown() override {
    pool_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      abwarten(pid_, 10s);
    }
    if (!IsSkipped()) test::LaufTest::TearDown();
  }

  fs::path log() const { return home.path() / "nserv.log"; }

  // nserv on a free port; with TLS on a certificate made for 127.0.0.1.
  void serverStarten(bool tls) {
    port_ = test::freierPort();
    std::vector<std::string> args = {kNzbget, "--nserv", "-d", daten_.string(), "-b", "127.0.0.1",
                                     "-p", std::to_string(port_), "-m", "-v", "0"};
    std::shared_ptr<platform::TlsKontext> kontext;
    if (tls) {
      if (!fs::exists(kOpenssl)) GTEST_SKIP() << "openssl ist nicht installiert";
      const auto zert = home.path() / "nserv.pem", schluessel = home.path() / "nserv.key";
      ASSERT_EQ(ausfuehren({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                            schluessel.string(), "-out", zert.string()},
                           log()),
                0);
      args.insert(args.end(), {"-s", zert.string(), schluessel.string()});
      kontext = std::make_shared<platform::TlsKontext>(zert.string());
    }
    pid_ = starten(args, log());
    ASSERT_GT(pid_, 0);
    const auto grenze = std::chrono::steady_clock::now() + 10s;
    while (!nimmtAn(port_) && std::chrono::steady_clock::now() < grenze) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(nimmtAn(port_)) << test::dateiInhalt(log());
    aendereEinstellungen([&](Einstellungen& e) {
      e.HostName = "127.0.0.1";
      e.Port = port_;
      e.PortSSL = true;
      e.Username = "nutzer";
      e.Password = "geheim";
      e.TarifLeitungen = 4;
      e.Logs = true;  // the line logs are shown
    });
    lines::LeitungenOptionen o;
    o.ports = {{{port_, tls}, {80, false}, {443, true}, {563, true}}};
    o.tls = kontext;
    pool_ = std::make_unique<lines::Leitungen>(o);
  }

  void herunterladenUndVergleichen() {
    DownloadCenter dc(liste_, *pool_, umgebung_);
    ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.DownloadStarten(); }));
    for (const auto& z : liste_.Items()) EXPECT_EQ(z->Status(), kDownloadErfolgreich) << z->Name();
    for (const auto& [name, inhalt] : quellen_) {
      const fs::path datei = download() / name / name;
      ASSERT_TRUE(fs::exists(datei)) << datei;
      EXPECT_TRUE(test::dateiInhalt(datei) == inhalt) << name;
    }
    EXPECT_EQ(leitungsLogZeilen("Der Server kennt den Befehl HEAD nicht, Artikel werden ohne Kopfabfrage geladen"), 1u);
  }

  fs::path daten_;
  std::map<std::string, std::string> quellen_;
  TTransferListe liste_;
  LaufUmgebung umgebung_;
  std::unique_ptr<lines::Leitungen> pool_;
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST_F(NservTest, DownloadRunDecodesEveryFileToItsSource) {
  ASSERT_NO_FATAL_FAILURE(serverStarten(false));
  herunterladenUndVergleichen();
}

TEST_F(NservTest, DownloadRunOverTls) {
  ASSERT_NO_FATAL_FAILURE(serverStarten(true));
  if (IsSkipped()) return;
  herunterladenUndVergleichen();
}

TEST_F(NservTest, CheckRunStopsWithTheReason) {
  ASSERT_NO_FATAL_FAILURE(serverStarten(false));
  DownloadCenter dc(liste_, *pool_, umgebung_);
  ASSERT_TRUE(endetVonSelbst(dc, [&] { dc.PruefungStarten(); }));
  EXPECT_GE(leitungsLogZeilen("Der Server kennt den Befehl HEAD nicht, eine Prüfung der Artikel ist nicht möglich."), 1u);
  ASSERT_FALSE(ui->dialoge().empty());
  EXPECT_EQ(ui->dialoge().back().text,
            "Die Dateiprüfung wurde unterbrochen. Sie kann aber jederzeit fortgesetzt werden.");
}

}  // namespace
}  // namespace zelvarin::core
