// zelvarin-rarschreiben [--rar5] [--komprimiert] BASIS VOLUMEBYTES DATEI:
// writes DATEI as a RAR archive "BASIS.partN.rar" split into volumes of
// VOLUMEBYTES data bytes each, with the tests' writer (Debian has no tool
// that writes RAR): stored RAR 4 by default, RAR 5 with --rar5, compressed
// (literal-only) RAR 5 with --komprimiert.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/RarBuilder.h"

int main(int argc, char** argv) {
  zelvarin::test::RarOptionen o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--rar5") == 0) o.format = 5;
    else if (std::strcmp(argv[i], "--komprimiert") == 0) o.format = 5, o.komprimiert = true;
    else break;
  }
  if (argc - i != 3) {
    std::cerr << "Aufruf: zelvarin-rarschreiben [--rar5] [--komprimiert] BASIS VOLUMEBYTES DATEI\n";
    return 2;
  }
  std::ifstream ein(argv[i + 2], std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  o.volumeGroesse = std::strtoull(argv[i + 1], nullptr, 10);
  const auto volumes = zelvarin::test::RarSchreiben(
      argv[i], {{std::filesystem::path(argv[i + 2]).filename().string(), s.str()}}, o);
  std::cout << volumes.size() << " Volumes\n";
  return 0;
}
