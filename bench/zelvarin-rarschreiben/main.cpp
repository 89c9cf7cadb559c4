// zelvarin-rarschreiben BASIS VOLUMEBYTES DATEI: writes DATEI as a stored
// RAR 4 archive "BASIS.partN.rar" split into volumes of VOLUMEBYTES data
// bytes each, with the tests' writer (Debian has no tool that writes RAR).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/RarBuilder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Aufruf: zelvarin-rarschreiben BASIS VOLUMEBYTES DATEI\n";
    return 2;
  }
  std::ifstream ein(argv[3], std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  zelvarin::test::RarOptionen o;
  o.volumeGroesse = std::strtoull(argv[2], nullptr, 10);
  const auto volumes = zelvarin::test::RarSchreiben(
      argv[1], {{std::filesystem::path(argv[3]).filename().string(), s.str()}}, o);
  std::cout << volumes.size() << " Volumes\n";
  return 0;
}
