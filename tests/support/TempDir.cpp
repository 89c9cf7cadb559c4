/*
 * Creates a uniquely named temporary folder and deletes it with its content at the end of the
 * scope. `ScopedHome` builds on it: it saves three environment variables before changing them, and
 * its destructor restores them before its `dir_` member removes the folder.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zelvarin::test {
namespace {

void remember(const char* name, std::string& value, bool& had) {
  // `had` stays false for an unset variable, so `restore` can remove it again instead of leaving
  // it empty.
  if (const char* v = std::getenv(name)) { value = v; had = true; }
}

void restore(const char* name, const std::string& value, bool had) {
  if (had) setenv(name, value.c_str(), 1);
  else unsetenv(name);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvarin-test-XXXXXX").string();
  // mkdtemp replaces the six X in the string itself, so the final path is known only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code `remove_all` reports failures without throwing a filesystem error, which
  // would end the program inside a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedHome::ScopedHome() {
  remember("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  remember("XDG_DATA_HOME", oldData_, hadData_);
  remember("HOME", oldHome_, hadHome_);
  std::filesystem::create_directories(config());
  std::filesystem::create_directories(data());
  setenv("XDG_CONFIG_HOME", config().c_str(), 1);
  setenv("XDG_DATA_HOME", data().c_str(), 1);
  setenv("HOME", path().c_str(), 1);
}

ScopedHome::~ScopedHome() {
  restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
  restore("XDG_DATA_HOME", oldData_, hadData_);
  restore("HOME", oldHome_, hadHome_);
}

}  // namespace zelvarin::test
