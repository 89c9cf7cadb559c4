/*
 * Checks that one start per folder becomes the running instance and that later starts hand it
 * their file paths over a Unix socket and learn how many it took. Some tests run a probe program
 * as real processes; others keep the instance in this process, where it reads only while this
 * thread serves events, so the sender needs a thread or process of its own. The format test works
 * on packed bytes without a socket. The last group forks a child under another uid to show that
 * neither side deals with a foreign user.
 */
#include "app/shell/Einzelinstanz.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "support/Kindprozess.h"
#include "support/QtUmgebung.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two digits per byte, so "/a" becomes "2f61". The unsigned loop variable matters: a negative char
// 0xe4 would widen to "ffffffe4" and be cut to "ff" by the three-byte buffer.
std::string hex(const std::string& bytes) {
  std::string r;
  char b[3];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    r += b;
  }
  return r;
}

// A socket bound and listening at `pfad`, by this process; -1 on failure.
int lauscher(const fs::path& pfad) {
  // The zeroed address and the copy of at most size - 1 bytes keep the path terminated.
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, pfad.c_str(), sizeof a.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) return -1;
  return fd;
}

class EinzelinstanzTest : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(dir_.path().c_str(), 0700); }

  // Hands `dateien` over from another thread while this one serves events,
  // as a second start does from its own process.
  Einzelinstanz::Start uebergebenNebenher(const Einzelinstanz& erste, Einzelinstanz::Dateien dateien,
                                          std::chrono::milliseconds beschaeftigt = 0ms) {
    // The async policy forces a real thread; a deferred call would never become ready in the wait
    // below. The hand-over's own limit of 20 s lies under the 30 s of that wait, so a stuck one
    // ends with a result.
    auto ergebnis = std::async(std::launch::async, [&, dateien] {
      return Einzelinstanz::uebergeben(erste.socketPfad(), dateien, 20s);
    });
    std::this_thread::sleep_for(beschaeftigt);  // the instance is busy: nothing is read meanwhile
    EXPECT_TRUE(test::ereignisseBis([&] { return ergebnis.wait_for(0s) == std::future_status::ready; }, 30000));
    return ergebnis.get();
  }

  test::TempDir dir_;
};

TEST_F(EinzelinstanzTest, ExactlyOneOfSeveralStartsAtOnceWinsAndTheOthersHandTheirFilesToIt) {
  const std::string probe = ZELVARIN_EINZELINSTANZ_PROBE;
  constexpr int kStarts = 4;
  std::vector<std::unique_ptr<test::Kindprozess>> starts;
  for (int i = 0; i < kStarts; ++i)
    starts.push_back(std::make_unique<test::Kindprozess>(std::vector<std::string>{
        probe, dir_.path().string(), std::to_string(kStarts - 1), "1", "/daten/datei" + std::to_string(i) + ".nzb"}));
  int ersteZahl = 0;
  std::string empfangen;
  // All processes were started before the first wait, so they compete. Any of them may win, which
  // is why the winner is known only by its output.
  for (auto& s : starts) {
    const auto ende = s->warten(60s);
    ASSERT_TRUE(ende.vonSelbst);
    EXPECT_EQ(ende.rc, 0) << ende.ausgabe;
    if (ende.ausgabe.starts_with("erste")) {
      ++ersteZahl;
      empfangen = ende.ausgabe;
    } else {
      EXPECT_TRUE(ende.ausgabe.starts_with("uebergeben 1\n")) << ende.ausgabe;
    }
  }
  EXPECT_EQ(ersteZahl, 1);
  // The winner's own file is not among those it received, so four starts give three hits.
  int dateien = 0;
  for (int i = 0; i < kStarts; ++i)
    dateien += empfangen.find("datei " + hex("/daten/datei" + std::to_string(i) + ".nzb")) != std::string::npos;
  EXPECT_EQ(dateien, kStarts - 1) << empfangen;
}

TEST_F(EinzelinstanzTest, PathsArriveAsTheirBytesAbsoluteAndAllOfThemEvenWhenTheInstanceIsBusy) {
  Einzelinstanz erste(dir_.path());
  ASSERT_EQ(erste.starten({}).rolle, Einzelinstanz::Rolle::Erste);
  Einzelinstanz::Dateien empfangen;
  erste.setzeEmpfaenger([&](const Einzelinstanz::Dateien& d) {
    empfangen.insert(empfangen.end(), d.begin(), d.end());
    return d.size();
  });
  // A line break, bytes that are not UTF-8, a relative path and an empty one. The empty one is
  // dropped, hence 3 of 4, and the relative one arrives resolved against the sender's working
  // directory.
  const Einzelinstanz::Dateien besondere{"/a/zeile\nzwei.nzb", "/a/\xff\xfe latin1 \xe4.nzb", "relativ/x.zvr", ""};
  const auto s = uebergebenNebenher(erste, besondere);
  EXPECT_EQ(s.rolle, Einzelinstanz::Rolle::Uebergeben) << s.fehler;
  EXPECT_EQ(s.uebernommen, 3u);
  EXPECT_EQ(empfangen, (Einzelinstanz::Dateien{besondere[0], besondere[1], fs::current_path() / "relativ/x.zvr"}));

  empfangen.clear();
  Einzelinstanz::Dateien viele;
  // About 469,000 bytes of paths, sent while nobody reads for 300 ms, so the sender has to cope
  // with a socket that takes only part at a time.
  for (int i = 0; i < 10000; ++i) viele.emplace_back("/daten/ein recht langer Name der Datei " + std::to_string(i) + ".nzb");
  const auto s2 = uebergebenNebenher(erste, viele, 300ms);
  EXPECT_EQ(s2.uebernommen, viele.size());
  EXPECT_EQ(empfangen, viele);
  EXPECT_EQ(Einzelinstanz::meldung(s2, viele.size()), std::nullopt);
}

TEST_F(EinzelinstanzTest, FilesArrivingBeforeAReceiverExistsWaitForIt) {
  Einzelinstanz erste(dir_.path());
  ASSERT_EQ(erste.starten({}).rolle, Einzelinstanz::Rolle::Erste);
  // The file counts as taken although no receiver is set yet.
  EXPECT_EQ(uebergebenNebenher(erste, {"/x/eins.nzb"}).uebernommen, 1u);
  Einzelinstanz::Dateien empfangen;
  erste.setzeEmpfaenger([&](const Einzelinstanz::Dateien& d) {
    empfangen = d;
    return d.size();
  });
  // No events are served after setzeEmpfaenger, so the waiting files must be delivered within that
  // call.
  EXPECT_EQ(empfangen, Einzelinstanz::Dateien{"/x/eins.nzb"});
}

TEST_F(EinzelinstanzTest, AStartWhoseFilesWereNotAllTakenSaysSoAndFails) {
  const std::string probe = ZELVARIN_EINZELINSTANZ_PROBE;
  test::Kindprozess erste({probe, dir_.path().string(), "1", "0"});
  // The first start must hold the lock before the second one tries.
  for (int i = 0; i < 500 && !fs::exists(dir_ / "zelvarin.sock"); ++i) std::this_thread::sleep_for(10ms);
  test::Kindprozess zweite({probe, dir_.path().string(), "0", "1", "/a.nzb", "/b.zvr"});
  const auto ende = zweite.warten(60s);
  EXPECT_EQ(ende.rc, 1);
  EXPECT_NE(ende.ausgabe.find("uebergeben 0"), std::string::npos) << ende.ausgabe;
  EXPECT_NE(ende.ausgabe.find("meldung Der laufende Zelvarin hat nur 0 von 2 Dateien übernommen."), std::string::npos);
  erste.signal(SIGTERM);

  // Nobody answers where the lock is held.
  const auto niemand = Einzelinstanz::uebergeben(dir_ / "gibt-es-nicht.sock", {"/a.nzb"}, 100ms);
  EXPECT_EQ(niemand.rolle, Einzelinstanz::Rolle::Fehler);
  EXPECT_NE(Einzelinstanz::meldung(niemand, 1), std::nullopt);
}

TEST_F(EinzelinstanzTest, ADeadSocketIsReplacedButALiveOneIsLeftAlone) {
  {
    const int tot = lauscher(dir_ / "zelvarin.sock");
    ASSERT_GE(tot, 0);
    ::close(tot);  // the file stays, nobody listens: left by a crash
    // Binding to an existing path fails, so the instance has to remove the dead file before it can
    // listen.
    Einzelinstanz erste(dir_.path());
    const auto s = erste.starten({});
    EXPECT_EQ(s.rolle, Einzelinstanz::Rolle::Erste);
    EXPECT_TRUE(s.fehler.empty()) << s.fehler;
    EXPECT_EQ(uebergebenNebenher(erste, {"/x.nzb"}).rolle, Einzelinstanz::Rolle::Uebergeben);
  }
  const int lebend = lauscher(dir_ / "zelvarin.sock");
  // This bind succeeds only if the path is free, so the instance above must have removed its
  // socket file when it was destroyed.
  ASSERT_GE(lebend, 0);
  struct stat vorher{}, nachher{};
  ::stat((dir_ / "zelvarin.sock").c_str(), &vorher);
  Einzelinstanz erste(dir_.path());
  const auto s = erste.starten({});
  EXPECT_EQ(s.rolle, Einzelinstanz::Rolle::Erste);
  // The role is still Erste, so a caller has to look at fehler too to learn that the socket was
  // not taken over.
  EXPECT_FALSE(s.fehler.empty());
  ASSERT_EQ(::stat((dir_ / "zelvarin.sock").c_str(), &nachher), 0);
  // The same inode means the file was not deleted and created anew.
  EXPECT_EQ(vorher.st_ino, nachher.st_ino);
  ::close(lebend);
}

TEST(EinzelinstanzFormat, CutOrBrokenHandOversAreNeverTakenAsFiles) {
  const QByteArray gut = Einzelinstanz::verpacken({"/a.nzb", "/b"});
  Einzelinstanz::Dateien d;
  EXPECT_EQ(Einzelinstanz::entpacken(gut, d), Einzelinstanz::Lesen::Fertig);
  EXPECT_EQ(d, (Einzelinstanz::Dateien{"/a.nzb", "/b"}));
  // Each shorter prefix, the empty one included, asks for more data instead of being called
  // broken, so a reader can collect the bytes piece by piece.
  for (qsizetype n = 0; n < gut.size(); ++n)
    EXPECT_EQ(Einzelinstanz::entpacken(gut.left(n), d), Einzelinstanz::Lesen::Unvollstaendig) << n;
  QByteArray fremd = gut;
  fremd[0] = 'X';
  QByteArray laenge0 = Einzelinstanz::verpacken({"/a"});
  laenge0[11] = 0;  // the length of the only path
  // A trailing byte spoils an otherwise complete message, and the huge count has to be refused
  // from the eight header bytes alone instead of waiting for more.
  for (const QByteArray& kaputt : {fremd, gut + "x", laenge0, QByteArray("ZVI1\xff\xff\xff\xff", 8)})
    EXPECT_EQ(Einzelinstanz::entpacken(kaputt, d), Einzelinstanz::Lesen::Kaputt);
}

// Another user is played by a child process that takes the uid of "nobody";
// only root can do that.
class FremderBenutzerTest : public EinzelinstanzTest {
 protected:
  // The folder is opened to everyone, in place of the base class's 0700, so that the other user
  // can reach and create sockets in it. A skip here also keeps the test body from running.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(dir_.path().c_str(), 0777);
  }
  // Runs `tun` in a child as uid/gid 65534 and returns its exit code. The
  // child uses only async-signal-safe calls.
  template <typename F>
  static int alsFremder(F tun, const std::function<void()>& waehrenddessen = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The group goes first, because after giving up root the process may no longer change it.
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(99);
      ::_exit(tun());
    }
    int status = 0;
    QElapsedTimer uhr;
    uhr.start();
    // Waiting without blocking leaves room to run `waehrenddessen` about every 10 ms. A child
    // killed after 20 s did not exit normally and gives -1.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (uhr.elapsed() > 20000) ::kill(pid, SIGKILL);
      if (waehrenddessen) waehrenddessen();
      ::poll(nullptr, 0, 10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(FremderBenutzerTest, ASecondStartHandsNothingToASocketOfAnotherUser) {
  const fs::path pfad = dir_ / "zelvarin.sock";
  int bereit[2];
  ASSERT_EQ(::pipe(bereit), 0);
  // alsFremder returns only when the child has ended, so it runs on a thread while this one makes
  // the hand-over.
  std::thread fremder([&] {
    // The other user listens and tells whether anything reached it.
    const int rc = alsFremder([&] {
      const int fd = lauscher(pfad);
      if (fd < 0) return 98;
      ::chmod(pfad.c_str(), 0777);
      (void)::write(bereit[1], "x", 1);
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return 97;
      pollfd p{c, POLLIN, 0};
      char b[16];
      // Only received bytes give 1; a closed connection or three silent seconds give 0. The codes
      // 97 to 99 mark a failed setup.
      return ::poll(&p, 1, 3000) > 0 && ::read(c, b, sizeof b) > 0 ? 1 : 0;
    });
    EXPECT_EQ(rc, 0) << "the other user received bytes";
  });
  // Blocks until the child is listening; an earlier attempt would fail for want of a socket and
  // prove nothing.
  char x;
  ASSERT_EQ(::read(bereit[0], &x, 1), 1);
  const auto s = Einzelinstanz::uebergeben(pfad, {"/geheim/film.nzb"}, 5s);
  fremder.join();
  ::close(bereit[0]);
  ::close(bereit[1]);
  EXPECT_EQ(s.rolle, Einzelinstanz::Rolle::Fehler);
  EXPECT_NE(s.fehler.find("gehört nicht diesem Benutzer"), std::string::npos) << s.fehler;
}

TEST_F(FremderBenutzerTest, TheInstanceTakesNoFilesFromAnotherUser) {
  Einzelinstanz erste(dir_.path());
  // The socket is then opened to all users, so a refusal has to come from the instance and not
  // from the file's mode.
  ASSERT_EQ(erste.starten({}).rolle, Einzelinstanz::Rolle::Erste);
  ::chmod(erste.socketPfad().c_str(), 0777);
  bool empfangen = false;
  erste.setzeEmpfaenger([&](const Einzelinstanz::Dateien& d) {
    empfangen = true;
    return d.size();
  });
  // Packed before the fork, since the child must not allocate memory.
  const QByteArray daten = Einzelinstanz::verpacken({"/fremd/boese.nzb"});
  const std::string pfad = erste.socketPfad().string();
  const int rc = alsFremder(
      [&] {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, pfad.c_str(), sizeof a.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 98;
        (void)::send(fd, daten.constData(), static_cast<std::size_t>(daten.size()), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char b[4];
        // An answer is four bytes long; a closed connection reads 0 bytes and counts as refused.
        return ::poll(&p, 1, 5000) > 0 && ::read(fd, b, sizeof b) == 4 ? 1 : 0;  // 1: it answered
      },
      [] { QApplication::processEvents(); });
  // Events were served throughout the child's run, so the silence is not just an instance that
  // never got to read.
  EXPECT_EQ(rc, 0) << "the instance answered another user";
  EXPECT_FALSE(empfangen);
}

}  // namespace
}  // namespace zelvarin::app
