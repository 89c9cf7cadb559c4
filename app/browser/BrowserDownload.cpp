/*
 * Picks a free path for an NZB file by sanitising the suggested name, checking its ending and
 * trying numbered variants until one is unclaimed.
 */
#include "app/browser/BrowserDownload.h"

#include <string>
#include <system_error>

#include "platform/text.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {

bool endetAufNzb(std::string_view name) {
  return name.size() > 4 && platform::gleichOhneGross(name.substr(name.size() - 4), ".nzb");
}

}  // namespace

std::optional<fs::path> NzbZiel(const fs::path& ordner, std::string_view vorschlag, const std::set<fs::path>& belegt) {
  if (ordner.empty()) return std::nullopt;
  const auto name = platform::NamensteilBereinigen(vorschlag);
  if (!name || !endetAufNzb(*name)) return std::nullopt;
  const std::string stamm = name->substr(0, name->size() - 4), endung = name->substr(name->size() - 4);
  for (int n = 1; n < 10000; ++n) {
    const std::string kandidat = n == 1 ? *name : stamm + " (" + std::to_string(n) + ")" + endung;
    const fs::path ziel = ordner / kandidat;
    std::error_code ec;
    // A dangling symbolic link counts as taken, since the link itself is examined. With "a.nzb" on
    // disk and "a (2).nzb" in `belegt`, the third pass returns "a (3).nzb".
    if (!belegt.contains(ziel) && !fs::exists(fs::symlink_status(ziel, ec)) && kandidat.size() <= 255) return ziel;
  }
  return std::nullopt;
}

}  // namespace zelvarin::app
