#pragma once
// New files of one install step, staged beside their targets under temporary
// names and renamed into place together, so a transfer that breaks off
// leaves every installed file as it was. Files not renamed into place are
// removed when the object goes. One thread.
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::services {

class Bereitstellung {
 public:
  Bereitstellung() = default;
  ~Bereitstellung();
  Bereitstellung(const Bereitstellung&) = delete;
  Bereitstellung& operator=(const Bereitstellung&) = delete;

  // A fresh temporary file beside `ziel` (its folder is created when
  // missing) for the new content of `ziel`; empty on failure.
  std::filesystem::path platzFuer(const std::filesystem::path& ziel);
  // Marks the staged file of `ziel` as complete and checked, with mode 0755
  // for executables and 0644 for the rest. False when it can't be set.
  bool fertig(const std::filesystem::path& ziel, bool ausfuehrbar);
  // Throws away the staged file of `ziel`.
  void verwerfen(const std::filesystem::path& ziel);

  // Renames every complete file into place in the order staged. False (with
  // the first target that failed in `fehlgeschlagen`) when a rename fails;
  // the files renamed until then stay in place.
  bool einsetzen(std::filesystem::path* fehlgeschlagen = nullptr);
  std::size_t anzahl() const { return dateien_.size(); }
  bool leer() const { return dateien_.empty(); }

 private:
  struct Datei {
    std::filesystem::path ziel, temp;
    bool fertig = false;
  };
  std::vector<Datei> dateien_;
};

}  // namespace zelvarin::services
