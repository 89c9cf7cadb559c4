#pragma once
// Whole-file reads and writes for checking the bytes a test left on disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvarin::test {

// The bytes of the file; empty when it cannot be read.
std::string dateiInhalt(const std::filesystem::path& datei);
// Creates or replaces the file with exactly these bytes.
void dateiSchreiben(const std::filesystem::path& datei, std::string_view bytes);
// `n` pseudo-random bytes, the same for the same seed.
std::string zufallsBytes(std::size_t n, unsigned saat);

}  // namespace zelvarin::test
