#pragma once
// Text conversions, the fixed German formats shown and stored by the program,
// and trimming.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::platform {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. Characters the code page cannot hold, and malformed
// UTF-8, become '?'; `lossless` (when given) tells whether that happened.
std::string utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);

// True when every byte sequence is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// UTF-16LE code units (two bytes each; an odd last byte is ignored) to UTF-8.
// A surrogate without its partner becomes U+FFFD.
std::string utf16LeToUtf8(std::string_view le);
// UTF-8 to UTF-16LE code units, two bytes each. A malformed sequence becomes
// U+FFFD and takes one byte.
std::string utf8ToUtf16Le(std::string_view utf8);

// A calendar date and a time of day in local time.
struct Datum {
  int tag = 1, monat = 1, jahr = 1970;
  friend bool operator==(const Datum&, const Datum&) = default;
};
struct Uhrzeit {
  int stunde = 0, minute = 0, sekunde = 0;
  friend bool operator==(const Uhrzeit&, const Uhrzeit&) = default;
  int sekundenSeitMitternacht() const { return stunde * 3600 + minute * 60 + sekunde; }
};

Datum datumAus(std::time_t t);    // local time
Uhrzeit uhrzeitAus(std::time_t t);  // local time

std::string formatDatum(const Datum& d);      // "dd.MM.yyyy"
std::string formatUhrzeit(const Uhrzeit& u);  // "HH:mm:ss"
std::string formatUhrzeitKurz(const Uhrzeit& u);  // "HH:mm"

// "dd.MM.yyyy" or "dd.MM.yy" (two-digit years are 1950..2049), or "d.M.yyyy".
std::optional<Datum> parseDatum(std::string_view s);
// "HH:mm:ss" or "HH:mm".
std::optional<Uhrzeit> parseUhrzeit(std::string_view s);

// Whole number with "." as thousands separator: 15234112 -> "15.234.112".
std::string formatTausender(std::int64_t n);
// Fixed decimals with "," as decimal and "." as thousands separator: 1234.5, 2 -> "1.234,50".
std::string formatDezimal(double value, int nachkommastellen);
// Fixed decimals with "," and no thousands separator (the pattern "0.0"):
// 1234.56, 1 -> "1234,6".
std::string formatFestkomma(double value, int nachkommastellen);

// ASCII upper and lower case; other bytes stay as they are.
std::string asciiUpper(std::string_view s);
std::string asciiLower(std::string_view s);
bool gleichOhneGross(std::string_view a, std::string_view b);

// Strict decimal integer (optional sign, no spaces, no trailing text).
std::optional<std::int64_t> parseInt(std::string_view s);

// The bytes a trim removes. Each format has its own set of blanks, so every
// caller names the set it reads.
enum class Leer {
  Blank,       // space and tab
  BlankCr,     // space, tab and CR
  BlankZeile,  // space, tab, CR and LF
  Steuer,      // space and every byte below it (control characters, NUL included)
};

constexpr bool istLeer(char c, Leer leer) {
  switch (leer) {
    case Leer::Blank: return c == ' ' || c == '\t';
    case Leer::BlankCr: return c == ' ' || c == '\t' || c == '\r';
    case Leer::BlankZeile: return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    case Leer::Steuer: return static_cast<unsigned char>(c) <= ' ';
  }
  return false;
}

// The text without the blanks of `leer` at its end.
constexpr std::string_view ohneEndLeer(std::string_view s, Leer leer) {
  while (!s.empty() && istLeer(s.back(), leer)) s.remove_suffix(1);
  return s;
}

// The text without the blanks of `leer` at both ends.
constexpr std::string_view ohneLeer(std::string_view s, Leer leer) {
  s = ohneEndLeer(s, leer);
  while (!s.empty() && istLeer(s.front(), leer)) s.remove_prefix(1);
  return s;
}

// The longest prefix of `s` of at most `laenge` bytes that does not split a
// UTF-8 character.
std::string_view utf8Vorne(std::string_view s, std::size_t laenge);

// The next word of `s` between any of the characters of `trenner`, taken off
// the front of `s`; empty when only separators are left.
std::string_view naechstesWort(std::string_view& s, std::string_view trenner);

// A name from outside (a header, a listing, a download) made fit to be one
// component of a path: "/", "\", NUL and control characters are removed, and
// the result is cut to 255 bytes (keeping a short extension, never splitting
// a UTF-8 character). Empty, "." and ".." are refused.
std::optional<std::string> NamensteilBereinigen(std::string_view name);

}  // namespace zelvarin::platform
