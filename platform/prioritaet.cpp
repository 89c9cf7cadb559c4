/*
 * Applies one nice value to a set of threads through setpriority, addressed by kernel thread id.
 * Constructing a Mitglied lists the calling thread and gives it the group's value if one was set;
 * destruction removes the id. Both hold the group's mutex, as setzen does, so a thread joining
 * during a change still gets the new value.
 */
#include "platform/prioritaet.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvarin::platform {

int threadId() { return static_cast<int>(::syscall(SYS_gettid)); }

int niceVon(int tid) {
  // A nice value of -1 looks like getpriority's error result; with errno cleared beforehand, a
  // caller can tell them apart.
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

namespace {
// On Linux PRIO_PROCESS with a thread id names that one thread.
int anwenden(int tid, int nice) {
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : errno;
}
}  // namespace

PrioritaetsGruppe::Ergebnis PrioritaetsGruppe::setzen(int nice) {
  std::lock_guard lock(m_);
  gesetzt_ = true;
  nice_ = nice;
  Ergebnis e;
  for (int tid : mitglieder_) {
    if (const int fehler = anwenden(tid, nice); fehler != 0) {
      ++e.verweigert;
      if (e.fehler == 0) e.fehler = fehler;
    }
  }
  return e;
}

int PrioritaetsGruppe::wert() const {
  std::lock_guard lock(m_);
  return nice_;
}

PrioritaetsGruppe::Mitglied::Mitglied(PrioritaetsGruppe& gruppe) : gruppe_(gruppe), tid_(threadId()) {
  std::lock_guard lock(gruppe_.m_);
  gruppe_.mitglieder_.push_back(tid_);
  if (gruppe_.gesetzt_) anwenden(tid_, gruppe_.nice_);
}

PrioritaetsGruppe::Mitglied::~Mitglied() {
  std::lock_guard lock(gruppe_.m_);
  auto& m = gruppe_.mitglieder_;
  m.erase(std::find(m.begin(), m.end(), tid_));
}

}  // namespace zelvarin::platform
