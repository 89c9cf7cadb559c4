#include "core/codec/YencKeyword.h"

#include <cstring>
#include <limits>

#include "platform/text.h"

namespace zelvarin::core {

namespace {

// Around keyword lines and names, blanks and control characters go.
constexpr platform::Leer kLeer = platform::Leer::Steuer;

// A decimal number; -1 when the text is not one or leaves the range.
std::int64_t dezimal(std::string_view v, std::int64_t max) {
  auto n = platform::parseInt(v);
  if (!n || *n > max || *n < -max) return -1;
  return *n;
}

// A hexadecimal CRC; -1 when the text is not one or has more than 32 bits.
std::int64_t hexadezimal(std::string_view v) {
  if (v.empty()) return -1;
  std::uint64_t x = 0;
  for (char c : v) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return -1;
    x = x * 16 + static_cast<unsigned>(d);
    if (x > 0xFFFFFFFFu) return -1;
  }
  return static_cast<std::int64_t>(x);
}

TKeywordType keywordTyp(std::string_view ganz) {
  if (ganz.starts_with("ybegin ")) return TKeywordType::kwdBegin;
  if (ganz.starts_with("yend ")) return TKeywordType::kwdEnd;
  if (ganz.starts_with("ypart ")) return TKeywordType::kwdPart;
  return TKeywordType::kwdUnknown;
}

// One "key=value" of a keyword line; a key without value, or one not known, is passed over.
void feldLesen(std::string_view param, TKeyword& kw) {
  const auto gleich = param.find('=');
  if (gleich == std::string_view::npos || gleich == 0) return;
  const std::string_view key = param.substr(0, gleich), value = param.substr(gleich + 1);
  constexpr std::int64_t i32 = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t i64 = std::numeric_limits<std::int64_t>::max();
  if (key == "begin") kw.PartBegin = dezimal(value, i64);
  else if (key == "end") kw.PartEnd = dezimal(value, i64);
  else if (key == "line") kw.TypicalLine = static_cast<std::int32_t>(dezimal(value, i32));
  else if (key == "size") kw.Size = dezimal(value, i64);
  else if (key == "part") kw.PartNo = static_cast<std::int32_t>(dezimal(value, i32));
  else if (key == "total") kw.TotalParts = static_cast<std::int32_t>(dezimal(value, i32));
  else if (key == "crc32") kw.CRC32 = hexadezimal(value);
  else if (key == "pcrc32") kw.PartCRC32 = hexadezimal(value);
}

}  // namespace

std::size_t KeywordSuchen(std::span<const std::uint8_t> block, std::size_t ab) {
  const std::uint8_t* b = block.data();
  const std::size_t laenge = block.size();
  for (std::size_t k = ab; k + 1 < laenge; ++k) {
    const void* q = std::memchr(b + k, '=', laenge - 1 - k);
    if (q == nullptr) break;
    k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(q) - b);
    if (b[k + 1] == 'y') return k;
  }
  return std::string_view::npos;
}

KeywordZeile KeywordZeileAb(std::span<const std::uint8_t> block, std::size_t anfang) {
  const std::uint8_t* b = block.data();
  const void* lf = std::memchr(b + anfang, '\n', block.size() - anfang);
  KeywordZeile z;
  std::size_t ende;
  if (lf == nullptr) {
    ende = z.weiter = block.size();
    z.offen = true;
  } else {
    z.weiter = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - b) + 1;
    ende = z.weiter - 1;
    if (ende > anfang + 1 && b[ende - 1] == '\r') --ende;
  }
  const std::size_t text = std::min(anfang + 1, ende);
  z.text = std::string_view(reinterpret_cast<const char*>(b + text), ende - text);
  return z;
}

std::string CleanFilename(std::string_view text) {
  std::string_view t = platform::ohneLeer(text, kLeer);
  std::string roh;
  roh.reserve(t.size());
  for (char c : t) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 255) continue;
    if (std::strchr("\"*/:<>?\\|", c) != nullptr && c != '\0') continue;
    roh.push_back(c);
  }
  // Headers come in UTF-8 or in the posters' ANSI code page.
  std::string name = platform::isValidUtf8(roh) ? roh : platform::cp1252ToUtf8(roh);
  // Keep the last 100 characters, so the extension survives.
  std::size_t zeichen = 0, start = name.size();
  while (start > 0 && zeichen < 100) {
    --start;
    if ((static_cast<unsigned char>(name[start]) & 0xC0) != 0x80) ++zeichen;
  }
  name.erase(0, start);
  // The name the file gets on disk, so events and file agree; a name the
  // sanitiser refuses stays, and opening it fails with its text.
  if (auto bereinigt = platform::NamensteilBereinigen(name)) return *bereinigt;
  return name;
}

TKeyword ParseKeyword(std::string_view line,
                      const std::function<void(const std::string&)>& trace) {
  TKeyword kw;
  // The type is read before the name is cut off, so "ybegin name=x" stays a
  // begin line.
  kw.KeywordType = keywordTyp(platform::ohneLeer(line, kLeer));
  if (auto p = line.find("name="); p != std::string_view::npos) {
    kw.Filename = CleanFilename(line.substr(p + 5));
    line = line.substr(0, p);
  }
  line = platform::ohneLeer(line, kLeer);
  if (kw.KeywordType == TKeywordType::kwdUnknown) {
    if (trace) trace("Unknown keyword line: " + std::string(line));
    return kw;
  }

  const auto blank = line.find(' ');
  std::string_view rest = blank == std::string_view::npos ? std::string_view{} : line.substr(blank);
  rest = platform::ohneLeer(rest, kLeer);
  while (!rest.empty()) {
    const auto ende = rest.find(' ');
    feldLesen(rest.substr(0, ende), kw);
    rest = ende == std::string_view::npos ? std::string_view{} : rest.substr(ende + 1);
  }

  if (kw.KeywordType == TKeywordType::kwdBegin && kw.TypicalLine == -1 && kw.Size == -1 &&
      kw.Filename.empty()) {
    if (trace) trace("Invalid ybegin line: " + std::string(line));
    kw.KeywordType = TKeywordType::kwdUnknown;
  }
  return kw;
}

}  // namespace zelvarin::core
