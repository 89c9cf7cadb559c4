/*
 * Mounts a size-limited tmpfs on a folder and changes it later by remounting it in place. The
 * constructor goes through `moeglich`, whose one-time setup gives the calling thread its own mount
 * namespace, so no mount is tried before that has worked. Later changes all run through
 * `neuEinhaengen`, and a failed mount or remount throws with the text of errno.
 */
#include "support/KleinesDateisystem.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace zelvarin::test {
namespace {

// Reads errno, so call it directly after the failed call; another library call in between may
// change the value.
std::string fehlerText(const char* was) { return std::string(was) + ": " + std::strerror(errno); }

}  // namespace

bool KleinesDateisystem::moeglich(std::string* grund) {
  static std::once_flag einmal;
  static std::string warum;
  std::call_once(einmal, [] {
    if (::geteuid() != 0) {
      warum = "mounting a tmpfs needs root";
      return;
    }
    // Without a private namespace the mounts would show (and might stay)
    // on the machine; without private propagation they would still reach it.
    if (::unshare(CLONE_NEWNS) != 0) {
      warum = fehlerText("unshare(CLONE_NEWNS)");
      return;
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) warum = fehlerText("mount --make-rprivate /");
  });
  // The first call decides for the whole process: `warum` is written only inside `call_once`, and
  // later calls just read it. An empty text means success.
  if (grund) *grund = warum;
  return warum.empty();
}

KleinesDateisystem::KleinesDateisystem(std::filesystem::path ordner, std::size_t bytes) : ordner_(std::move(ordner)) {
  std::string grund;
  if (!moeglich(&grund)) throw std::runtime_error(grund);
  std::filesystem::create_directories(ordner_);
  const std::string optionen = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", ordner_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, optionen.c_str()) != 0)
    throw std::runtime_error(fehlerText("mount tmpfs"));
}

// MNT_DETACH takes the mount off the folder even while files in it are still open. The folder
// itself stays.
KleinesDateisystem::~KleinesDateisystem() { ::umount2(ordner_.c_str(), MNT_DETACH); }

void KleinesDateisystem::groesse(std::size_t bytes) { neuEinhaengen("size=" + std::to_string(bytes), 0); }

// Passes no size, so the present limit stays. A later `groesse` sends no MS_RDONLY and thereby
// makes the file system writable again.
void KleinesDateisystem::nurLesen() { neuEinhaengen("", MS_RDONLY); }

void KleinesDateisystem::neuEinhaengen(const std::string& optionen, unsigned long flags) {
  // A remount replaces the mount flags, so MS_NOSUID and MS_NODEV must be given again or they
  // would be lost.
  if (::mount("tmpfs", ordner_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV | flags,
              optionen.empty() ? nullptr : optionen.c_str()) != 0)
    throw std::runtime_error(fehlerText("remount tmpfs"));
}

}  // namespace zelvarin::test
