#pragma once
// A small tmpfs on a folder, for tests of a disk that is full or read-only.
// Mounting needs root; the mounts live in a mount namespace of the process's
// own, so nothing outside the test sees them and they end with the process.
//
// The namespace belongs to the thread that sets it up and to the threads it
// starts afterwards: set it up (`moeglich`) before the threads that must see
// the mounts, and mount from that thread.
#include <cstddef>
#include <filesystem>
#include <string>

namespace zelvarin::test {

class KleinesDateisystem {
 public:
  // Sets up the private namespace once. False, with the reason, when this
  // process cannot mount (not root, no CAP_SYS_ADMIN, a container that
  // forbids it): the test then skips.
  static bool moeglich(std::string* grund = nullptr);

  // Mounts a tmpfs of `bytes` on `ordner` (created when missing). Throws
  // std::runtime_error when it cannot.
  KleinesDateisystem(std::filesystem::path ordner, std::size_t bytes);
  ~KleinesDateisystem();  // unmounts; what was written there is gone
  KleinesDateisystem(const KleinesDateisystem&) = delete;
  KleinesDateisystem& operator=(const KleinesDateisystem&) = delete;

  // Gives the file system a new size, keeping its files.
  void groesse(std::size_t bytes);
  // Makes it read-only.
  void nurLesen();

 private:
  void neuEinhaengen(const std::string& optionen, unsigned long flags);
  std::filesystem::path ordner_;
};

}  // namespace zelvarin::test
