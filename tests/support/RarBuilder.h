#pragma once
// Writes stored (uncompressed) RAR 4 archives for tests, as one file or
// split into volumes with the new ".partN.rar" or the old ".rar", ".r00"
// naming. Debian has no tool that writes RAR, so the tests make their own.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::test {

struct RarEintrag {
  std::string name;  // path inside the archive, "/" separated
  std::string daten;
};

struct RarOptionen {
  std::size_t volumeGroesse = 0;  // data bytes per volume; 0: one file
  bool alteNamen = false;         // ".rar", ".r00", ... instead of ".part1.rar", ...
  bool verschluesselt = false;    // marks every entry as encrypted
  std::size_t fehlendeBytes = 0;  // cuts the last entry's data short by this much
};

// Writes the archive `basis` (a path without extension) and returns its
// volume files in order.
std::vector<std::filesystem::path> RarSchreiben(const std::filesystem::path& basis,
                                                const std::vector<RarEintrag>& eintraege,
                                                const RarOptionen& optionen = {});

}  // namespace zelvarin::test
