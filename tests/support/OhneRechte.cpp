/*
 * Runs a check in a forked child without root rights and brings its text back through a pipe. The
 * child sends one letter for whether it could give up its rights, then the report or the reason.
 * The parent reads until the pipe closes or time runs out, reaps the child and turns the letter
 * into the result's flag.
 */
#include "support/OhneRechte.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvarin::test {
namespace {

// In the child: the rights of an ordinary user, or why not.
std::string rechteAbgeben() {
  // Done before the early return, so an ordinary user also loses any allowance to raise its
  // priority.
  const rlimit keine{0, 0};
  if (::setrlimit(RLIMIT_NICE, &keine) != 0) return std::string("setrlimit: ") + std::strerror(errno);
  if (::geteuid() != 0) return {};
  const passwd* p = ::getpwnam("nobody");
  const uid_t uid = p ? p->pw_uid : 65534;
  const gid_t gid = p ? p->pw_gid : 65534;
  // The user ID goes last, because without root the groups could no longer be changed.
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
    return std::string("setuid: ") + std::strerror(errno);
  if (::setuid(0) == 0) return "the child could become root again";
  return {};
}

void allesSchreiben(int fd, const std::string& text) {
  // A write may take only part of the text, so the rest is sent from where it stopped.
  for (std::size_t i = 0; i < text.size();) {
    const ssize_t n = ::write(fd, text.data() + i, text.size() - i);
    if (n <= 0) return;
    i += static_cast<std::size_t>(n);
  }
}

}  // namespace

OhneRechteErgebnis alsNutzerOhneRechte(const std::function<std::string()>& pruefung, std::chrono::milliseconds frist) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return {false, "pipe"};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(rohr[0]), ::close(rohr[1]);
    return {false, "fork"};
  }
  if (pid == 0) {
    ::close(rohr[0]);
    // 'N': could not run as such a user; 'J': the check's report follows.
    const std::string grund = rechteAbgeben();
    allesSchreiben(rohr[1], grund.empty() ? "J" + pruefung() : "N" + grund);
    ::_exit(0);
  }
  ::close(rohr[1]);
  std::string bericht;
  const auto bis = std::chrono::steady_clock::now() + frist;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(bis - std::chrono::steady_clock::now());
    pollfd p{rohr[0], POLLIN, 0};
    if (rest.count() <= 0 || ::poll(&p, 1, static_cast<int>(rest.count())) <= 0) {
      ::kill(pid, SIGKILL);
      // A child that hung before writing counts as a check that ran: the J is cut off below and
      // the time-out text remains.
      if (bericht.empty()) bericht = "J";
      bericht += " (the check did not end in time)";
      break;
    }
    char block[4096];
    const ssize_t n = ::read(rohr[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bericht.append(block, static_cast<std::size_t>(n));
  }
  ::close(rohr[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (bericht.empty()) return {true, "the check ended without a report"};
  return {bericht[0] == 'J', bericht.substr(1)};
}

}  // namespace zelvarin::test
