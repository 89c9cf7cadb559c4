#pragma once
// A fresh folder under the system's temporary folder, removed with its content
// at the end of the scope.
#include <filesystem>
#include <string>

namespace zelvarin::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and HOME at a fresh temporary folder
// for its lifetime, so no test ever reads or writes the user's own store.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path config() const { return dir_.path() / "config"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }

 private:
  TempDir dir_;
  std::string oldConfig_, oldData_, oldHome_;
  bool hadConfig_ = false, hadData_ = false, hadHome_ = false;
};

}  // namespace zelvarin::test
