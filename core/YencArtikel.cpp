#include "core/YencArtikel.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "core/Crc32.h"
#include "core/Hilfsfunktionen.h"
#include "core/YDecoder.h"
#include "core/YencKern.h"

namespace zelvarin::core {
namespace {

// The line at `pos` without its line end; `weiter` is where the next begins.
std::string_view zeileAb(std::span<const std::uint8_t> b, std::size_t pos, std::size_t& weiter) {
  const auto* anfang = b.data() + pos;
  const void* lf = std::memchr(anfang, '\n', b.size() - pos);
  std::size_t ende = lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - b.data()) : b.size();
  weiter = lf ? ende + 1 : ende;
  if (ende > pos && b[ende - 1] == '\r') --ende;
  return {reinterpret_cast<const char*>(anfang), ende - pos};
}

// Where the first line starting with "=ybegin " begins; npos without one.
std::size_t ybeginSuchen(std::span<const std::uint8_t> b) {
  static constexpr std::string_view kMarke = "=ybegin ";
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text.compare(pos, kMarke.size(), kMarke) == 0) return pos;
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return std::string_view::npos;
}

ArtikelDecodierung beschaedigt(YencTeil teil, std::string grund) {
  return {Aufnahme::Beschaedigt, std::move(teil), std::move(grund)};
}

ArtikelDecodierung fremd(std::string grund) { return {Aufnahme::Fremd, {}, std::move(grund)}; }

}  // namespace

ArtikelDecodierung YencArtikelDecodieren(std::span<const std::uint8_t> b, Bytepuffer& ausgabe) {
  std::size_t pos = ybeginSuchen(b);
  if (pos == std::string_view::npos) return fremd("No yEncoded data found");
  // The file decoder takes every "=y" as a keyword, also before the begin
  // line: such a line may report this file damaged.
  if (::memmem(b.data(), pos, "=y", 2) != nullptr) return fremd("yEnc keyword before the begin line");
  std::size_t weiter;
  const TKeyword beginn = ParseKeyword(zeileAb(b, pos, weiter).substr(1));
  if (beginn.KeywordType != TKeywordType::kwdBegin) return fremd("Invalid ybegin line");
  YencTeil teil;
  teil.name = beginn.Filename;
  teil.dateiGroesse = beginn.Size;
  teil.teilNr = beginn.PartNo;
  if (teil.name.empty() || !NamensteilBereinigen(teil.name)) return fremd("No usable file name");
  if (teil.dateiGroesse < 0) return fremd("No file size");
  // The file decoder grows its output file to a begin offset on this line
  // (and fails at one beyond what a file may hold).
  if (beginn.PartBegin > 1) return fremd("Part offset on the begin line");
  const bool mehrteilig = beginn.PartNo >= 0 || beginn.TotalParts >= 0;
  pos = weiter;

  // The part line; without one the article carries the whole file.
  std::int64_t von = 1, bis = teil.dateiGroesse;
  const bool partZeile = b.size() - pos > 6 && std::memcmp(b.data() + pos, "=ypart ", 7) == 0;
  TKeyword part;
  if (partZeile) {
    part = ParseKeyword(zeileAb(b, pos, weiter).substr(1));
    von = part.PartBegin;
    bis = part.PartEnd;
    pos = weiter;
  } else if (mehrteilig) {
    // The file decoder puts such a part at the file's start without checking
    // its length: left to the cache file.
    return fremd("No part line");
  }
  if (von < 1 || bis < von) {
    if (teil.dateiGroesse == 0 && !partZeile) von = 1, bis = 0;  // an empty file
    else return beschaedigt(teil, "Invalid part length");
  }
  if (bis > teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
  teil.anfang = von - 1;

  // The data up to the end line; other "=y" lines within are skipped.
  ausgabe.clear();
  ausgabe.reserve(b.size() - pos + yenc::kAusgabeReserve);
  const yenc::DecodeFn kern = yenc::kernFunktion(yenc::schnellsterKern());
  bool escaped = false;
  std::size_t erzeugt = 0;
  std::optional<TKeyword> ende;
  while (pos < b.size()) {
    const yenc::Schritt s = kern(b.data() + pos, b.size() - pos, ausgabe.data() + erzeugt, escaped);
    erzeugt += s.erzeugt;
    pos += s.gelesen;
    if (!s.keyword) break;
    // An escaped "y" after a line end stops the decoding at that line end; the
    // file decoder then goes on at the next "=y", and so does this.
    const void* marke = ::memmem(b.data() + pos, b.size() - pos, "=y", 2);
    if (!marke) break;
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(marke) - b.data());
    const std::string_view zeile = zeileAb(b, pos, weiter);
    const TKeyword kw = ParseKeyword(zeile.substr(1));
    pos = weiter;
    escaped = false;
    if (kw.KeywordType == TKeywordType::kwdEnd) {
      ende = kw;
      break;
    }
    if (kw.KeywordType != TKeywordType::kwdUnknown) return beschaedigt(teil, "Missing end-of-encoded-data marker");
    // The file decoder would write the rest into the file of that name, or
    // at the offset of a begin line it refused (and check that line's CRCs).
    if (!kw.Filename.empty() && kw.Filename != teil.name) return fremd("Another file name in the part");
    if (zeile.starts_with("=ybegin ")) return fremd("Invalid ybegin line in the part");
  }
  ausgabe.setSize(erzeugt);
  teil.laenge = static_cast<std::int64_t>(erzeugt);
  teil.crc = CRC32Chain(0, ausgabe.data(), erzeugt);
  if (!ende) return beschaedigt(teil, "Missing end-of-encoded-data marker");

  // The file decoder checks every keyword line of the part against the
  // others and against the bytes; so does this, a little stricter.
  const std::string teilText = std::to_string(teil.teilNr);
  const TKeyword* zeilen[] = {&beginn, partZeile ? &part : nullptr, &*ende};
  bool nummer = false, mehr = mehrteilig;
  for (const TKeyword* k : zeilen)
    if (k) {
      nummer = nummer || k->PartNo >= 0;
      mehr = mehr || k->PartNo >= 0 || k->TotalParts >= 0;
      if (!k->Filename.empty() && k->Filename != teil.name) return fremd("Another file name in the part");
    }
  // A part number or total only on a later line, or a total without a part
  // number, makes the file decoder read the lines another way.
  if (mehr != mehrteilig || mehr != nummer) return fremd("Inconsistent part numbering");
  if (teil.laenge != bis - von + 1)
    return beschaedigt(teil, mehrteilig ? "Invalid part length" : "Invalid file size");
  if (!mehrteilig && teil.laenge != teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
  for (const TKeyword* k : zeilen) {
    if (!k) continue;
    if (k->PartBegin >= 0 && k->PartEnd >= 0 && k->PartEnd - k->PartBegin + 1 != teil.laenge)
      return beschaedigt(teil, "Invalid part length");
    if (!mehrteilig && k->Size >= 0 && k->Size != teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
    if (k->PartCRC32 >= 0 && k->PartCRC32 != static_cast<std::int64_t>(teil.crc))
      return beschaedigt(teil, (k == &*ende && teil.teilNr >= 0 ? "Bad CRC in part " : "Inconsistent CRC in part ") + teilText);
    if (!mehrteilig && k->CRC32 >= 0 && k->CRC32 != static_cast<std::int64_t>(teil.crc))
      return beschaedigt(teil, "Bad CRC");
  }
  const std::int64_t dateiCrc = ende->CRC32 >= 0 ? ende->CRC32 : beginn.CRC32;
  // And past the end line: a further keyword there may start another part or
  // report this one damaged.
  if (::memmem(b.data() + pos, b.size() - pos, "=y", 2) != nullptr) return fremd("yEnc data after the end line");
  teil.dateiCrc = dateiCrc;
  return {Aufnahme::Genommen, std::move(teil), {}};
}

}  // namespace zelvarin::core
