#include "support/RarBuilder.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string_view>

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

std::uint32_t modusVon(const RarEintrag& e) {
  switch (e.art) {
    case RarArt::Ordner: return S_IFDIR | (e.modus ? e.modus : 0755);
    case RarArt::Symlink: return S_IFLNK | 0777;
    case RarArt::Fifo: return S_IFIFO | 0644;
    case RarArt::Geraet: return S_IFCHR | 0644;
    default: return S_IFREG | (e.modus ? e.modus : 0644);
  }
}

// ---- RAR 4 -------------------------------------------------------------

// A block: its CRC16 (the low half of the CRC-32 of everything after it),
// then type, flags, size and the rest.
std::string block4(std::uint8_t typ, std::uint16_t flags, const std::string& rest) {
  std::string kopf;
  kopf += static_cast<char>(typ);
  le16(kopf, flags);
  le16(kopf, static_cast<std::uint32_t>(7 + rest.size()));
  kopf += rest;
  std::string b;
  le16(b, crc(kopf) & 0xFFFF);
  return b + kopf;
}

constexpr std::uint16_t kVolume = 0x0001, kNeueNamen = 0x0010, kErstesVolume = 0x0100;
constexpr std::uint16_t kTeilDavor = 0x01, kTeilDanach = 0x02, kPasswort = 0x04, kOrdner4 = 0x00E0, kLang = 0x8000;

std::string dateiKopf4(const RarEintrag& e, std::string_view teil, std::uint32_t crcFeld, std::uint16_t flags) {
  std::string r;
  le32(r, static_cast<std::uint32_t>(teil.size()));     // packed size in this volume
  le32(r, static_cast<std::uint32_t>(e.daten.size()));  // unpacked size of the whole file
  r += static_cast<char>(3);                            // host OS: Unix
  le32(r, crcFeld);
  le32(r, (2026 - 1980) << 25 | 1 << 21 | 1 << 16);     // DOS time: 01.01.2026 00:00
  r += static_cast<char>(29);                           // version needed: 2.9
  r += static_cast<char>(0x30);                         // method: store
  le16(r, static_cast<std::uint32_t>(e.name.size()));
  le32(r, modusVon(e));
  r += e.name;
  return block4(0x74, flags | kLang | (e.art == RarArt::Ordner ? kOrdner4 : 0), r);
}

// ---- RAR 5 -------------------------------------------------------------

void vint(std::string& s, std::uint64_t v) {
  do {
    const auto b = static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
    s += b;
    v >>= 7;
  } while (v);
}

// A header: CRC-32 of what follows it, its size, then type, flags and body.
std::string block5(std::uint64_t typ, std::uint64_t flags, const std::string& body) {
  std::string innen;
  vint(innen, typ);
  vint(innen, flags);
  innen += body;
  std::string groesse;
  vint(groesse, innen.size());
  const std::string ohneCrc = groesse + innen;
  std::string b;
  le32(b, crc(ohneCrc));
  return b + ohneCrc;
}

constexpr std::uint64_t kExtra5 = 0x0001, kDaten5 = 0x0002, kTeilDavor5 = 0x0008, kTeilDanach5 = 0x0010;

std::string dateiKopf5(const RarEintrag& e, std::string_view teil, std::uint32_t crcFeld, bool davor, bool danach,
                       const RarOptionen& o) {
  std::string extra;
  const auto rekord = [&](std::uint64_t typ, const std::string& inhalt) {
    std::string r;
    vint(r, typ);
    r += inhalt;
    vint(extra, r.size());
    extra += r;
  };
  if (e.art == RarArt::Symlink || e.art == RarArt::Hardlink) {
    std::string r;
    vint(r, e.art == RarArt::Symlink ? 1 : 4);  // Unix symlink, hard link
    vint(r, 0);
    vint(r, e.daten.size());
    r += e.daten;
    rekord(5, r);
  }
  if (o.verschluesselt) {
    std::string r;
    vint(r, 0);  // AES-256
    vint(r, 0);  // no password check value
    r += static_cast<char>(15);
    r += std::string(32, '\x5A');  // salt and IV
    rekord(1, r);
  }
  const bool ordner = e.art == RarArt::Ordner;
  std::string body;
  if (!extra.empty()) vint(body, extra.size());
  vint(body, teil.size());
  vint(body, (ordner ? 0x0001 : 0) | 0x0002 | 0x0004);  // folder, time and CRC present
  vint(body, ordner || e.art == RarArt::Symlink || e.art == RarArt::Hardlink ? 0 : e.daten.size());
  vint(body, modusVon(e));
  le32(body, 1767225600);  // 01.01.2026 00:00 UTC
  le32(body, crcFeld);
  vint(body, o.komprimiert && !ordner ? 1 << 7 : 0);  // method 1 or store, 128 KiB dictionary
  vint(body, 1);                                       // host OS: Unix
  vint(body, e.name.size());
  body += e.name;
  body += extra;
  const std::uint64_t flags =
      (extra.empty() ? 0 : kExtra5) | kDaten5 | (davor ? kTeilDavor5 : 0) | (danach ? kTeilDanach5 : 0);
  return block5(2, flags, body);
}

// A bit writer, most significant bit first, as RAR 5's decoder reads.
struct Bits {
  std::string bytes;
  int frei = 0;
  void schreiben(std::uint32_t wert, int anzahl) {
    for (int i = anzahl - 1; i >= 0; --i) {
      if (frei == 0) {
        bytes += '\0';
        frei = 8;
      }
      --frei;
      if ((wert >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (1 << frei));
    }
  }
};

// `daten` as compressed blocks of literals: every byte value gets an 8-bit
// code (its own value), all other codes none. The first block carries the
// tables; a block holds at most 1 MiB (its size field has three bytes).
std::string literalBloecke(const std::string& daten) {
  constexpr std::size_t kBlock = 1 << 20;
  std::string r;
  for (std::size_t pos = 0; pos == 0 || pos < daten.size(); pos += kBlock) {
    Bits b;
    const bool erstes = pos == 0;
    if (erstes) {
      // Bit lengths of the 20 codes that encode the table: 8 and 19 one bit each.
      for (int i = 0; i < 20; ++i) b.schreiben(i == 8 || i == 19 ? 1 : 0, 4);
      for (int i = 0; i < 256; ++i) b.schreiben(0, 1);  // code 8: length 8 for each literal
      b.schreiben(1, 1);  // code 19: 11 + 127 zeros
      b.schreiben(127, 7);
      b.schreiben(1, 1);  // code 19: 11 + 25 zeros (430 lengths in all)
      b.schreiben(25, 7);
    }
    const std::size_t ende = std::min(daten.size(), pos + kBlock);
    b.bytes.reserve(b.bytes.size() + (ende - pos));
    for (std::size_t i = pos; i < ende; ++i) b.bytes += daten[i];  // whole bytes: the stream stays aligned
    const std::uint32_t groesse = static_cast<std::uint32_t>(b.bytes.size());
    const int letzteBits = b.frei == 0 ? 8 : 8 - b.frei;
    const std::uint8_t flags = (erstes ? 0x80 : 0) | (ende == daten.size() ? 0x40 : 0) | (2 << 3) | (letzteBits - 1);
    r += static_cast<char>(flags);
    r += static_cast<char>(0x5A ^ flags ^ (groesse & 0xFF) ^ ((groesse >> 8) & 0xFF) ^ ((groesse >> 16) & 0xFF));
    r += static_cast<char>(groesse & 0xFF);
    r += static_cast<char>((groesse >> 8) & 0xFF);
    r += static_cast<char>((groesse >> 16) & 0xFF);
    r += b.bytes;
  }
  return r;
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
  const bool fuenf = o.format == 5;
  // What each entry stores: its data (RAR 4 keeps a link's target there),
  // compressed when asked.
  std::vector<std::string> gepackt;
  for (const auto& e : eintraege) {
    const bool ohneDaten = e.art == RarArt::Ordner || e.art == RarArt::Fifo || e.art == RarArt::Geraet ||
                           (fuenf && (e.art == RarArt::Symlink || e.art == RarArt::Hardlink));
    gepackt.push_back(ohneDaten ? "" : fuenf && o.komprimiert ? literalBloecke(e.daten) : e.daten);
  }
  // Each entry's data cut into the pieces of the volumes.
  struct Stueck {
    std::size_t eintrag;
    std::string daten;
    bool davor, danach;
  };
  std::vector<std::vector<Stueck>> volumes(1);
  std::size_t frei = o.volumeGroesse;
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    std::string_view rest = gepackt[i];
    bool davor = false;
    do {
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
    const bool letztes = v + 1 == volumes.size();
    std::string inhalt;
    if (fuenf) {
      inhalt = std::string("Rar!\x1A\x07\x01\x00", 8);
      if (o.kopfVerschluesselt) {
        std::string r;
        vint(r, 0);
        vint(r, 0);
        r += static_cast<char>(15);
        r += std::string(16, '\x33');
        inhalt += block5(4, 0, r) + std::string(64, '\x77');
      }
      std::string haupt;
      vint(haupt, geteilt ? (v ? 0x0003 : 0x0001) : 0);  // volume, volume number present
      if (geteilt && v) vint(haupt, v);
      inhalt += block5(1, 0, haupt);
    } else {
      inhalt = std::string("Rar!\x1A\x07\x00", 7);
      std::uint16_t flags = 0;
      if (geteilt) flags |= kVolume | (o.alteNamen ? 0 : kNeueNamen) | (v == 0 ? kErstesVolume : 0);
      std::string rest;
      le16(rest, 0);
      le32(rest, 0);
      inhalt += block4(0x73, flags, rest);
    }
    for (const auto& s : volumes[v]) {
      const RarEintrag& e = eintraege[s.eintrag];
      // A piece before the last carries its own CRC, the last the file's.
      const std::uint32_t crcFeld = s.danach ? crc(s.daten) : crc(e.art == RarArt::Datei ? e.daten : gepackt[s.eintrag]);
      if (fuenf) {
        inhalt += dateiKopf5(e, s.daten, crcFeld, s.davor, s.danach, o);
      } else {
        const std::uint16_t f =
            (s.davor ? kTeilDavor : 0) | (s.danach ? kTeilDanach : 0) | (o.verschluesselt ? kPasswort : 0);
        inhalt += dateiKopf4(e, s.daten, crcFeld, f);
      }
      std::string daten = s.daten;
      if (o.fehlendeBytes && letztes && &s == &volumes[v].back())
        daten.resize(daten.size() - std::min(o.fehlendeBytes, daten.size()));
      inhalt += daten;
    }
    if (fuenf) {
      std::string ende;
      vint(ende, letztes ? 0 : 0x0001);  // another volume follows
      inhalt += block5(5, 0, ende);
    } else {
      inhalt += block4(0x7B, letztes ? 0 : 0x0001, "");
    }
    dateien.push_back(volumeName(basis, v, volumes.size(), o.alteNamen && geteilt));
    if (!geteilt) dateien.back() = basis.string() + ".rar";
    std::ofstream(dateien.back(), std::ios::binary) << inhalt;
  }
  return dateien;
}

}  // namespace zelvarin::test
