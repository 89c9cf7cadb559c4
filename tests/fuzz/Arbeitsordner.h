#pragma once
// What the fuzz targets share: a scratch folder for the whole run, removed
// when the fuzzer exits, and the check that ends a run on a finding.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zelvarin::fuzz {

inline void pruefen(bool ok) {
  if (!ok) std::abort();
}

// The folder of this process (named after `name`), created at first use.
inline const std::filesystem::path& arbeitsordner(const char* name) {
  struct Ordner {
    std::filesystem::path pfad;
    explicit Ordner(const char* name) {
      std::string muster = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
      pruefen(::mkdtemp(muster.data()) != nullptr);
      pfad = muster;
    }
    ~Ordner() {
      std::error_code ec;
      std::filesystem::remove_all(pfad, ec);
    }
  };
  static const Ordner ordner(name);
  return ordner.pfad;
}

}  // namespace zelvarin::fuzz
