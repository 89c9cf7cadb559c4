// Every SIMD form of the yEnc byte decoding against the reference, on the
// same input cut into the same pieces (so escapes and keywords fall across
// piece ends), also repeated to a length that reaches the wide blocks; the whole decoder with the fast and with the reference form on
// the input as a cache file (same events, same files); the keyword parser on
// the raw bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/YDecoder.h"
#include "core/codec/YencKern.h"
#include "tests/fuzz/Arbeitsordner.h"

using namespace zelvarin::core;

namespace {

struct Ergebnis {
  std::vector<std::uint8_t> aus;
  std::vector<std::size_t> stopps;
  bool escaped;
};

// Decodes the input piece by piece, restarting after each keyword as the
// decoder does, and records every stop.
Ergebnis laufen(yenc::DecodeFn fn, const std::uint8_t* p, std::size_t n, bool escaped,
                std::size_t stueck) {
  Ergebnis e;
  e.escaped = escaped;
  std::vector<std::uint8_t> puffer(n + yenc::kAusgabeReserve);
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t laenge = std::min(stueck, n - pos);
    const yenc::Schritt s = fn(p + pos, laenge, puffer.data(), e.escaped);
    e.aus.insert(e.aus.end(), puffer.begin(), puffer.begin() + static_cast<std::ptrdiff_t>(s.erzeugt));
    e.stopps.push_back(s.gelesen * 2 + (s.keyword ? 1 : 0));
    // After a keyword, go on two bytes further (past "=y"), as after a line.
    pos += s.keyword ? s.gelesen + 2 : laenge;
  }
  return e;
}

// Every SIMD form against the reference on the same pieces.
void kerneVergleichen(const std::uint8_t* p, std::size_t n, bool escaped, std::size_t stueck) {
  const Ergebnis ref = laufen(yenc::kernFunktion(yenc::Kern::Referenz), p, n, escaped, stueck);
  for (yenc::Kern k : {yenc::Kern::Sse2, yenc::Kern::Avx2, yenc::Kern::Avx512}) {
    const Ergebnis e = laufen(yenc::kernFunktion(k), p, n, escaped, stueck);
    if (e.aus != ref.aus || e.stopps != ref.stopps || e.escaped != ref.escaped) {
      std::fprintf(stderr, "%s differs from the reference\n", yenc::kernName(k));
      std::abort();
    }
  }
}

constexpr std::size_t kLang = 700;

namespace fs = std::filesystem;

const fs::path& arbeitsordner() { return zelvarin::fuzz::arbeitsordner("ydecode-fuzz"); }

// The events and the files of one decoder run, as text.
std::string decoderLauf(const fs::path& eingabe, const fs::path& ziel, yenc::Kern kern) {
  fs::remove_all(ziel);
  fs::create_directories(ziel);
  std::ostringstream protokoll;
  TyDecoder d;
  d.setKern(kern);
  d.InputFileList = {eingabe.string()};
  d.OutputPath = ziel.string();
  d.OnStartPart = [&](const std::string& n, std::int32_t p) { protokoll << "start " << n << p << "\n"; };
  d.OnDonePart = [&](const std::string& n, std::int32_t p, bool c) {
    protokoll << "part " << n << p << c << "\n";
  };
  d.OnDoneDecode = [&](const std::string& n, std::int64_t s, bool c, bool k) {
    protokoll << "done " << n << s << c << k << "\n";
  };
  d.OnNotice = [&](const std::string& m) { protokoll << "notice " << m << "\n"; };
  try {
    d.DecodeFile();
  } catch (const EyDecoder& e) {
    protokoll << "error " << e.what() << "\n";
  }
  protokoll << d.CorruptReason() << d.CalcFileCRC32() << d.CalcPartCRC32() << "\n";
  for (const auto& e : fs::directory_iterator(ziel)) {
    const auto groesse = fs::file_size(e.path());
    protokoll << e.path().filename().string() << " " << groesse << "\n";
    if (groesse <= (1u << 20)) {
      std::ifstream f(e.path(), std::ios::binary);
      protokoll << f.rdbuf() << "\n";
    }
  }
  return protokoll.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool escaped = (data[0] & 1) != 0;
  const std::size_t stueck = 1 + (static_cast<std::size_t>(data[1]) * 7 % 300);
  const std::uint8_t* p = data + 2;
  const std::size_t n = size - 2;

  kerneVergleichen(p, n, escaped, stueck);
  // The wide blocks (64 and 128 bytes, after a first block by the rules)
  // need longer inputs than the fuzzer makes at first: the same bytes
  // repeated put them at many offsets to the block edges.
  if (n > 0 && n < kLang) {
    std::vector<std::uint8_t> lang;
    while (lang.size() < kLang) lang.insert(lang.end(), p, p + n);
    kerneVergleichen(lang.data(), lang.size(), escaped, stueck * 5);
  }

  // The whole decoder, when the input could hold a keyword line.
  if (::memmem(p, n, "=y", 2) != nullptr) {
    const fs::path eingabe = arbeitsordner() / "artikel";
    std::ofstream(eingabe, std::ios::binary).write(reinterpret_cast<const char*>(p),
                                                   static_cast<std::streamsize>(n));
    const std::string schnell = decoderLauf(eingabe, arbeitsordner() / "aus", yenc::schnellsterKern());
    const std::string referenz = decoderLauf(eingabe, arbeitsordner() / "aus", yenc::Kern::Referenz);
    if (schnell != referenz) {
      std::fprintf(stderr, "decoder runs differ:\n%s\n----\n%s\n", schnell.c_str(), referenz.c_str());
      std::abort();
    }
  }

  const TKeyword kw = ParseKeyword(std::string_view(reinterpret_cast<const char*>(p), n));
  if (kw.Filename.size() > 400) std::abort();  // 100 characters of at most 4 bytes
  return 0;
}
