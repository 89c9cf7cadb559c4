/*
 * Collects the skin names from the file names of the style sheets, with the internal skin put in
 * front after sorting.
 */
#include "app/settings/SkinNamen.h"

#include <algorithm>

namespace zelvarin::app::settings {

std::vector<std::string> SkinNamen(const std::filesystem::path& appVerzeichnis) {
  std::vector<std::string> ordner;
  std::error_code ec;
  // With ec a missing folder gives an empty range, so only the internal skin is returned.
  for (const auto& e : std::filesystem::directory_iterator(appVerzeichnis / "Skins", ec)) {
    std::error_code fehler;
    if (e.path().extension() == ".qss" && e.is_regular_file(fehler)) ordner.push_back(e.path().stem().string());
  }
  std::sort(ordner.begin(), ordner.end());
  std::vector<std::string> namen{kInternerSkin};
  // A file named like the internal skin is left out, so that name appears once.
  for (auto& n : ordner)
    if (n != kInternerSkin) namen.push_back(std::move(n));
  return namen;
}

}  // namespace zelvarin::app::settings
