#pragma once
// A private D-Bus session bus for one test: its own dbus-daemon on a socket
// in a temporary folder, with no services to start on demand, stopped by its
// pid at the end of the scope.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/secrets.h"
#include "support/TempDir.h"

namespace zelvarin::test {

class PrivaterBus {
 public:
  PrivaterBus();
  ~PrivaterBus();
  PrivaterBus(const PrivaterBus&) = delete;
  PrivaterBus& operator=(const PrivaterBus&) = delete;

  const std::string& adresse() const { return adresse_; }
  const std::filesystem::path& ordner() const { return ordner_.path(); }

  // Starts `argv` with this bus as its session bus and `eingabe` on its
  // standard input; the process is stopped by its pid with the bus.
  pid_t starten(const std::vector<std::string>& argv, const std::string& eingabe = "");
  // True once `name` has an owner on the bus; false after `frist`.
  bool warteAufName(const std::string& name, std::chrono::milliseconds frist) const;

 private:
  TempDir ordner_;
  pid_t daemon_ = -1;
  std::string adresse_;
  std::vector<pid_t> prozesse_;
};

// The keyring of the session bus as a fresh start of the program sees it
// (availability not yet decided), installed for the whole program.
std::shared_ptr<platform::Schluesselbund> neuerSitzungsSchluesselbund();

// Sets an environment variable for the scope (unset when `wert` is null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* wert);
  ~ScopedEnv();

 private:
  std::string name_, alt_;
  bool hatte_ = false;
};

}  // namespace zelvarin::test
