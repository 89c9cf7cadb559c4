#pragma once
// Skins: the setting "Style" names a Qt style sheet "<Style>.qss" in the
// folder "Skins" beside the program; an unknown or unusable name gives the
// Fusion style without a sheet. GUI thread only.
#include <filesystem>

namespace zelvarin::app {

// Applies the skin to the whole application; true when a sheet was found.
bool SkinAnwenden(const std::filesystem::path& appVerzeichnis);

}  // namespace zelvarin::app
