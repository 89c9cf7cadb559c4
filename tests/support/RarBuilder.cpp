/*
 * Assembles RAR 4 volumes in memory, byte by byte, and writes each one to disk. `RarSchreiben`
 * first cuts all entries into pieces per volume, because flags and file names depend on how many
 * volumes result. It then writes for each volume the signature, a main header, a header plus data
 * for each piece, and an end block. Every header passes through `block`, which adds its checksum
 * and size.
 */
#include "support/RarBuilder.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace zelvarin::test {
namespace {

// Low byte first, whatever the machine's own byte order: 0x1234 becomes 34 12. Bits above 16 are
// dropped.
void le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& s, std::uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}
std::uint32_t crc(std::string_view d) {
  return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())));
}

// A block: its CRC16 (the low half of the CRC-32 of everything after it),
// then type, flags, size and the rest.
std::string block(std::uint8_t typ, std::uint16_t flags, const std::string& rest) {
  std::string kopf;
  kopf += static_cast<char>(typ);
  le16(kopf, flags);
  // The 7 covers checksum (2), type (1), flags (2) and this size (2). Data that follows a file
  // header is not counted.
  le16(kopf, static_cast<std::uint32_t>(7 + rest.size()));
  kopf += rest;
  std::string b;
  le16(b, crc(kopf) & 0xFFFF);
  return b + kopf;
}

constexpr std::uint16_t kVolume = 0x0001, kNeueNamen = 0x0010, kErstesVolume = 0x0100;
constexpr std::uint16_t kTeilDavor = 0x01, kTeilDanach = 0x02, kPasswort = 0x04, kLang = 0x8000;

// The fixed fields come to 25 bytes, so with the 7 of `block` and a name of 5 characters the
// header size is 37. `kLang` says that data follows the header, with its length in the first
// field; a reader needs it to find the next block.
std::string dateiKopf(const RarEintrag& e, std::string_view teil, std::uint32_t crcFeld, std::uint16_t flags) {
  std::string r;
  le32(r, static_cast<std::uint32_t>(teil.size()));     // packed size in this volume
  le32(r, static_cast<std::uint32_t>(e.daten.size()));  // unpacked size of the whole file
  r += static_cast<char>(3);                            // host OS: Unix
  le32(r, crcFeld);
  // Years since 1980 start at bit 25, the month at bit 21 and the day at bit 16, so 2026 is stored
  // as 46.
  le32(r, (2026 - 1980) << 25 | 1 << 21 | 1 << 16);     // DOS time: 01.01.2026 00:00
  r += static_cast<char>(29);                           // version needed: 2.9
  r += static_cast<char>(0x30);                         // method: store
  le16(r, static_cast<std::uint32_t>(e.name.size()));
  le32(r, 0100644);
  r += e.name;
  return block(0x74, flags | kLang, r);
}

std::filesystem::path volumeName(const std::filesystem::path& basis, std::size_t nr, std::size_t anzahl, bool alt) {
  if (alt) {
    if (nr == 0) return basis.string() + ".rar";
    char endung[32];
    // The first volume has no number here, so the second (`nr` 1) is `.r00` and the third `.r01`.
    std::snprintf(endung, sizeof endung, ".r%02zu", nr - 1);
    return basis.string() + endung;
  }
  // The width follows from the total, so names sort in volume order: with 12 volumes the first is
  // `.part01.rar`, with 9 it is `.part1.rar`.
  const int stellen = anzahl >= 100 ? 3 : anzahl >= 10 ? 2 : 1;
  char teil[32];
  std::snprintf(teil, sizeof teil, ".part%0*zu.rar", stellen, nr + 1);
  return basis.string() + teil;
}

}  // namespace

std::vector<std::filesystem::path> RarSchreiben(const std::filesystem::path& basis,
                                                const std::vector<RarEintrag>& eintraege, const RarOptionen& o) {
  // Each entry's data cut into the pieces of the volumes.
  struct Stueck {
    std::size_t eintrag;
    std::string daten;
    bool davor, danach;
  };
  std::vector<std::vector<Stueck>> volumes(1);
  std::size_t frei = o.volumeGroesse;
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    std::string_view rest = eintraege[i].daten;
    bool davor = false;
    // Runs at least once, so an empty entry still gets a piece and with it a header.
    do {
      // A new volume is opened only when a piece needs it, so an exactly filled last volume leaves
      // no empty one behind. With 10 bytes per volume, entries of 25 and 5 bytes give 10, 10 and
      // 5+5: three volumes.
      if (o.volumeGroesse && frei == 0) {
        volumes.emplace_back();
        frei = o.volumeGroesse;
      }
      const std::size_t n = o.volumeGroesse ? std::min(frei, rest.size()) : rest.size();
      volumes.back().push_back({i, std::string(rest.substr(0, n)), davor, n < rest.size()});
      rest.remove_prefix(n);
      if (o.volumeGroesse) frei -= n;
      davor = true;
    } while (!rest.empty());
  }
  const bool geteilt = volumes.size() > 1;
  std::vector<std::filesystem::path> dateien;
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    // The explicit length is needed because the signature ends in a zero byte, which would
    // otherwise be taken for the end of the string.
    std::string inhalt = std::string("Rar!\x1A\x07\x00", 7);
    std::uint16_t flags = 0;
    if (geteilt) flags |= kVolume | (o.alteNamen ? 0 : kNeueNamen) | (v == 0 ? kErstesVolume : 0);
    std::string rest;
    le16(rest, 0);
    le32(rest, 0);
    inhalt += block(0x73, flags, rest);
    for (const auto& s : volumes[v]) {
      const RarEintrag& e = eintraege[s.eintrag];
      // The password flag changes only the header; the data is still stored as it is.
      std::uint16_t f = (s.davor ? kTeilDavor : 0) | (s.danach ? kTeilDanach : 0) | (o.verschluesselt ? kPasswort : 0);
      // A piece before the last carries its own CRC, the last the file's.
      inhalt += dateiKopf(e, s.daten, s.danach ? crc(s.daten) : crc(e.daten), f);
      std::string daten = s.daten;
      // Cuts after the header was built from the whole piece, so its sizes and checksum still
      // describe the full data. At most this one piece is emptied: 8 missing bytes with a last
      // piece of 5 remove 5.
      if (o.fehlendeBytes && v + 1 == volumes.size() && &s == &volumes[v].back())
        daten.resize(daten.size() - std::min(o.fehlendeBytes, daten.size()));
      inhalt += daten;
    }
    std::string ende;
    // The flag in the end block announces a further volume, so the last one must not carry it.
    inhalt += block(0x7B, v + 1 < volumes.size() ? 0x0001 : 0, ende);
    dateien.push_back(volumeName(basis, v, volumes.size(), o.alteNamen && geteilt));
    if (!geteilt) dateien.back() = basis.string() + ".rar";
    std::ofstream(dateien.back(), std::ios::binary) << inhalt;
  }
  return dateien;
}

}  // namespace zelvarin::test
