// Every SIMD form of the yEnc byte decoding against the reference, on the
// same input cut into the same pieces (so escapes and keywords fall across
// piece ends), plus the keyword parser on the raw bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/YDecoder.h"
#include "core/YencKern.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool escaped = (data[0] & 1) != 0;
  const std::size_t stueck = 1 + (static_cast<std::size_t>(data[1]) * 7 % 300);
  const std::uint8_t* p = data + 2;
  const std::size_t n = size - 2;

  const Ergebnis ref = laufen(yenc::kernFunktion(yenc::Kern::Referenz), p, n, escaped, stueck);
  for (yenc::Kern k : {yenc::Kern::Sse2, yenc::Kern::Avx2, yenc::Kern::Avx512}) {
    const Ergebnis e = laufen(yenc::kernFunktion(k), p, n, escaped, stueck);
    if (e.aus != ref.aus || e.stopps != ref.stopps || e.escaped != ref.escaped) {
      std::fprintf(stderr, "%s differs from the reference\n", yenc::kernName(k));
      std::abort();
    }
  }

  const TKeyword kw = ParseKeyword(std::string_view(reinterpret_cast<const char*>(p), n));
  if (kw.Filename.size() > 400) std::abort();  // 100 characters of at most 4 bytes
  return 0;
}
