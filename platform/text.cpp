/*
 * Converts text between UTF-8, Windows-1252 and UTF-16LE, and formats and parses dates, times and
 * numbers in German notation. Decoding of UTF-8 goes through nextCodePoint and encoding through
 * appendUtf8, so the converters agree on what is malformed. The parsers accept a text only as a
 * whole and return no value otherwise. The helpers at the end split words, shorten UTF-8 between
 * characters and turn arbitrary text into a usable file name. The functions keep no state between
 * calls, and case handling touches ASCII letters only.
 */
#include "platform/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zelvarin::platform {
namespace {

// Code points of 0x80..0x9F; 0 where the byte maps to the same C1 control.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Splits the code point into groups of six bits behind a lead byte that tells the length: U+20AC
// becomes E2 82 AC. It does not check for surrogates; utf16LeToUtf8 replaces unpaired ones before
// calling it.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns false on a malformed one.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& cp) {
  // The index must be inside the text. Every failure advances it by just one byte, so callers
  // always make progress and the bytes after a bad lead byte are examined afresh.
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len;
  if (b0 < 0x80) { cp = b0; ++i; return true; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else { ++i; return false; }
  if (i + len > s.size()) { ++i; return false; }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return false; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest code point allowed for each sequence length; it rejects overlong forms. C0 80
  // decodes to 0, which is below 0x80 and therefore malformed.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
  i += len;
  return true;
}

std::string zweistellig(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// One to four decimal digits, nothing else (no sign).
std::optional<int> zahl(std::string_view s) {
  // The first character is checked here because from_chars would accept a minus sign. Four digits
  // cannot overflow an int.
  if (s.empty() || s.size() > 4 || s.front() < '0' || s.front() > '9') return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The month must be 1 to 12, since it indexes the table. By the leap-year rule 2000 has a 29
// February and 1900 does not.
int tageImMonat(int monat, int jahr) {
  static constexpr int kTage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
  return monat == 2 && schalt ? 29 : kTage[monat - 1];
}

// localtime_r fills a structure of the caller instead of the shared buffer of localtime, so
// threads do not disturb each other.
std::tm lokal(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// No byte is lost: one whose table entry is 0, such as 0x81, becomes the control character of the
// same number, and utf8ToCp1252 turns that back into the byte.
std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0xA0 && kHigh[c - 0x80] != 0) appendUtf8(out, kHigh[c - 0x80]);
    else appendUtf8(out, c);
  }
  return out;
}

std::string utf8ToCp1252(std::string_view utf8, bool* lossless) {
  std::string out;
  out.reserve(utf8.size());
  bool ok = true;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!nextCodePoint(utf8, i, cp)) { out += '?'; ok = false; continue; }
    // ASCII and U+00A0 to U+00FF have the same number in both encodings; only the range between
    // them needs the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
    char mapped = 0;
    for (std::size_t k = 0; k < kHigh.size(); ++k) {
      // Searches the table backwards, giving an entry of 0 its own byte number as the target. A
      // found byte is at least 0x80, so mapped == 0 reliably means that there is no match.
      const char32_t target = kHigh[k] != 0 ? kHigh[k] : static_cast<char32_t>(0x80 + k);
      if (target == cp) { mapped = static_cast<char>(0x80 + k); break; }
    }
    if (mapped) out += mapped;
    else { out += '?'; ok = false; }
  }
  if (lossless) *lossless = ok;
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    if (!nextCodePoint(bytes, i, cp)) return false;
  }
  return true;
}

std::string utf16LeToUtf8(std::string_view le) {
  std::string out;
  out.reserve(le.size() / 2);
  // Counts whole 16-bit units; an odd last byte is ignored.
  const std::size_t n = le.size() / 2;
  const auto einheit = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(le[2 * k]) |
                                 (static_cast<unsigned char>(le[2 * k + 1]) << 8));
  };
  for (std::size_t k = 0; k < n; ++k) {
    char32_t cp = einheit(k);
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < n && einheit(k + 1) >= 0xDC00 && einheit(k + 1) <= 0xDFFF) {
      // Joins a surrogate pair, ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = U+1F600. The extra step of k skips the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (einheit(k + 1) - 0xDC00);
      ++k;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form and becomes the replacement character.
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

std::string utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  // Two bytes of output per input byte always suffice: ASCII grows from one to two, and four-byte
  // sequences stay at four.
  out.reserve(2 * utf8.size());
  const auto einheit = [&](char32_t e) {
    out += static_cast<char>(e & 0xFF);
    out += static_cast<char>(e >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    // Each byte that nextCodePoint rejects yields one replacement character.
    if (!nextCodePoint(utf8, i, cp)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // The reverse of the pair decoding above: U+1F600 less 0x10000 is 0xF600, which splits into
      // 0x3D and 0x200, so D83D DE00 is written.
      einheit(0xD800 + ((cp - 0x10000) >> 10));
      einheit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      einheit(cp);
    }
  }
  return out;
}

Datum datumAus(std::time_t t) {
  const std::tm tm = lokal(t);
  // The C library counts months from 0 and years from 1900.
  return {tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

Uhrzeit uhrzeitAus(std::time_t t) {
  const std::tm tm = lokal(t);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string formatDatum(const Datum& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.tag, d.monat, d.jahr);
  return buf;
}

std::string formatUhrzeit(const Uhrzeit& u) {
  return zweistellig(u.stunde) + ":" + zweistellig(u.minute) + ":" + zweistellig(u.sekunde);
}

std::string formatUhrzeitKurz(const Uhrzeit& u) {
  return zweistellig(u.stunde) + ":" + zweistellig(u.minute);
}

std::optional<Datum> parseDatum(std::string_view s) {
  const auto p1 = s.find('.');
  if (p1 == std::string_view::npos) return std::nullopt;
  const auto p2 = s.find('.', p1 + 1);
  if (p2 == std::string_view::npos) return std::nullopt;
  const auto tag = zahl(s.substr(0, p1));
  const auto monat = zahl(s.substr(p1 + 1, p2 - p1 - 1));
  const auto jahrText = s.substr(p2 + 1);
  auto jahr = zahl(jahrText);
  // zahl allows up to four digits, so day and month are limited to two here. A third dot would be
  // part of the year text, which zahl refuses.
  if (!tag || !monat || !jahr || p1 > 2 || p2 - p1 - 1 > 2) return std::nullopt;
  // Two-digit years fall into 1950 to 2049: "49" means 2049 and "50" means 1950.
  if (jahrText.size() == 2) *jahr += *jahr < 50 ? 2000 : 1900;
  else if (jahrText.size() != 4) return std::nullopt;
  // The month is tested first because tageImMonat must not be called with one outside 1 to 12.
  if (*monat < 1 || *monat > 12 || *tag < 1 || *tag > tageImMonat(*monat, *jahr)) return std::nullopt;
  return Datum{*tag, *monat, *jahr};
}

std::optional<Uhrzeit> parseUhrzeit(std::string_view s) {
  Uhrzeit u;
  const auto p1 = s.find(':');
  if (p1 == std::string_view::npos) return std::nullopt;
  const auto p2 = s.find(':', p1 + 1);
  const auto h = zahl(s.substr(0, p1));
  const auto m = zahl(s.substr(p1 + 1, p2 == std::string_view::npos ? std::string_view::npos : p2 - p1 - 1));
  // Seconds may be left out and then count as 0. After a second colon they are required, so
  // "12:30:" is refused.
  std::optional<int> sec = 0;
  if (p2 != std::string_view::npos) sec = zahl(s.substr(p2 + 1));
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59 || *h < 0 || *m < 0 || *sec < 0) return std::nullopt;
  u.stunde = *h;
  u.minute = *m;
  u.sekunde = *sec;
  return u;
}

namespace {

// Decimal digits with "." between every group of three, or none.
std::string inGruppen(std::string_view ziffern, bool negativ, bool gruppieren = true) {
  std::string out;
  out.reserve(ziffern.size() + ziffern.size() / 3 + 1);
  if (negativ) out += '-';
  for (std::size_t i = 0; i < ziffern.size(); ++i) {
    // A dot goes before each digit that has a multiple of three digits left, itself included:
    // "1234567" becomes "1.234.567".
    if (gruppieren && i > 0 && (ziffern.size() - i) % 3 == 0) out += '.';
    out += ziffern[i];
  }
  return out;
}

// Fixed decimals with ","; halves round away from zero, as the program's
// number patterns do.
std::string mitNachkomma(double value, int nachkommastellen, bool gruppieren) {
  // NaN and the infinities give a plain "0", without decimal places.
  if (!std::isfinite(value)) return "0";
  const double faktor = std::pow(10.0, nachkommastellen);
  // Rounds once, in units of the last decimal place, so a carry reaches the whole part: 1234.5
  // with two places becomes 123450, then 1234 and 50, shown as "1.234,50".
  const double gerundet = std::round(std::fabs(value) * faktor);
  // The limit lies below the largest 64-bit signed integer, which keeps the casts further down in
  // range.
  if (gerundet >= 9e18) {
    // Beyond 64 bits, where a double has no fraction left to show.
    char ziffern[400];
    std::snprintf(ziffern, sizeof ziffern, "%.0f", std::fabs(value));
    std::string out = inGruppen(ziffern, value < 0, gruppieren);
    if (nachkommastellen > 0) out += "," + std::string(static_cast<std::size_t>(nachkommastellen), '0');
    return out;
  }
  const auto ganz = static_cast<std::uint64_t>(gerundet / faktor);
  const auto rest = static_cast<std::int64_t>(gerundet - static_cast<double>(ganz) * faktor);
  // The sign depends on the rounded value, so -0.004 with two places gives "0,00" and not "-0,00".
  std::string out = inGruppen(std::to_string(ganz), value < 0 && gerundet != 0, gruppieren);
  if (nachkommastellen > 0) {
    std::string nachkomma = std::to_string(rest);
    out += ',';
    // Leading zeros restore the place value: for 1.05 the remainder is 5 and must read "05".
    out += std::string(nachkommastellen - std::min<int>(nachkommastellen, nachkomma.size()), '0') + nachkomma;
  }
  return out;
}

}  // namespace

std::string formatTausender(std::int64_t n) {
  const bool negativ = n < 0;
  // Work on the magnitude as unsigned so that INT64_MIN does not overflow.
  std::uint64_t betrag = negativ ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return inGruppen(std::to_string(betrag), negativ);
}

std::string formatDezimal(double value, int nachkommastellen) { return mitNachkomma(value, nachkommastellen, true); }

std::string formatFestkomma(double value, int nachkommastellen) {
  return mitNachkomma(value, nachkommastellen, false);
}

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Bytes outside A to Z compare exactly, so "Ä" and "ä" differ. ASCII folding never changes the
// length, which allows the early size test.
bool gleichOhneGross(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::int64_t> parseInt(std::string_view s) {
  // One sign at most: from_chars takes a "-" of its own, so a "+" may not precede it.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing characters and values beyond 64 bits are refused, not cut off or clamped.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

namespace {

// A name is cut to what one path component may hold; an extension up to this
// length survives the cut.
constexpr std::size_t kMaxNamensLaenge = 255;
// This length includes the dot.
constexpr std::size_t kMaxEndungLaenge = 16;

bool istUtf8Folgebyte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Returns the next word and moves s to the separator behind it. For " a  b" split at spaces, the
// calls give "a", "b" and then an empty view, which marks the end. The words point into the
// original text, which must outlive them.
std::string_view naechstesWort(std::string_view& s, std::string_view trenner) {
  const std::size_t a = s.find_first_not_of(trenner);
  if (a == std::string_view::npos) {
    s = {};
    return {};
  }
  const std::size_t e = s.find_first_of(trenner, a);
  const std::string_view wort = s.substr(a, e == std::string_view::npos ? std::string_view::npos : e - a);
  s = e == std::string_view::npos ? std::string_view{} : s.substr(e);
  return wort;
}

// The byte at laenge is the first one dropped; while it continues a character, the cut moves left.
// "aä" is 61 C3 A4, so a limit of 2 yields just "a". The result points into s.
std::string_view utf8Vorne(std::string_view s, std::size_t laenge) {
  if (s.size() <= laenge) return s;
  while (laenge > 0 && istUtf8Folgebyte(static_cast<unsigned char>(s[laenge]))) --laenge;
  return s.substr(0, laenge);
}

std::optional<std::string> NamensteilBereinigen(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
    // The C1 controls U+0080..U+009F in UTF-8.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
        istUtf8Folgebyte(static_cast<unsigned char>(name[i + 1]))) {
      // Skips the second byte of the pair, which would otherwise remain alone as malformed UTF-8.
      // C2 A0, the no-break space, is above the range and stays.
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  if (out.size() > kMaxNamensLaenge) {
    const auto punkt = out.rfind('.');
    std::string_view endung;
    // A dot at the very start does not count as an extension. A 300-byte stem with ".jpeg" keeps
    // those 5 bytes and at most 250 of the stem.
    if (punkt != std::string::npos && punkt > 0 && out.size() - punkt <= kMaxEndungLaenge)
      endung = std::string_view(out).substr(punkt);
    // endung points into out, so the new string is built completely before it replaces the old
    // one.
    out = std::string(utf8Vorne(out, kMaxNamensLaenge - endung.size())) + std::string(endung);
  }
  // Tested after the removals, because "./" turns into "." only once the slash is gone.
  if (out.empty() || out == "." || out == "..") return std::nullopt;
  return out;
}

}  // namespace zelvarin::platform
