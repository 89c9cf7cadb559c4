#pragma once
// Writes RAR 4 and RAR 5 archives for tests, as one file or split into
// volumes with the new ".partN.rar" or the old ".rar", ".r00" naming.
// Entries are stored (uncompressed); RAR 5 can also compress them with a
// literal-only Huffman block, enough to exercise a real decoder. Debian has
// no tool that writes RAR, so the tests make their own, hostile ones too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::test {

enum class RarArt { Datei, Ordner, Symlink, Hardlink, Fifo, Geraet };

struct RarEintrag {
  std::string name;   // path inside the archive, "/" separated, written as it stands
  std::string daten;  // file data; for a link its target
  RarArt art = RarArt::Datei;
  std::uint32_t modus = 0;  // permission bits; 0: 0644 (files), 0755 (folders)
};

struct RarOptionen {
  std::size_t volumeGroesse = 0;  // data bytes per volume; 0: one file
  bool alteNamen = false;         // ".rar", ".r00", ... instead of ".part1.rar", ...
  bool verschluesselt = false;    // marks every entry's data as encrypted
  std::size_t fehlendeBytes = 0;  // cuts the last entry's data short by this much
  int format = 4;                 // 4 or 5
  bool komprimiert = false;       // RAR 5: literal-only compressed blocks, 128 KiB dictionary
  bool kopfVerschluesselt = false;  // RAR 5: an archive encryption header, the rest unreadable
};

// Writes the archive `basis` (a path without extension) and returns its
// volume files in order.
std::vector<std::filesystem::path> RarSchreiben(const std::filesystem::path& basis,
                                                const std::vector<RarEintrag>& eintraege,
                                                const RarOptionen& optionen = {});

}  // namespace zelvarin::test
