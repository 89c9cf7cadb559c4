#include "core/run/ParRarSteuerung.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/base/Einstellungen.h"
#include "platform/system.h"

extern char** environ;

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

// Called through syscall(): the C library's header of these lacks C linkage
// for C++ in some versions.
int pidfdOeffnen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
// The result is dropped: whether the signal worked shows in the wait for the end that follows each
// call.
void pidfdSignal(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

// True when the process of `pidfd` ended within `frist`.
bool endetInnerhalb(int pidfd, std::chrono::milliseconds frist) {
  // A limit of 0 makes this a plain question whether the process has ended. A child counts as
  // ended as soon as it is a zombie, before it is reaped.
  pollfd p{pidfd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(frist.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// The program file of process `pid`, empty when it cannot be read.
fs::path programmVon(pid_t pid) {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? fs::path{} : exe;
}

// The link in /proc names the resolved file, so the configured path is made canonical first;
// otherwise a symbolic link in it would make the tool look foreign. A path that cannot be resolved
// never matches.
bool istDasProgramm(pid_t pid, const fs::path& programm) {
  std::error_code ec;
  const auto soll = fs::canonical(programm, ec);
  return !ec && programmVon(pid) == soll;
}

}  // namespace

fs::path ParRarSteuerung::standardProgramm() { return platform::programmOrdner() / "Tools" / "parnrar"; }
fs::path ParRarSteuerung::standardPidDatei() {
  // Without a usable runtime folder the program does not start; the
  // configuration folder only keeps this call total.
  const auto ordner = platform::laufzeitOrdner();
  return ordner ? *ordner / "parnrar.pid" : platform::konfigOrdner() / "Zelvarin" / "parnrar.pid";
}

ParRarSteuerung::ParRarSteuerung(fs::path programm, fs::path pidDatei, std::chrono::milliseconds beendenFrist)
    : programm_(std::move(programm)), pidDatei_(std::move(pidDatei)), beendenFrist_(beendenFrist) {}

ParRarSteuerung::~ParRarSteuerung() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

// Needs the lock held. Also used when no handle is open, and then it only removes the pid file; a
// file that is already gone is no error.
void ParRarSteuerung::vergessen() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  std::error_code ec;
  fs::remove(pidDatei_, ec);
}

// Needs the lock held. Not a mere query: when the tool has ended on its own, this call reaps it
// and forgets it, so the next start is free to spawn.
bool ParRarSteuerung::laeuftGesperrt() {
  if (pid_ == 0) return false;
  if (!endetInnerhalb(pidfd_, std::chrono::milliseconds(0))) return true;
  ::waitpid(pid_, nullptr, WNOHANG);  // our child: reap it
  vergessen();
  return false;
}

bool ParRarSteuerung::laeuft() {
  std::lock_guard lock(m_);
  return laeuftGesperrt();
}

pid_t ParRarSteuerung::pid() {
  std::lock_guard lock(m_);
  return laeuftGesperrt() ? pid_ : 0;
}

void ParRarSteuerung::setzeWerkzeug(fs::path programm, fs::path pidDatei) {
  std::lock_guard lock(m_);
  programm_ = std::move(programm);
  pidDatei_ = std::move(pidDatei);
}

ParRarSteuerung::Ergebnis ParRarSteuerung::starten() {
  std::lock_guard lock(m_);
  if (laeuftGesperrt()) return {Art::LaeuftSchon, {}};
  if (::access(programm_.c_str(), X_OK) != 0)
    return {Art::Fehler, "Das Par und Rar Programm \"" + programm_.string() + "\" ist nicht vorhanden."};

  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&aktionen, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  // A session of its own: a signal meant for the program's terminal does not
  // reach the tool, which lives on its own like a started program.
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETSID);
  const std::string pfad = programm_.string();
  char* argumente[] = {const_cast<char*>(pfad.c_str()), const_cast<char*>("/min"), const_cast<char*>("/go"), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, pfad.c_str(), &aktionen, &attribute, argumente, environ);
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attribute);
  if (rc != 0) return {Art::Fehler, "Das Par und Rar Programm kann nicht gestartet werden: " + std::string(std::strerror(rc))};
  // A child stays a zombie until reaped, so the id is still ours here.
  const int pidfd = pidfdOeffnen(pid);
  if (pidfd < 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return {Art::Fehler, "Das Par und Rar Programm kann nicht überwacht werden: " + std::string(std::strerror(errno))};
  }
  // Set only once both id and handle exist, because laeuftGesperrt polls the handle whenever the
  // id is not 0.
  pid_ = pid;
  pidfd_ = pidfd;
  std::error_code ec;
  fs::create_directories(pidDatei_.parent_path(), ec);
  platform::dateiAtomarSchreiben(pidDatei_, std::to_string(pid) + "\n", nullptr, 0600);
  return {Art::Gestartet, {}};
}

ParRarSteuerung::Ergebnis ParRarSteuerung::beendenGesperrt() {
  if (!laeuftGesperrt()) return {Art::LiefNicht, {}};
  pidfdSignal(pidfd_, SIGTERM);
  // After a time-out the id, handle and pid file stay, so the tool still counts as running and a
  // later call can try again.
  if (!endetInnerhalb(pidfd_, beendenFrist_))
    return {Art::Fehler, "Das Par und Rar Programm hat sich nicht beendet."};
  ::waitpid(pid_, nullptr, 0);
  vergessen();
  return {Art::Beendet, {}};
}

ParRarSteuerung::Ergebnis ParRarSteuerung::beenden() {
  std::lock_guard lock(m_);
  return beendenGesperrt();
}

ParRarSteuerung::Ergebnis ParRarSteuerung::neuStarten() {
  {
    // The lock must be released before starten takes it, as the mutex is not recursive. Another
    // thread may start the tool in between; starten then answers LaeuftSchon.
    std::lock_guard lock(m_);
    const Ergebnis e = beendenGesperrt();
    if (e.art == Art::Fehler) return e;
  }
  return starten();
}

ParRarSteuerung::Ergebnis ParRarSteuerung::ParRarStarten() {
  switch (einstellungen()->ParNRarPause) {
    case ParRarPause::Laeuft: return starten();
    case ParRarPause::Angehalten: return beenden();
    case ParRarPause::Unbestimmt: break;
  }
  return {Art::NichtsZuTun, {}};
}

ParRarSteuerung::Ergebnis ParRarSteuerung::FruehereBeenden() {
  std::lock_guard lock(m_);
  if (laeuftGesperrt()) return {Art::LaeuftSchon, {}};
  pid_t frueher = 0;
  std::ifstream(pidDatei_) >> frueher;
  // A missing or unreadable file leaves 0 here. Values of 0 and below are refused before they can
  // be used as a process id.
  if (frueher <= 0 || !istDasProgramm(frueher, programm_)) {
    vergessen();
    return {Art::LiefNicht, {}};
  }
  const int fd = pidfdOeffnen(frueher);
  // Checked again through the handle's process: the id may have been reused
  // between the first check and the open.
  if (fd < 0 || !istDasProgramm(frueher, programm_)) {
    if (fd >= 0) ::close(fd);
    vergessen();
    return {Art::LiefNicht, {}};
  }
  pidfdSignal(fd, SIGTERM);
  const bool beendet = endetInnerhalb(fd, beendenFrist_);
  ::close(fd);
  if (!beendet) return {Art::Fehler, "Das Par und Rar Programm hat sich nicht beendet."};
  vergessen();
  return {Art::Beendet, {}};
}

}  // namespace zelvarin::core
