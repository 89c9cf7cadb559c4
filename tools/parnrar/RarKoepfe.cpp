/*
 * Walks the block headers of one RAR volume without unpacking anything, and notes the format,
 * encryption, compression, the first special entry and whether another volume follows. The
 * signature picks one of two walkers; each loads a header into a buffer, decodes it through a
 * bounds-checked cursor and jumps over the data behind it. Both stop at an end block, at encrypted
 * headers or at the first damage, and what was found before an error stays in the result.
 */
#include "RarKoepfe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvarin::parnrar {
namespace {

// Reads ranges of an open file; every read says whether it got all it asked.
class Datei {
 public:
  // Anything but a regular file is closed again at once, so `offen()` also promises a regular
  // file. The size taken here bounds the later reads.
  explicit Datei(const std::filesystem::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {
    struct stat st{};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) groesse_ = static_cast<std::uint64_t>(st.st_size);
    else if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Datei() {
    if (fd_ >= 0) ::close(fd_);
  }
  Datei(const Datei&) = delete;
  Datei& operator=(const Datei&) = delete;
  bool offen() const { return fd_ >= 0; }
  std::uint64_t groesse() const { return groesse_; }
  // `out` is resized to n even on failure, so its content counts only after true. The range check
  // subtracts instead of adding, so a huge `pos` cannot wrap around.
  bool lesen(std::uint64_t pos, std::size_t n, std::string& out) const {
    out.resize(n);
    if (pos > groesse_ || n > groesse_ - pos) return false;
    std::size_t gelesen = 0;
    while (gelesen < n) {
      const ssize_t r = ::pread(fd_, out.data() + gelesen, n - gelesen, static_cast<off_t>(pos + gelesen));
      if (r <= 0) return false;
      gelesen += static_cast<std::size_t>(r);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t groesse_ = 0;
};

// A cursor over one header's bytes.
struct Leser {
  // Only a view of the caller's buffer: after each refill of that buffer the cursor has to be made
  // anew, as both walkers do.
  std::string_view d;
  std::size_t pos = 0;
  // Once false it stays false, and a failed read gives 0 or an empty text, so a caller can read a
  // run of fields and test once at the end.
  bool ok = true;
  std::uint64_t zahl(int bytes) {
    if (bytes > 8 || pos + static_cast<std::size_t>(bytes) > d.size()) return ok = false, 0;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(static_cast<unsigned char>(d[pos + i])) << (8 * i);
    pos += static_cast<std::size_t>(bytes);
    return v;
  }
  void weiter(std::size_t n) {
    if (n > d.size() - pos) ok = false;
    else pos += n;
  }
  // Seven bits per byte, lowest first; a set high bit means that more follows. 0xAC 0x02 gives 44
  // + (2 << 7) = 300. Ten bytes without an end fail.
  std::uint64_t vint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= d.size()) return ok = false, 0;
      const auto b = static_cast<unsigned char>(d[pos++]);
      v |= std::uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return ok = false, 0;
  }
  std::string_view text(std::uint64_t n) {
    if (n > d.size() - pos) return ok = false, std::string_view();
    const auto t = d.substr(pos, n);
    pos += n;
    return t;
  }
};

// A mode without type bits passes as plain: 0100644 gives false, 0120777, a symlink, gives true.
bool sonderModus(std::uint64_t modus) {
  const auto typ = static_cast<mode_t>(modus) & S_IFMT;
  return typ != 0 && typ != S_IFREG && typ != S_IFDIR;
}

void rar4(const Datei& f, RarKoepfe& k) {
  std::uint64_t pos = 7;
  std::string kopf;
  bool letzterTeilt = false;
  while (pos < f.groesse()) {
    if (!f.lesen(pos, 7, kopf)) return void(k.fehler = "Block-Kopf abgeschnitten");
    Leser l{kopf};
    l.zahl(2);
    const auto typ = l.zahl(1), flags = l.zahl(2), groesse = l.zahl(2);
    if (groesse < 7) return void(k.fehler = "Block-Kopf zu klein");
    if (!f.lesen(pos, groesse, kopf)) return void(k.fehler = "Block-Kopf abgeschnitten");
    l = Leser{kopf, 7};
    std::uint64_t daten = (flags & 0x8000) || typ == 0x74 || typ == 0x7A ? l.zahl(4) : 0;
    if (typ == 0x73 && (flags & 0x0080)) return void(k.kopfVerschluesselt = true);
    if (typ == 0x74) {
      l.zahl(4);
      const auto os = l.zahl(1);
      l.weiter(4 + 4 + 1);  // CRC, time, version
      if (l.zahl(1) != 0x30) k.komprimiert = true;
      const auto nameLaenge = l.zahl(2);
      const auto attribute = l.zahl(4);
      // Large files carry the upper 32 bits apart: a high part of 1 over a low part of 0 makes 4
      // GiB. The second read steps over the upper half of the unpacked size, so that the name
      // starts at the right byte.
      if (flags & 0x0100) daten |= l.zahl(4) << 32, l.zahl(4);
      const std::string_view name = l.text(nameLaenge);
      if (!l.ok) return void(k.fehler = "Datei-Kopf abgeschnitten");
      if (flags & 0x04) k.datenVerschluesselt = true;
      if ((flags & 0xE0) != 0xE0 && os == 3 && sonderModus(attribute) && k.sonderEintrag.empty())
        k.sonderEintrag = std::string(name.substr(0, name.find('\0')));
      // Each file header overwrites this, so the last one in the volume decides.
      letzterTeilt = flags & 0x02;
    }
    if (typ == 0x7B) {
      k.weiteresVolume = (flags & 0x0001) || letzterTeilt;
      return;
    }
    pos += groesse + daten;
  }
  k.weiteresVolume = k.weiteresVolume || letzterTeilt;
}

void rar5(const Datei& f, RarKoepfe& k) {
  std::uint64_t pos = 8;
  std::string kopf;
  bool letzterTeilt = false;
  while (pos < f.groesse()) {
    // CRC32 and a size of at most three bytes (headers are at most 2 MiB).
    if (!f.lesen(pos, std::min<std::uint64_t>(7, f.groesse() - pos), kopf)) return void(k.fehler = "Kopf abgeschnitten");
    Leser l{kopf, 4};
    const auto groesse = l.vint();
    if (!l.ok || groesse == 0 || groesse > (2u << 20)) return void(k.fehler = "Kopfgröße unzulässig");
    // The size counts from behind its own field. At `pos` 8 a one-byte size of 12 leaves `l.pos`
    // at 5: the header spans 13 to 24 and, with 30 bytes of data, the next one starts at 55.
    const std::uint64_t anfang = pos + l.pos;
    if (!f.lesen(anfang, groesse, kopf)) return void(k.fehler = "Kopf abgeschnitten");
    l = Leser{kopf};
    const auto typ = l.vint(), flags = l.vint();
    const auto extraGroesse = flags & 0x0001 ? l.vint() : 0;
    const auto daten = flags & 0x0002 ? l.vint() : 0;
    if (!l.ok || extraGroesse > groesse) return void(k.fehler = "Kopf unzulässig");
    if (typ == 4) return void(k.kopfVerschluesselt = true);
    if (typ == 2 || typ == 3) {
      const auto dateiFlags = l.vint();
      l.vint();  // unpacked size
      const auto attribute = l.vint();
      if (dateiFlags & 0x0002) l.zahl(4);
      if (dateiFlags & 0x0004) l.zahl(4);
      const auto kompression = l.vint();
      if (typ == 2 && (kompression >> 7 & 7) != 0) k.komprimiert = true;
      const auto os = l.vint();
      const std::string_view name = l.text(l.vint());
      // The extra records end the header, hence the cut from the back; the check of `extraGroesse`
      // against `groesse` above keeps substr in range.
      Leser extra{std::string_view(kopf).substr(kopf.size() - extraGroesse)};
      bool link = false;
      while (extra.ok && extra.pos < extra.d.size()) {
        const auto rekordGroesse = extra.vint();
        const std::size_t ende = extra.pos + rekordGroesse;
        if (!extra.ok || rekordGroesse == 0 || ende > extra.d.size()) break;
        const auto rekordTyp = extra.vint();
        if (rekordTyp == 0x01) k.datenVerschluesselt = true;
        if (rekordTyp == 0x05) link = true;
        extra.pos = ende;
      }
      if (!l.ok) return void(k.fehler = "Datei-Kopf abgeschnitten");
      if (typ == 2 && (link || (os == 1 && !(dateiFlags & 0x0001) && sonderModus(attribute))) && k.sonderEintrag.empty())
        k.sonderEintrag = std::string(name);
      // Service headers (type 3) do not count here, or one behind the last file would hide that
      // this file goes on.
      if (typ == 2) letzterTeilt = flags & 0x0010;
    }
    if (typ == 5) {
      k.weiteresVolume = (l.vint() & 0x0001) || letzterTeilt;
      return;
    }
    pos = anfang + groesse + daten;
  }
  // Reached only without an end block; then the last file's split flag alone tells whether a
  // volume follows.
  k.weiteresVolume = k.weiteresVolume || letzterTeilt;
}

}  // namespace

RarKoepfe RarKoepfeLesen(const std::filesystem::path& volume) {
  RarKoepfe k;
  const Datei f(volume);
  std::string sig;
  if (!f.offen() || !f.lesen(0, std::min<std::uint64_t>(8, f.groesse()), sig)) {
    k.fehler = "nicht lesbar";
    return k;
  }
  if (sig.compare(0, 7, std::string_view("Rar!\x1A\x07\x00", 7)) == 0) {
    // Set before the walk, so the format stays known even when a header turns out damaged.
    k.format = 4;
    rar4(f, k);
  } else if (sig == std::string_view("Rar!\x1A\x07\x01\x00", 8)) {
    k.format = 5;
    rar5(f, k);
  } else {
    k.fehler = "keine RAR-Signatur";
  }
  return k;
}

}  // namespace zelvarin::parnrar
