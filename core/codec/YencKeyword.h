#pragma once
// The keyword lines of yEnc ("=ybegin", "=ypart", "=yend"): finding them in a
// block of input, cutting them out and reading their fields. The file decoder
// (core/codec/YDecoder.h) and the decode of one article on arrival
// (core/codec/YencArtikel.h) both read an article through these routines, so they
// cannot disagree on where a keyword line starts, where it ends or what it
// says. Plain functions over the caller's bytes; no state, any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zelvarin::core {

enum class TKeywordType { kwdUnknown, kwdBegin, kwdEnd, kwdPart };

// One parsed keyword line. Every number is -1 when the line does not state it;
// CRCs are 0..0xffffffff when stated.
struct TKeyword {
  std::int32_t TypicalLine = -1;  // "line"
  std::int64_t Size = -1;         // "size"
  std::string Filename;           // "name", cleaned; empty when absent
  std::int64_t CRC32 = -1;        // "crc32"
  std::int32_t TotalParts = -1;   // "total"
  std::int32_t PartNo = -1;       // "part"
  std::int64_t PartCRC32 = -1;    // "pcrc32"
  std::int64_t PartBegin = -1;    // "begin", 1-based
  std::int64_t PartEnd = -1;      // "end", 1-based, inclusive
  TKeywordType KeywordType = TKeywordType::kwdUnknown;
};

// Where the next keyword starts: the first "=" at or after `ab` that a "y"
// follows within the block; npos without one. Every "=y" counts, at a line's
// start or not, as the byte decoding stops at every one.
std::size_t KeywordSuchen(std::span<const std::uint8_t> block, std::size_t ab);

// The keyword line at `anfang` (the "=" of a "=y"): its text without the "="
// and without LF or CR LF, and where the next line starts. A line without LF
// in the block runs to the block's end and is marked open: in a block that
// is not the input's last it may go on in the next one.
struct KeywordZeile {
  std::string_view text;
  std::size_t weiter = 0;
  bool offen = false;
};
KeywordZeile KeywordZeileAb(std::span<const std::uint8_t> block, std::size_t anfang);

// Parses a keyword line without its leading "=" (and without its line end).
// `trace` receives "Unknown keyword line: ..." / "Invalid ybegin line: ...".
TKeyword ParseKeyword(std::string_view line,
                      const std::function<void(const std::string&)>& trace = {});

// The name as the header states it, cleaned: trimmed, control characters and
// the characters  " * / : < > ? \ |  removed, the last 100 characters kept,
// then through NamensteilBereinigen (at most 255 bytes).
std::string CleanFilename(std::string_view text);

}  // namespace zelvarin::core
