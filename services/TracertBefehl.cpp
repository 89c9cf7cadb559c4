/*
 * Puts together the command line for a route trace but does not run it. The host is checked first,
 * then the injected search is asked for the preferred program and, failing that, the fallback. The
 * default search walks an ordered folder list, and the first executable match wins.
 */
#include "services/TracertBefehl.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "services/HostnamePruefen.h"

namespace zelvarin::services {
namespace {

bool istAusfuehrbar(const std::filesystem::path& datei) {
  std::error_code fehler;
  // With the error_code overload a failed lookup counts as false instead of throwing. X_OK alone
  // would also hold for folders that may be entered.
  return std::filesystem::is_regular_file(datei, fehler) && ::access(datei.c_str(), X_OK) == 0;
}

std::vector<std::string> suchOrdner() {
  std::vector<std::string> ordner;
  const char* pfad = std::getenv("PATH");
  for (std::string_view rest = pfad ? pfad : ""; !rest.empty();) {
    const std::size_t trenner = rest.find(':');
    const std::string_view teil = rest.substr(0, trenner);
    // An empty entry would mean the working folder: never search there.
    if (!teil.empty()) ordner.emplace_back(teil);
    if (trenner == std::string_view::npos) break;
    rest.remove_prefix(trenner + 1);
  }
  ordner.emplace_back("/usr/sbin");
  ordner.emplace_back("/sbin");
  return ordner;
}

}  // namespace

std::optional<std::string> ProgrammSuchen(const std::string& name) {
  for (const auto& ordner : suchOrdner()) {
    const std::filesystem::path datei = std::filesystem::path(ordner) / name;
    // A relative PATH entry such as "bin" gives a relative candidate, which is skipped, so the
    // working folder cannot decide which program is found.
    if (datei.is_absolute() && istAusfuehrbar(datei)) return datei.string();
  }
  return std::nullopt;
}

std::optional<TracertBefehl> TracertBefehlBilden(const std::string& host, const ProgrammSuche& suche) {
  if (!host.empty() && !istHostnameOderAdresse(host)) return std::nullopt;
  std::optional<std::string> programm = suche("traceroute");
  if (!programm) programm = suche("tracepath");
  if (!programm) return std::nullopt;
  TracertBefehl befehl{*programm, {}};
  if (!host.empty()) befehl.argumente = {"--", host};
  return befehl;
}

}  // namespace zelvarin::services
