#pragma once
// Whole-file reads and writes for checking the bytes a test left on disk.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zelvarin::test {

// The bytes of the file; empty when it cannot be read.
std::string dateiInhalt(const std::filesystem::path& datei);
// Creates or replaces the file with exactly these bytes.
void dateiSchreiben(const std::filesystem::path& datei, std::string_view bytes);
// The same, creating the folders above it first.
void dateiAnlegen(const std::filesystem::path& datei, std::string_view bytes);
// The text's bytes, for routines that take raw bytes.
std::span<const std::uint8_t> alsBytes(const std::string& text);
// The text with the first `alt` replaced by `neu` (unchanged without one).
std::string ersetzt(std::string text, std::string_view alt, std::string_view neu);
// `n` pseudo-random bytes, the same for the same seed.
std::string zufallsBytes(std::size_t n, unsigned saat);

}  // namespace zelvarin::test
