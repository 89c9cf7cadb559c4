// The decode of one article on arrival against the file decoder on the same
// article as a cache file: a part the direct path takes must be one the file
// decoder finds whole, and the file decoder must write exactly its bytes at
// its offset into the file of its name. Refusing is always allowed (the
// article then goes to its cache file).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/codec/Crc32.h"
#include "core/codec/YDecoder.h"
#include "core/codec/YencArtikel.h"
#include "tests/fuzz/Arbeitsordner.h"

using namespace zelvarin::core;

namespace {

namespace fs = std::filesystem;

const fs::path& arbeitsordner() { return zelvarin::fuzz::arbeitsordner("yartikel-fuzz"); }

[[noreturn]] void abweichung(const char* was, const std::string& mehr = {}) {
  std::fprintf(stderr, "yartikel: %s%s%s\n", was, mehr.empty() ? "" : ": ", mehr.c_str());
  std::abort();
}

struct Ereignis {
  bool teil;  // OnDonePart, else OnDoneDecode
  std::string name;
  bool corrupt;
};

// The file decoder's end events on the input as a cache file; its output
// files stay in `ziel`.
std::vector<Ereignis> decoderLauf(const std::uint8_t* data, std::size_t size, const fs::path& ziel,
                                  std::string& fehler) {
  const fs::path eingabe = arbeitsordner() / "artikel";
  std::ofstream(eingabe, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::remove_all(ziel);
  fs::create_directories(ziel);
  std::vector<Ereignis> ereignisse;
  TyDecoder d;
  d.InputFileList = {eingabe.string()};
  d.OutputPath = ziel.string();
  d.OnDonePart = [&](const std::string& n, std::int32_t, bool c) { ereignisse.push_back({true, n, c}); };
  d.OnDoneDecode = [&](const std::string& n, std::int64_t, bool c, bool) { ereignisse.push_back({false, n, c}); };
  try {
    d.DecodeFile();
  } catch (const EyDecoder& e) {
    fehler = e.what();
  }
  return ereignisse;
}

// Only the bytes at the part's place: the file may be gigabytes of hole.
std::string dateiStueck(const fs::path& pfad, std::int64_t anfang, std::size_t laenge) {
  std::ifstream f(pfad, std::ios::binary);
  std::string s(laenge, '\0');
  if (!f.seekg(anfang) || !f.read(s.data(), static_cast<std::streamsize>(laenge))) return {};
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytepuffer aus;
  const ArtikelDecodierung a = YencArtikelDecodieren(std::span(data, size), aus);
  // Only a part taken makes a claim the file decoder can contradict.
  if (a.art != Aufnahme::Genommen) return 0;

  const YencTeil& t = a.teil;
  if (t.name.empty()) abweichung("taken without a name");
  if (t.anfang < 0 || t.laenge < 0 || t.anfang + t.laenge > t.dateiGroesse) abweichung("part outside the file");
  if (static_cast<std::size_t>(t.laenge) != aus.size()) abweichung("length differs from the output");
  if (t.crc != CRC32Chain(0, aus.data(), aus.size())) abweichung("CRC differs from the output");

  const fs::path ziel = arbeitsordner() / "aus";
  std::string fehler;
  const std::vector<Ereignis> ereignisse = decoderLauf(data, size, ziel, fehler);
  if (!fehler.empty()) abweichung("file decoder failed", fehler);
  // The part's own verdict: its part end, or for a file without part line
  // the file's end. (The end of a multi-part file also weighs the whole
  // file's CRC, which the row checks over all its parts.)
  const bool mitTeil = std::ranges::any_of(ereignisse, [&](const Ereignis& e) { return e.teil && e.name == t.name; });
  bool gemeldet = false;
  for (const Ereignis& e : ereignisse) {
    if (e.name != t.name || e.teil != mitTeil) continue;
    if (e.corrupt) abweichung(e.teil ? "file decoder reports the part corrupt" : "file decoder reports the file corrupt", t.name);
    gemeldet = true;
  }
  if (!gemeldet) abweichung("file decoder reports no end of the part", t.name);

  const std::string inhalt = dateiStueck(ziel / t.name, t.anfang, aus.size());
  if (inhalt.size() != aus.size() || std::memcmp(inhalt.data(), aus.data(), aus.size()) != 0)
    abweichung("file decoder wrote other bytes", t.name);
  return 0;
}
