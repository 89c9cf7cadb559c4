#include "support/Dateien.h"

#include <fstream>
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

}  // namespace zelvarin::test
