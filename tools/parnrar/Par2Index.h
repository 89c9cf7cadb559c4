#pragma once
// The names of the files a par2 set covers, read from the file description
// packets of one of its par2 files. The tool checks them before par2 runs
// (par2 writes every one of them on repair) and takes them as the set's own
// files when it moves the other files.
//
// Plain function, any thread; opens the file without following a symlink.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvarin::parnrar {

// The names in file order of first appearance, without duplicates; no value
// when the file cannot be read.
std::optional<std::vector<std::string>> Par2Namen(const std::filesystem::path& par2Datei);

}  // namespace zelvarin::parnrar
