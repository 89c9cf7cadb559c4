#include "core/codec/UUCode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "core/codec/Schreibfehler.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kXX = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Symbol tables of one alphabet: value -> character and character -> value.
struct Alphabet {
  std::array<char, 64> zeichen{};
  std::array<int, 256> wert{};
};

constexpr Alphabet alphabetAus(std::string_view symbole) {
  Alphabet a;
  a.wert.fill(-1);
  for (int i = 0; i < 64; ++i) {
    a.zeichen[i] = symbole[i];
    a.wert[static_cast<unsigned char>(symbole[i])] = i;
  }
  return a;
}

constexpr Alphabet uuAlphabet() {
  Alphabet a;
  a.wert.fill(-1);
  for (int i = 0; i < 64; ++i) {
    a.zeichen[i] = static_cast<char>(i == 0 ? '`' : 32 + i);
    a.wert[32 + i] = i;
  }
  a.wert['`'] = 0;  // the grave accent stands for 0 like the blank
  return a;
}

constexpr Alphabet kUUTabelle = uuAlphabet();
constexpr Alphabet kXXTabelle = alphabetAus(kXX);
constexpr Alphabet kBase64Tabelle = alphabetAus(kBase64);

// The blanks of a UU, XX or Base64 line: servers and newsreaders leave a CR.
constexpr platform::Leer kLeer = platform::Leer::BlankCr;

bool istEnde(std::string_view zeile) {
  return zeile.starts_with("end") && (zeile.size() == 3 || platform::istLeer(zeile[3], kLeer));
}

// Bytes of a full data line: every line of a file but its last carries them.
constexpr std::size_t kVolleZeile = 45;

// What a line between header and end is, with its length character's value.
enum class Zeilenart {
  Text,         // text between the parts, such as a poster's note or a part banner
  Daten,        // a data line, whole
  Gekuerzt,     // a data line whose trailing blanks were stripped on the way
  Beschaedigt,  // the length and look of a data line, with characters outside the alphabet
};
struct Zeilenbefund {
  Zeilenart art = Zeilenart::Text;
  std::size_t laenge = 0;
};

// A data line holds the symbols its length character asks for (the last group
// may be cut to the symbols its bytes need; some encoders add a check
// character or two). Old encoders write a blank for a zero symbol, and servers
// and newsreaders strip trailing blanks: a line with a data line's length
// character and fewer symbols than that, all of the alphabet and not ending in
// a blank, lost zero symbols at its end. A line of the right length that is of
// the alphabet but for one character in eight (one in a short line) is a
// damaged data line; prose of that length holds far more foreign characters
// (small letters for UU, blanks for XX).
Zeilenbefund zeilenbefund(std::string_view zeile, const Alphabet& tabelle) {
  if (zeile.empty() || tabelle.wert[static_cast<unsigned char>(zeile[0])] < 0) return {};
  const std::size_t laenge = static_cast<std::size_t>(tabelle.wert[static_cast<unsigned char>(zeile[0])]);
  const std::size_t symbole = zeile.size() - 1;
  std::size_t fremd = 0;
  for (unsigned char c : zeile.substr(1)) fremd += tabelle.wert[c] < 0;
  const bool ganzeLaenge = symbole >= (laenge * 4 + 2) / 3 && symbole <= (laenge + 2) / 3 * 4 + 2;
  const bool datenLaenge = laenge >= 1 && laenge <= kVolleZeile;
  if (fremd == 0 && ganzeLaenge) return {Zeilenart::Daten, laenge};
  if (fremd == 0 && datenLaenge && symbole < (laenge * 4 + 2) / 3 && zeile.back() != ' ')
    return {Zeilenart::Gekuerzt, laenge};
  if (fremd > 0 && datenLaenge && ganzeLaenge && fremd * 8 <= std::max<std::size_t>(symbole, 8))
    return {Zeilenart::Beschaedigt, laenge};
  return {};
}

// Appends the `laenge` bytes of a data line; symbols missing at its end read as zero.
void zeileDekodieren(std::string_view zeile, std::size_t laenge, const Alphabet& tabelle, std::string& bytes) {
  const std::string_view symbole = zeile.substr(1);
  const std::size_t alt = bytes.size();
  bytes.resize(alt + (laenge + 2) / 3 * 3);
  char* p = bytes.data() + alt;
  for (std::size_t g = 0; g < laenge; g += 3) {
    const std::size_t i = g / 3 * 4;
    std::uint32_t bits = 0;
    for (std::size_t s = i; s < i + 4; ++s)
      bits = bits << 6 |
             static_cast<std::uint32_t>(s < symbole.size() ? tabelle.wert[static_cast<unsigned char>(symbole[s])] : 0);
    *p++ = static_cast<char>(bits >> 16);
    *p++ = static_cast<char>(bits >> 8);
    *p++ = static_cast<char>(bits);
  }
  bytes.resize(alt + laenge);  // the length character limits the output
}

// A UU line keeps its trailing blanks (the blank is a symbol); an XX line does not.
std::string_view datenzeileVon(std::string_view zeile, const Alphabet& tabelle) {
  return &tabelle == &kXXTabelle ? platform::ohneEndLeer(zeile, kLeer) : zeile;
}

const char* codeName(const Alphabet& tabelle) { return &tabelle == &kXXTabelle ? "XX" : "UU"; }

// The lines of a UU or XX block between header and end, turned into bytes.
// A short line of less than a full line's length is the file's last data
// line with its trailing blanks stripped only when the data ends right after
// it (at the zero-length line, or at "end" unless the line is a lone length
// character, which is more likely another code's zero-length line); otherwise
// it was text between the parts.
class UUDaten {
 public:
  explicit UUDaten(const Alphabet& tabelle) : tabelle_(tabelle) {}

  // Throws EUUCode for a damaged data line: skipping it would lose its bytes.
  void zeile(std::string_view zeile, std::uint64_t nummer, std::string& bytes) {
    zeile = datenzeileVon(zeile, tabelle_);
    const Zeilenbefund b = zeilenbefund(zeile, tabelle_);
    if (letzteOffen_ && !platform::ohneEndLeer(zeile, kLeer).empty()) {
      if (b.art == Zeilenart::Daten && b.laenge == 0) letzteNehmen(bytes);  // the zero-length line
      if (letzteOffen_) fremdeZeilen_ = true;
      letzteOffen_ = false;
    }
    switch (b.art) {
      case Zeilenart::Text:
        fremdeZeilen_ = fremdeZeilen_ || !platform::ohneEndLeer(zeile, kLeer).empty();
        return;
      case Zeilenart::Beschaedigt:
        throw EUUCode("Damaged " + std::string(codeName(tabelle_)) + " data in line " + std::to_string(nummer));
      case Zeilenart::Gekuerzt:
        if (b.laenge < kVolleZeile) {
          letzte_.assign(zeile);
          letzteLaenge_ = b.laenge;
          letzteOffen_ = true;
          return;
        }
        [[fallthrough]];
      case Zeilenart::Daten:
        datenzeilen_ = true;
        zeileDekodieren(zeile, b.laenge, tabelle_, bytes);
        return;
    }
  }

  // The data ended ("end" or the end of the input).
  void ende(std::string& bytes) {
    if (letzteOffen_ && letzte_.size() == 1) fremdeZeilen_ = true;
    else letzteNehmen(bytes);
    letzteOffen_ = false;
  }

  // Text between header and end but not one line of the alphabet: the data
  // is of another code, and an empty file would hide that.
  bool nurFremdeZeilen() const { return !datenzeilen_ && fremdeZeilen_; }

 private:
  // A short line still open was the data's last.
  void letzteNehmen(std::string& bytes) {
    if (!letzteOffen_) return;
    letzteOffen_ = false;
    datenzeilen_ = true;
    zeileDekodieren(letzte_, letzteLaenge_, tabelle_, bytes);
  }

  const Alphabet& tabelle_;
  std::string letzte_;
  std::size_t letzteLaenge_ = 0;
  bool letzteOffen_ = false;
  bool datenzeilen_ = false, fremdeZeilen_ = false;
};

std::string ioFehler(std::string_view was, const fs::path& pfad) {
  return std::string(was) + pfad.string() + " (" + std::strerror(errno) + ")";
}

// A file that could not be written, marked so the run can tell a full disk.
using Ausgabefehler = SchreibfehlerAls<std::runtime_error>;

}  // namespace

bool istBase64Zeile(std::string_view zeile) {
  if (zeile.empty()) return false;
  for (unsigned char c : zeile)
    if (kBase64Tabelle.wert[c] < 0 && c != '=') return false;
  return true;
}

std::optional<std::string> KopfzeilenName(std::string_view zeile, std::string_view kopf) {
  if (!zeile.starts_with(kopf)) return std::nullopt;
  zeile.remove_prefix(kopf.size());
  std::size_t i = 0;
  while (i < zeile.size() && zeile[i] >= '0' && zeile[i] <= '7') ++i;
  if (i == 0 || i >= zeile.size() || zeile[i] != ' ') return std::nullopt;
  std::string name;
  for (char c : zeile.substr(i + 1))
    if (c != '\r' && c != '\0' && c != '"') name += c;
  return name;
}

namespace {
// A line that tells the alphabet: a whole data line, or a full one that lost its trailing blanks.
bool zaehltAlsDaten(std::string_view zeile, const Alphabet& tabelle) {
  const Zeilenbefund b = zeilenbefund(zeile, tabelle);
  return b.art == Zeilenart::Daten || (b.art == Zeilenart::Gekuerzt && b.laenge == kVolleZeile);
}
}  // namespace

bool IstXXKodiert(const fs::path& datei) {
  ZeilenLeser ein(datei);
  std::string_view zeile;
  bool fortsetzung = false;
  bool kopf = false;
  int uu = 0, xx = 0;
  while (uu + xx < 16 && ein.naechste(zeile, fortsetzung)) {
    if (fortsetzung) continue;
    if (!kopf) {
      kopf = KopfzeilenName(zeile, "begin ").has_value();
      continue;
    }
    if (istEnde(zeile)) break;
    uu += zaehltAlsDaten(datenzeileVon(zeile, kUUTabelle), kUUTabelle);
    xx += zaehltAlsDaten(datenzeileVon(zeile, kXXTabelle), kXXTabelle);
  }
  return xx > uu;
}

// ---- ZeilenLeser ----

ZeilenLeser::ZeilenLeser(const fs::path& datei, std::size_t puffer) : pfad_(datei), puffer_(puffer) {
  datei_ = std::fopen(datei.c_str(), "rb");
}

ZeilenLeser::~ZeilenLeser() {
  if (datei_) std::fclose(datei_);
}

bool ZeilenLeser::nachfuellen() {
  if (dateiEnde_ || !datei_) return false;
  if (anfang_ > 0) {
    std::memmove(puffer_.data(), puffer_.data() + anfang_, ende_ - anfang_);
    ende_ -= anfang_;
    anfang_ = 0;
  }
  std::size_t n = std::fread(puffer_.data() + ende_, 1, puffer_.size() - ende_, datei_);
  if (n == 0) {
    if (std::ferror(datei_)) throw std::runtime_error(ioFehler("Read error: ", pfad_));
    dateiEnde_ = true;
    return false;
  }
  ende_ += n;
  return true;
}

bool ZeilenLeser::naechste(std::string_view& zeile, bool& fortsetzung) {
  for (;;) {
    const char* start = puffer_.data() + anfang_;
    if (const void* lf = std::memchr(start, '\n', ende_ - anfang_)) {
      std::size_t laenge = static_cast<const char*>(lf) - start;
      zeile = std::string_view(start, laenge);
      if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
      fortsetzung = fortsetzung_;
      fortsetzung_ = false;
      anfang_ += laenge + 1;
      gelesen_ += laenge + 1;
      return true;
    }
    bool voll = anfang_ == 0 && ende_ == puffer_.size();
    if (!voll && nachfuellen()) continue;
    if (ende_ == anfang_) return false;
    // A piece of an overlong line, or the last line without a line end.
    zeile = std::string_view(puffer_.data() + anfang_, ende_ - anfang_);
    fortsetzung = fortsetzung_;
    fortsetzung_ = voll;
    if (!voll && !zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    gelesen_ += ende_ - anfang_;
    anfang_ = ende_ = 0;
    return true;
  }
}

// ---- AusgabeDatei ----

AusgabeDatei::AusgabeDatei(fs::path ziel, Vorhanden vorhanden)
    : gewuenscht_(ziel), ziel_(std::move(ziel)), vorhanden_(vorhanden) {
  fs::path ordner = ziel_.parent_path();
  if (ordner.empty()) ordner = ".";
  std::random_device zufall;
  for (int versuch = 0; versuch < 100 && fd_ < 0; ++versuch) {
    char name[32];
    std::snprintf(name, sizeof name, ".zelvarin-%08x.part", zufall());
    temp_ = ordner / name;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw Ausgabefehler(ioFehler("Could not create output file: ", ziel_), ziel_, errno);
  puffer_.reserve(1 << 20);
}

AusgabeDatei::~AusgabeDatei() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void AusgabeDatei::leeren() {
  const char* p = puffer_.data();
  std::size_t rest = puffer_.size();
  while (rest > 0) {
    ssize_t n = ::write(fd_, p, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Ausgabefehler(ioFehler("Write error: ", ziel_), ziel_, errno);
    }
    p += n;
    rest -= static_cast<std::size_t>(n);
  }
  puffer_.clear();
}

void AusgabeDatei::schreiben(const void* daten, std::size_t anzahl) {
  const char* p = static_cast<const char*>(daten);
  geschrieben_ += anzahl;
  while (anzahl > 0) {
    std::size_t frei = puffer_.capacity() - puffer_.size();
    std::size_t teil = std::min(frei, anzahl);
    puffer_.insert(puffer_.end(), p, p + teil);
    p += teil;
    anzahl -= teil;
    if (puffer_.size() == puffer_.capacity()) leeren();
  }
}

void AusgabeDatei::fertig() {
  leeren();
  int fd = fd_;
  fd_ = -1;
  bool abgelegt = ::close(fd) == 0;
  if (abgelegt && vorhanden_ == Vorhanden::Ersetzen) {
    abgelegt = std::rename(temp_.c_str(), ziel_.c_str()) == 0;
  } else if (abgelegt) {
    const std::optional<fs::path> datei = platform::OhneErsetzenAblegen(temp_, gewuenscht_);
    if (datei) ziel_ = *datei;
    abgelegt = datei.has_value();
  }
  if (!abgelegt) {
    int fehler = errno;
    ::unlink(temp_.c_str());
    errno = fehler;
    throw Ausgabefehler(ioFehler("Could not create output file: ", ziel_), ziel_, fehler);
  }
}

// ---- Base64Strom ----

void Base64Strom::hinzu(std::string_view text, std::string& aus) {
  const std::size_t alt = aus.size();
  aus.resize(alt + (text.size() + 3) / 4 * 3 + 3);
  char* p = aus.data() + alt;
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const auto* ende = c + text.size();
  const auto& wert = kBase64Tabelle.wert;
  while (c < ende) {
    // Four symbols at once while the group is aligned and clean.
    if (anzahl_ == 0 && ende - c >= 4) {
      const int a = wert[c[0]], b = wert[c[1]], d = wert[c[2]], e = wert[c[3]];
      if ((a | b | d | e) >= 0) {
        const std::uint32_t bits = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(d) << 6 | std::uint32_t(e);
        *p++ = static_cast<char>(bits >> 16);
        *p++ = static_cast<char>(bits >> 8);
        *p++ = static_cast<char>(bits);
        c += 4;
        continue;
      }
    }
    const int w = wert[*c++];
    if (w < 0) continue;
    bits_ = (bits_ << 6) | static_cast<std::uint32_t>(w);
    if (++anzahl_ == 4) {
      *p++ = static_cast<char>(bits_ >> 16);
      *p++ = static_cast<char>(bits_ >> 8);
      *p++ = static_cast<char>(bits_);
      bits_ = 0;
      anzahl_ = 0;
    }
  }
  aus.resize(static_cast<std::size_t>(p - aus.data()));
}

void Base64Strom::ende(std::string& aus) {
  if (anzahl_ == 2) {
    aus += static_cast<char>(bits_ >> 4);
  } else if (anzahl_ == 3) {
    aus += static_cast<char>(bits_ >> 10);
    aus += static_cast<char>(bits_ >> 2);
  }
  bits_ = 0;
  anzahl_ = 0;
}

// ---- TQuelmUUCode ----

void TQuelmUUCode::setActive(bool aktiv) {
  if (!aktiv || aktiv_) return;
  aktiv_ = true;
  // Inactive again however the run ends; its errors pass on to the caller.
  struct Aus {
    bool& aktiv;
    ~Aus() { aktiv = false; }
  } aus{aktiv_};
  UUCode();
}

void TQuelmUUCode::fortschritt(std::uint64_t teil, std::uint64_t ganzes) {
  if (!OnProgress || ganzes == 0) return;
  int prozent = static_cast<int>(std::min<std::uint64_t>(teil * 100 / ganzes, 100));
  if (prozent == letzterFortschritt_) return;
  letzterFortschritt_ = prozent;
  OnProgress(static_cast<std::uint16_t>(prozent));
}

void TQuelmUUCode::UUCode() {
  if (InputFile.empty()) throw EUUCode("InputFileName is empty");
  bool dekodiert = Algorithm == TAlgorithm::uudecode || Algorithm == TAlgorithm::xxdecode ||
                   Algorithm == TAlgorithm::base64decode;
  if (!dekodiert && OutputFile.empty()) throw EUUCode("OutputFileName is empty");
  gewuenscht_ = OutputFile;
  letzterFortschritt_ = -1;
  endeGefunden_ = false;
  switch (Algorithm) {
    case TAlgorithm::filecopy: kopieren(); break;
    case TAlgorithm::uuencode:
    case TAlgorithm::xxencode:
    case TAlgorithm::base64encode: kodieren(); break;
    default: dekodieren(); break;
  }
  letzterFortschritt_ = -1;
  fortschritt(100, 100);
}

void TQuelmUUCode::kopieren() {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> ein(std::fopen(InputFile.c_str(), "rb"), std::fclose);
  if (!ein) throw EUUCode(ioFehler("Could not open input file: ", InputFile));
  AusgabeDatei aus(OutputFile, AusgabeDatei::Vorhanden::Ersetzen);
  std::vector<char> puffer(1 << 20);
  while (std::size_t n = std::fread(puffer.data(), 1, puffer.size(), ein.get())) aus.schreiben(puffer.data(), n);
  if (std::ferror(ein.get())) throw EUUCode(ioFehler("Read error: ", InputFile));
  aus.fertig();
}

void TQuelmUUCode::kodieren() {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> ein(std::fopen(InputFile.c_str(), "rb"), std::fclose);
  if (!ein) throw EUUCode(ioFehler("Could not open input file: ", InputFile));
  std::error_code ec;
  std::uint64_t b = fs::file_size(InputFile, ec) + 3;
  if (ec) b = 3;
  const std::uint64_t ganzes = b / 3 + b + b / 15 + 32;

  const bool base64 = Algorithm == TAlgorithm::base64encode;
  const Alphabet& tabelle = base64 ? kBase64Tabelle : Algorithm == TAlgorithm::xxencode ? kXXTabelle : kUUTabelle;
  const std::size_t proZeile = base64 ? 57 : 45;
  const std::string_view zeilenende = UnixCRLF == TUnixCRLF::CRLF ? "\r\n" : "\n";

  AusgabeDatei aus(OutputFile, AusgabeDatei::Vorhanden::Ersetzen);
  if (Headers) {
    char kopf[32];
    std::snprintf(kopf, sizeof kopf, base64 ? "begin-base64 %.4d " : "begin %.4d ", FileMode);
    aus.schreiben(kopf);
    aus.schreiben(InputFile.filename().string());
    aus.schreiben(zeilenende);
    fortschritt(aus.geschrieben(), ganzes);
  }
  std::vector<unsigned char> block(proZeile * 4096);
  std::string zeile;
  std::size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), ein.get())) > 0) {
    for (std::size_t pos = 0; pos < n; pos += proZeile) {
      std::size_t laenge = std::min(proZeile, n - pos);
      const unsigned char* p = block.data() + pos;
      zeile.clear();
      if (!base64) zeile += tabelle.zeichen[laenge];
      for (std::size_t i = 0; i < laenge; i += 3) {
        std::size_t rest = std::min<std::size_t>(3, laenge - i);
        std::uint32_t bits = std::uint32_t(p[i]) << 16 | std::uint32_t(rest > 1 ? p[i + 1] : 0) << 8 |
                             std::uint32_t(rest > 2 ? p[i + 2] : 0);
        // The last group holds only the symbols its bytes need.
        for (std::size_t s = 0; s <= rest; ++s) zeile += tabelle.zeichen[(bits >> (18 - 6 * s)) & 63];
      }
      zeile += zeilenende;
      aus.schreiben(zeile);
      fortschritt(aus.geschrieben(), ganzes);
    }
  }
  if (std::ferror(ein.get())) throw EUUCode(ioFehler("Read error: ", InputFile));
  if (Headers) {
    aus.schreiben("end");
    aus.schreiben(zeilenende);
  }
  aus.fertig();
}

void TQuelmUUCode::dekodieren() {
  ZeilenLeser ein(InputFile);
  if (!ein.offen()) throw EUUCode(ioFehler("Could not open input file: ", InputFile));
  std::error_code ec;
  std::uint64_t ganzes = fs::file_size(InputFile, ec) + 3;
  if (ec) ganzes = 3;
  if (OnProgress) OnProgress(0);
  letzterFortschritt_ = 0;

  const bool base64 = Algorithm == TAlgorithm::base64decode;
  const Alphabet& tabelle = base64 ? kBase64Tabelle : Algorithm == TAlgorithm::xxdecode ? kXXTabelle : kUUTabelle;
  std::string_view zeile;
  bool fortsetzung = false;

  std::uint64_t nummer = 0;  // of the line, for the messages
  if (Headers) {
    std::optional<std::string> name;
    while (!name && ein.naechste(zeile, fortsetzung))
      if (!fortsetzung) ++nummer, name = KopfzeilenName(zeile, base64 ? "begin-base64 " : "begin ");
    if (!name || name->empty()) throw EUUCode("OutputFileName is empty");
    std::optional<std::string> sauber = platform::NamensteilBereinigen(*name);
    if (!sauber) throw EUUCode("Invalid output file name: " + *name);
    OutputFile = OutputDir.empty() ? fs::path(*sauber) : OutputDir / *sauber;
  }
  if (OutputFile.empty()) throw EUUCode("OutputFileName is empty");

  AusgabeDatei aus(OutputFile);
  std::string bytes;
  Base64Strom strom;
  UUDaten uu(tabelle);
  while (ein.naechste(zeile, fortsetzung)) {
    if (fortsetzung) {
      // The rest of an overlong line: only Base64 runs on across pieces.
      if (base64) strom.hinzu(zeile, bytes);
      continue;
    }
    ++nummer;
    if (istEnde(zeile) || (base64 && zeile.starts_with("===="))) {
      endeGefunden_ = true;
      break;
    }
    if (base64) {
      zeile = platform::ohneEndLeer(zeile, kLeer);
      if (istBase64Zeile(zeile)) strom.hinzu(zeile, bytes);
    } else {
      uu.zeile(zeile, nummer, bytes);
    }
    if (bytes.size() >= (1 << 16)) {
      aus.schreiben(bytes);
      bytes.clear();
    }
    fortschritt(aus.geschrieben() + bytes.size(), ganzes);
  }
  if (base64) strom.ende(bytes);
  else uu.ende(bytes);
  if (!base64 && uu.nurFremdeZeilen())
    throw EUUCode(std::string("No ") + codeName(tabelle) + " data lines found after the header");
  aus.schreiben(bytes);
  fortschritt(aus.geschrieben(), ganzes);
  aus.fertig();
  gewuenscht_ = aus.gewuenscht();
  OutputFile = aus.ziel();
}

}  // namespace zelvarin::core
