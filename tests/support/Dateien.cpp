/*
 * Moves whole files to and from strings in binary mode, so line ends and zero bytes come through
 * unchanged, and makes, views or edits such strings in memory.
 */
#include "support/Dateien.h"

#include <fstream>
#include <random>
#include <sstream>

namespace zelvarin::test {

std::string dateiInhalt(const std::filesystem::path& datei) {
  std::ifstream in(datei, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void dateiSchreiben(const std::filesystem::path& datei, std::string_view bytes) {
  std::ofstream(datei, std::ios::binary | std::ios::trunc) << bytes;
}

void dateiAnlegen(const std::filesystem::path& datei, std::string_view bytes) {
  std::filesystem::create_directories(datei.parent_path());
  dateiSchreiben(datei, bytes);
}

std::string zufallsBytes(std::size_t n, unsigned saat) {
  std::mt19937 gen(saat);
  std::string s(n, '\0');
  // Each draw gives one byte, its low eight bits.
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

std::span<const std::uint8_t> alsBytes(const std::string& text) {
  // The span borrows the text's storage, so the text must outlive it unchanged.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ersetzt(std::string text, std::string_view alt, std::string_view neu) {
  const auto p = text.find(alt);
  if (p != std::string::npos) text.replace(p, alt.size(), neu);
  return text;
}

}  // namespace zelvarin::test
