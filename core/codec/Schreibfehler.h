#pragma once
// A file that could not be created or written: the disk or the quota is full,
// the device fails, or the folder became read-only. Writers of the cache and
// the download folder raise their usual exception type with this mark on it
// (`SchreibfehlerAls<EyDecoder>`, say), so callers that catch the usual type
// go on as before, while the run can tell a disk that takes nothing more from
// a damaged article: it stops instead of fetching or decoding again.
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace zelvarin::core {

class Schreibfehler {
 public:
  Schreibfehler(std::filesystem::path datei, int fehler) : datei_(std::move(datei)), fehler_(fehler) {}
  virtual ~Schreibfehler() = default;

  const std::filesystem::path& datei() const { return datei_; }  // the file being written
  int fehler() const { return fehler_; }                         // its errno

 private:
  std::filesystem::path datei_;
  int fehler_;
};

// The exception type `Basis` (one with a constructor taking the message),
// marked as a write failure.
template <typename Basis>
class SchreibfehlerAls final : public Basis, public Schreibfehler {
 public:
  SchreibfehlerAls(const std::string& text, std::filesystem::path datei, int fehler)
      : Basis(text), Schreibfehler(std::move(datei), fehler) {}
};

// The write failure behind `e`, or none.
inline const Schreibfehler* AlsSchreibfehler(const std::exception& e) {
  return dynamic_cast<const Schreibfehler*>(&e);
}

}  // namespace zelvarin::core
