#pragma once
// The settings dialog's routines that need no widget: the checks of OK on
// the folders, the par/rar switch's test for the tool, the priority list and
// the days of the NZB pool's days choice. Plain functions; the dialog calls
// them on the GUI thread (none of them waits on the network).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::services {

// Days of an entry of the pool's days choice ("300 Tage" .. "2 Tage"): by the
// text's length, its first three (8), two (7) or one (6 or 5) characters as
// a decimal number; any other length or no number gives 140.
int TageAusText(std::string_view text);

// OK's tests of the download and cache folders, in order: the download
// folder exists; the two differ (also in letter case); the download folder
// has at most 150 characters; the cache folder is set, is neither the root
// nor the home folder, and is neither the download folder nor above or
// inside it (the cache is emptied at close). The first failure's message,
// or none.
std::optional<std::string> OrdnerPruefen(const std::string& download, const std::string& cache);

// The par/rar switch: the tool "Tools/parnrar" in the program folder
// `programmOrdner`. The message when it is missing, or none.
std::optional<std::string> ParKomponentenPruefen(const std::filesystem::path& programmOrdner);
inline constexpr std::string_view kParKomponentenFehlen =
    "Die benötigten Par und Rar Komponenten sind nicht vorhanden. Diese bitte über das Update nachladen";

// The priority list's entry as a nice value: "über Normal" -5, "Normal" 0,
// "unter Normal" 5, "niedrig" 10, "Leerlauf" 19, any other text 0.
int NiceVonPrioritaet(std::string_view eintrag);

struct PrioritaetErgebnis {
  bool ok = false;
  int nice = 0;
  std::string fehler;  // German, when the system refused
};
// Sets the priority of the download work (core::downloadPrioritaet) by the
// list's entry: its running threads and every one that starts later; the
// calling (GUI) thread keeps its own. A priority the system refuses to some
// thread (a raise without the right to it) is reported in German, saying
// which threads keep which value, not hidden.
PrioritaetErgebnis PrioritaetSetzen(std::string_view eintrag);

}  // namespace zelvarin::services
