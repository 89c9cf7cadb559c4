#include "core/codec/YencArtikel.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/codec/Crc32.h"
#include "core/codec/YencKern.h"
#include "core/codec/YencKeyword.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where the first line starting with "=ybegin " begins; npos without one.
std::size_t ybeginSuchen(std::span<const std::uint8_t> b) {
  static constexpr std::string_view kMarke = "=ybegin ";
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text.compare(pos, kMarke.size(), kMarke) == 0) return pos;
    const std::size_t lf = text.find('\n', pos);
    if (lf == npos) break;
    pos = lf + 1;
  }
  return npos;
}

// The decode of one article, step by step; each step either goes on or ends
// the decode with its verdict.
class ArtikelLauf {
 public:
  using Urteil = std::optional<ArtikelDecodierung>;

  ArtikelLauf(std::span<const std::uint8_t> b, Bytepuffer& ausgabe) : b_(b), ausgabe_(ausgabe) {}

  ArtikelDecodierung decodieren() {
    if (Urteil u = beginLesen()) return *u;
    if (Urteil u = partLesen()) return *u;
    if (Urteil u = datenLesen()) return *u;
    if (Urteil u = zeilenPruefen()) return *u;
    if (Urteil u = angabenPruefen()) return *u;
    // And past the end line: a further keyword there may start another part
    // or report this one damaged.
    if (KeywordSuchen(b_, pos_) != npos) return fremd("yEnc data after the end line");
    teil_.dateiCrc = ende_->CRC32 >= 0 ? ende_->CRC32 : beginn_.CRC32;
    return {Aufnahme::Genommen, std::move(teil_), {}};
  }

 private:
  ArtikelDecodierung beschaedigt(std::string grund) {
    return {Aufnahme::Beschaedigt, std::move(teil_), std::move(grund)};
  }
  static ArtikelDecodierung fremd(std::string grund) { return {Aufnahme::Fremd, {}, std::move(grund)}; }

  // The keyword line at pos_, read; pos_ moves to the next line.
  TKeyword keywordLesen() {
    const KeywordZeile zeile = KeywordZeileAb(b_, pos_);
    pos_ = zeile.weiter;
    return ParseKeyword(zeile.text);
  }

  Urteil beginLesen() {
    pos_ = ybeginSuchen(b_);
    if (pos_ == npos) return fremd("No yEncoded data found");
    // The file decoder takes every "=y" as a keyword, also before the begin
    // line: such a line may report this file damaged.
    if (KeywordSuchen(b_.first(pos_), 0) != npos) return fremd("yEnc keyword before the begin line");
    beginn_ = keywordLesen();
    if (beginn_.KeywordType != TKeywordType::kwdBegin) return fremd("Invalid ybegin line");
    teil_.name = beginn_.Filename;
    teil_.dateiGroesse = beginn_.Size;
    teil_.teilNr = beginn_.PartNo;
    if (teil_.name.empty() || !platform::NamensteilBereinigen(teil_.name)) return fremd("No usable file name");
    if (teil_.dateiGroesse < 0) return fremd("No file size");
    // The file decoder grows its output file to a begin offset on this line
    // (and fails at one beyond what a file may hold).
    if (beginn_.PartBegin > 1) return fremd("Part offset on the begin line");
    mehrteilig_ = beginn_.PartNo >= 0 || beginn_.TotalParts >= 0;
    return std::nullopt;
  }

  // The part line; without one the article carries the whole file.
  Urteil partLesen() {
    std::int64_t von = 1, bis = teil_.dateiGroesse;
    if (b_.size() - pos_ > 6 && std::memcmp(b_.data() + pos_, "=ypart ", 7) == 0) {
      part_ = keywordLesen();
      von = part_->PartBegin;
      bis = part_->PartEnd;
    } else if (mehrteilig_) {
      // The file decoder puts such a part at the file's start without
      // checking its length: left to the cache file.
      return fremd("No part line");
    }
    if (von < 1 || bis < von) {
      if (teil_.dateiGroesse == 0 && !part_) von = 1, bis = 0;  // an empty file
      else return beschaedigt("Invalid part length");
    }
    if (bis > teil_.dateiGroesse) return beschaedigt("Invalid file size");
    teil_.anfang = von - 1;
    laengeLaut_ = bis - von + 1;
    return std::nullopt;
  }

  // The data up to the end line; other "=y" lines within are skipped.
  Urteil datenLesen() {
    ausgabe_.clear();
    ausgabe_.reserve(b_.size() - pos_ + yenc::kAusgabeReserve);
    const yenc::DecodeFn kern = yenc::kernFunktion(yenc::schnellsterKern());
    bool escaped = false;
    std::size_t erzeugt = 0;
    while (pos_ < b_.size()) {
      const yenc::Schritt s = kern(b_.data() + pos_, b_.size() - pos_, ausgabe_.data() + erzeugt, escaped);
      erzeugt += s.erzeugt;
      pos_ += s.gelesen;
      if (!s.keyword) break;
      // An escaped "y" after a line end stops the decoding at that line end;
      // the file decoder then goes on at the next "=y", and so does this.
      pos_ = KeywordSuchen(b_, pos_);
      if (pos_ == npos) {
        pos_ = b_.size();
        break;
      }
      const KeywordZeile zeile = KeywordZeileAb(b_, pos_);
      pos_ = zeile.weiter;
      const TKeyword kw = ParseKeyword(zeile.text);
      escaped = false;
      if (kw.KeywordType == TKeywordType::kwdEnd) {
        ende_ = kw;
        break;
      }
      if (Urteil u = fremdeZeile(kw, zeile.text)) return u;
    }
    ausgabe_.setSize(erzeugt);
    teil_.laenge = static_cast<std::int64_t>(erzeugt);
    teil_.crc = CRC32Chain(0, ausgabe_.data(), erzeugt);
    if (!ende_) return beschaedigt("Missing end-of-encoded-data marker");
    return std::nullopt;
  }

  // A keyword line in the data that is not the end line.
  Urteil fremdeZeile(const TKeyword& kw, std::string_view zeile) {
    if (kw.KeywordType != TKeywordType::kwdUnknown) return beschaedigt("Missing end-of-encoded-data marker");
    // The file decoder would write the rest into the file of that name, or
    // at the offset of a begin line it refused (and check that line's CRCs).
    if (!kw.Filename.empty() && kw.Filename != teil_.name) return fremd("Another file name in the part");
    if (zeile.starts_with("ybegin ")) return fremd("Invalid ybegin line in the part");
    return std::nullopt;
  }

  // The keyword lines of the part: the begin line, the part line if any, the end line.
  std::array<const TKeyword*, 3> zeilen() const { return {&beginn_, part_ ? &*part_ : nullptr, &*ende_}; }

  // A part number or total only on a later line, or a total without a part
  // number, makes the file decoder read the lines another way; so does
  // another name.
  Urteil zeilenPruefen() const {
    bool nummer = false, mehr = mehrteilig_;
    for (const TKeyword* k : zeilen())
      if (k) {
        nummer = nummer || k->PartNo >= 0;
        mehr = mehr || k->PartNo >= 0 || k->TotalParts >= 0;
        if (!k->Filename.empty() && k->Filename != teil_.name) return fremd("Another file name in the part");
      }
    if (mehr != mehrteilig_ || mehr != nummer) return fremd("Inconsistent part numbering");
    return std::nullopt;
  }

  // The file decoder checks every keyword line of the part against the
  // others and against the bytes; so does this, a little stricter.
  Urteil angabenPruefen() {
    if (teil_.laenge != laengeLaut_)
      return beschaedigt(mehrteilig_ ? "Invalid part length" : "Invalid file size");
    if (!mehrteilig_ && teil_.laenge != teil_.dateiGroesse) return beschaedigt("Invalid file size");
    const std::string teilText = std::to_string(teil_.teilNr);
    for (const TKeyword* k : zeilen()) {
      if (!k) continue;
      if (k->PartBegin >= 0 && k->PartEnd >= 0 && k->PartEnd - k->PartBegin + 1 != teil_.laenge)
        return beschaedigt("Invalid part length");
      if (!mehrteilig_ && k->Size >= 0 && k->Size != teil_.dateiGroesse) return beschaedigt("Invalid file size");
      if (k->PartCRC32 >= 0 && k->PartCRC32 != static_cast<std::int64_t>(teil_.crc))
        return beschaedigt((k == &*ende_ && teil_.teilNr >= 0 ? "Bad CRC in part " : "Inconsistent CRC in part ") +
                           teilText);
      if (!mehrteilig_ && k->CRC32 >= 0 && k->CRC32 != static_cast<std::int64_t>(teil_.crc))
        return beschaedigt("Bad CRC");
    }
    return std::nullopt;
  }

  std::span<const std::uint8_t> b_;
  Bytepuffer& ausgabe_;
  std::size_t pos_ = 0;
  YencTeil teil_;
  TKeyword beginn_;
  std::optional<TKeyword> part_;
  std::optional<TKeyword> ende_;
  bool mehrteilig_ = false;
  std::int64_t laengeLaut_ = 0;  // the part's length by its bounds
};

}  // namespace

ArtikelDecodierung YencArtikelDecodieren(std::span<const std::uint8_t> b, Bytepuffer& ausgabe) {
  return ArtikelLauf(b, ausgabe).decodieren();
}

}  // namespace zelvarin::core
