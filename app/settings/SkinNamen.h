#pragma once
// The names the skin list offers: the internal skins first, then the skins
// of the folder "Skins" in the program folder (every "<Name>.qss", sorted by
// name). A name is what the setting `Style` holds. Any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::app::settings {

// The internal skin: the program's own look without a style sheet.
inline constexpr const char* kInternerSkin = "Windows 10 (internal)";

std::vector<std::string> SkinNamen(const std::filesystem::path& appVerzeichnis);

}  // namespace zelvarin::app::settings
