// The par/rar stand-in's own readers of downloaded files: the block headers
// of a RAR 4 or RAR 5 volume and the file descriptions of a par2 file. The
// input is written to a file, since both read files (without following links).
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "Arbeitsordner.h"
#include "Par2Index.h"
#include "RarKoepfe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const auto datei = zelvarin::fuzz::arbeitsordner("parnrar_koepfe") / "eingabe";
  std::ofstream(datei, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(daten),
                                                                   static_cast<std::streamsize>(groesse));
  const auto k = zelvarin::parnrar::RarKoepfeLesen(datei);
  zelvarin::fuzz::pruefen(k.format == 0 || k.format == 4 || k.format == 5);
  if (const auto namen = zelvarin::parnrar::Par2Namen(datei))
    for (const auto& n : *namen) zelvarin::fuzz::pruefen(n.size() < groesse);
  return 0;
}
