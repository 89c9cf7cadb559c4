/*
 * Runs a program as a child with its output captured. The constructor merges the environment and
 * spawns the child with a pipe each on stdout and stderr; warten() drains both until they close or
 * the deadline passes, then reaps the child. A pid_ above 0 means the child is not yet reaped, and
 * signal() and the destructor act only then, as the system may reuse the number afterwards.
 */
#include "support/Kindprozess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zelvarin::test {

Kindprozess::Kindprozess(const std::vector<std::string>& argv, const std::vector<std::string>& umgebung) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    bool ersetzt = false;
    // Compares the names including the '=', so "HOME=/tmp/x" replaces HOME but leaves HOMEPATH
    // alone.
    for (const auto& u : umgebung) ersetzt = ersetzt || v.substr(0, v.find('=') + 1) == u.substr(0, u.find('=') + 1);
    if (!ersetzt) env.emplace_back(v);
  }
  env.insert(env.end(), umgebung.begin(), umgebung.end());
  // These pointers refer into `argv` and `env`, so neither may change before the spawn.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  // Close-on-exec keeps the original pipe ends out of this and other children; a stray write end
  // would hold back the end of file. The copies made by dup2 do stay open in the child.
  int aus[2], fehl[2];
  if (pipe2(aus, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(fehl, O_CLOEXEC) != 0) {
    close(aus[0]), close(aus[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_adddup2(&aktionen, aus[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&aktionen, fehl[1], STDERR_FILENO);
  // The child starts with no signal blocked or ignored, whatever the test's
  // threads have set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t leer, alle;
  sigemptyset(&leer);
  sigfillset(&alle);
  posix_spawnattr_setsigmask(&attr, &leer);
  posix_spawnattr_setsigdefault(&attr, &alle);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Does not search PATH, so argv[0] must be a path to the program.
  const int fehler = posix_spawn(&pid_, args[0], &aktionen, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&aktionen);
  // The parent's write ends must go, or reading would never reach end of file.
  close(aus[1]);
  close(fehl[1]);
  ausgabe_ = aus[0];
  fehler_ = fehl[0];
  if (fehler != 0) {
    // The destructor does not run for a constructor that throws, so the read ends are closed here.
    close(ausgabe_), close(fehler_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(fehler));
  }
}

Kindprozess::~Kindprozess() {
  if (pid_ > 0) {
    // SIGKILL cannot be caught or ignored, so the wait that follows ends.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (ausgabe_ >= 0) close(ausgabe_);
  if (fehler_ >= 0) close(fehler_);
}

void Kindprozess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

Kindprozess::Ende Kindprozess::warten(std::chrono::milliseconds frist) {
  Ende ende;
  const auto grenze = std::chrono::steady_clock::now() + frist;
  int* fds[] = {&ausgabe_, &fehler_};
  std::string* ziele[] = {&ende.ausgabe, &ende.fehler};
  // Means that both pipes closed before the deadline, even if a signal ended the child. A
  // grandchild holding a pipe open can delay this up to the deadline.
  ende.vonSelbst = true;
  while (ausgabe_ >= 0 || fehler_ >= 0) {
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(grenze - std::chrono::steady_clock::now()).count();
    if (rest <= 0) {
      ende.vonSelbst = false;
      break;
    }
    pollfd p[2] = {{ausgabe_, POLLIN, 0}, {fehler_, POLLIN, 0}};
    // A timeout or an interrupting signal leads back to the top, where the remaining time is
    // worked out afresh.
    if (poll(p, 2, static_cast<int>(rest)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (*fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char puffer[4096];
      const ssize_t n = read(*fds[i], puffer, sizeof puffer);
      if (n > 0) {
        ziele[i]->append(puffer, static_cast<std::size_t>(n));
      } else {
        // End of file or a read error; the -1 makes poll skip this entry and lets the loop end
        // once both are closed.
        close(*fds[i]);
        *fds[i] = -1;
      }
    }
  }
  if (!ende.vonSelbst) kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // An exit sets `rc`, a fatal signal sets `signal`; the other field keeps its initial value.
  if (WIFEXITED(status)) ende.rc = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ende.signal = WTERMSIG(status);
  return ende;
}

}  // namespace zelvarin::test
