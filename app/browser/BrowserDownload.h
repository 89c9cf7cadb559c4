#pragma once
// Where a browser download goes. In the search and link-list tabs a file
// whose name ends in ".nzb" is saved without a question into the NZB folder
// and imported; every other download, and every download of the community
// and support tabs, is asked for with the save dialog. Pure functions; GUI
// thread (the reserved names are the tabs' shared state).
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace zelvarin::app {

enum class BrowserDownloads { Fragen, NzbImportieren };

// The file an NZB download is written to: the suggested name through the
// name sanitiser, in `ordner`, under a name that neither a file there nor a
// running download (`belegt`) holds: "name.nzb", else "name (2).nzb", ...
// Nothing when the name does not end in ".nzb" (in any letter case) or
// cannot be a file name; the user is then asked.
std::optional<std::filesystem::path> NzbZiel(const std::filesystem::path& ordner, std::string_view vorschlag,
                                             const std::set<std::filesystem::path>& belegt);

}  // namespace zelvarin::app
