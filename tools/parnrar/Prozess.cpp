/*
 * Starts a program with posix_spawnp, then waits in one poll loop for its end, for the abort
 * descriptor and, if output is wanted, for data in a pipe. The output is read while the program
 * runs, because a full pipe would block it. After the loop the pipe is drained and the child
 * reaped before the exit code is filled in.
 */
#include "Prozess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zelvarin::parnrar {

ProzessErgebnis ProzessAusfuehren(const std::vector<std::string>& argumente, int abbruchFd, std::string* ausgabe) {
  ProzessErgebnis e;
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rohr[2] = {-1, -1};
  if (ausgabe && ::pipe2(rohr, O_CLOEXEC) != 0) {
    e.fehler = std::strerror(errno);
    return e;
  }
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves descriptor 1 open across exec, while the pipe's own two descriptors are
  // close-on-exec and vanish in the child.
  if (ausgabe) posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  else posix_spawn_file_actions_addopen(&aktionen, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t leer;
  sigemptyset(&leer);
  posix_spawnattr_setsigmask(&attr, &leer);  // the child must not inherit our blocked SIGTERM
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &aktionen, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attr);
  // The parent's copy of the write end must go, or read would never report the end of the output
  // and the drain below would hang.
  if (ausgabe) ::close(rohr[1]);
  if (rc != 0) {
    if (ausgabe) ::close(rohr[0]);
    // posix_spawnp returns its error number, so errno is not consulted here.
    e.fehler = std::strerror(rc);
    return e;
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool offen = ausgabe != nullptr;
  for (;;) {
    // poll ignores negative descriptors, so a missing abort descriptor or a finished pipe needs no
    // case of its own.
    pollfd p[3] = {{pidfd, POLLIN, 0}, {abbruchFd, POLLIN, 0}, {offen ? rohr[0] : -1, POLLIN, 0}};
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents & POLLIN) {
      e.abgebrochen = true;
      ::kill(pid, SIGTERM);  // our own child, not yet reaped: the id is still its
      break;
    }
    if (offen && (p[2].revents & (POLLIN | POLLHUP))) {
      char puffer[65536];
      const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
      if (n > 0) ausgabe->append(puffer, static_cast<std::size_t>(n));
      else offen = false;
      // Polling again before the exit check takes pending output first, even when the child has
      // already ended.
      continue;
    }
    if (p[0].revents & POLLIN) break;
  }
  // The child has ended (or was told to): what it wrote before is still in the pipe.
  while (offen && !e.abgebrochen) {
    char puffer[65536];
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n <= 0) break;
    ausgabe->append(puffer, static_cast<std::size_t>(n));
  }
  if (ausgabe) ::close(rohr[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (pidfd >= 0) ::close(pidfd);
  if (!e.abgebrochen && WIFEXITED(status)) e.code = WEXITSTATUS(status);
  return e;
}

}  // namespace zelvarin::parnrar
