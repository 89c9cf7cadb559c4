#pragma once
// A private D-Bus daemon with a stand-in for the login manager on it, and the
// shutdown pointed at it for the fixture's lifetime, so no test can ever
// power off the machine. The daemon is stopped by its pid.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/PrivaterBus.h"

namespace zelvarin::test {

class FakeLogind {
 public:
  struct Optionen {
    bool dienstAnmelden = true;  // false: the bus runs without a login manager
    bool ablehnen = false;       // the manager answers PowerOff with an error
  };
  FakeLogind() : FakeLogind(Optionen{}) {}
  explicit FakeLogind(Optionen optionen);
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  const std::string& adresse() const { return bus_.adresse(); }
  // The "interactive" argument of every PowerOff received, in order.
  std::vector<bool> aufrufe() const;

  struct Dienst;  // the GDBus side, in the source

 private:
  PrivaterBus bus_;
  std::unique_ptr<Dienst> dienst_;  // ends before the bus
};

}  // namespace zelvarin::test
