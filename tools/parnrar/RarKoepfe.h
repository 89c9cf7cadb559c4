#pragma once
// Reads the block headers of one RAR 4 or RAR 5 volume itself, without
// extracting anything, for what the tool must know before any extractor
// runs: the format, encryption of headers or data, entries that are not
// plain files or folders (links, devices, FIFOs), and whether another volume
// follows. Outside input: every size is checked against the file, a header
// that does not fit ends the scan with `fehler` set.
//
// Plain function, any thread; opens the volume without following a symlink.
#include <filesystem>
#include <string>

namespace zelvarin::parnrar {

struct RarKoepfe {
  int format = 0;                    // 4 or 5; 0: not a RAR volume
  bool kopfVerschluesselt = false;   // headers encrypted: nothing can be listed
  bool datenVerschluesselt = false;  // an entry's data is encrypted
  std::string sonderEintrag;         // name of the first link, device or FIFO entry; empty: none
  bool komprimiert = false;          // a file entry's data is compressed
  bool weiteresVolume = false;       // the volume says another follows (end block, or an entry continues)
  std::string fehler;                // German, why the scan stopped early; empty: read to its end
};

RarKoepfe RarKoepfeLesen(const std::filesystem::path& volume);

}  // namespace zelvarin::parnrar
