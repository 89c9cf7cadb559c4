#pragma once
// Thread priorities (nice values). Linux keeps one for every thread; a new
// thread starts with its creator's, and a user without the right to it
// (CAP_SYS_NICE or RLIMIT_NICE) may lower a thread's priority but never raise
// it again.
//
// `PrioritaetsGruppe` gives the threads of one kind of work one nice value
// and leaves every other thread (the GUI thread above all) as it is. Each
// thread of the work belongs to the group while it runs (`Mitglied`, made
// first thing in the thread's body); `setzen` applies a value to every member
// at once and to each thread that joins later. Until the first `setzen` a
// member keeps the value it started with. Thread-safe.
#include <mutex>
#include <vector>

namespace zelvarin::platform {

// The kernel's id of the calling thread.
int threadId();
// The nice value of thread `tid` of this process.
int niceVon(int tid);

class PrioritaetsGruppe {
 public:
  struct Ergebnis {
    int verweigert = 0;  // members the system refused the value (they keep theirs)
    int fehler = 0;      // errno of the first refusal
  };
  // Applies `nice` to every member now and to every later member.
  Ergebnis setzen(int nice);
  // The value of the last `setzen`; 0 before one.
  int wert() const;

  // The calling thread for the scope of this object; it must not be a member
  // already. A refusal of the group's value leaves the thread as it was.
  class Mitglied {
   public:
    explicit Mitglied(PrioritaetsGruppe& gruppe);
    ~Mitglied();
    Mitglied(const Mitglied&) = delete;
    Mitglied& operator=(const Mitglied&) = delete;

   private:
    PrioritaetsGruppe& gruppe_;
    int tid_;
  };

 private:
  // Held while a value is applied: a thread is a member only while it lives,
  // so no id that the system may give to another thread is ever changed.
  mutable std::mutex m_;
  bool gesetzt_ = false;
  int nice_ = 0;
  std::vector<int> mitglieder_;
};

}  // namespace zelvarin::platform
