#pragma once
// One article's yEnc part decoded in memory, with the checks of the file
// decoder (core/codec/YDecoder.h), for the lines that decode articles as they
// arrive. It takes only what the file decoder would find whole and write to
// the same place; anything else it refuses, and the article takes the file
// decoder's way through its cache file.
#include <cstdint>
#include <span>
#include <string>

#include "core/codec/Bytepuffer.h"

namespace zelvarin::core {

// What became of an article handed in.
enum class Aufnahme {
  Genommen,     // decoded and written into the working file
  Vorhanden,    // the same part is there already (from another article too)
  Beschaedigt,  // a yEnc part whose length or CRC does not hold
  Fremd,        // not a part this path takes: no yEnc, another file, no size, overlapping
};

// One article's yEnc part, decoded into the caller's buffer.
struct YencTeil {
  std::string name;               // the header's name, cleaned
  std::int64_t dateiGroesse = -1;
  std::int64_t anfang = 0;        // offset of the part's first byte in the file
  std::int64_t laenge = 0;
  std::uint32_t crc = 0;          // of the decoded bytes
  std::int64_t dateiCrc = -1;     // the whole file's CRC when the article states it
  std::int32_t teilNr = -1;
};

struct ArtikelDecodierung {
  Aufnahme art = Aufnahme::Fremd;  // Genommen when the part holds
  YencTeil teil;
  std::string grund;               // why not, in the decoder's words
};

// Decodes the single yEnc part of an article body (lines with CR LF, dot
// stuffing removed) into `ausgabe`, with the checks of the file decoder:
// bounds of the part, its length, its CRC and, for a single-part file, the
// file's CRC.
ArtikelDecodierung YencArtikelDecodieren(std::span<const std::uint8_t> artikel, Bytepuffer& ausgabe);

}  // namespace zelvarin::core
