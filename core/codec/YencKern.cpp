#include "core/codec/YencKern.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace zelvarin::core::yenc {

namespace {

// The byte rules; at a keyword, `gelesen` is the offset of the "y".
Schritt nachRegeln(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool& escaped) {
  Schritt s;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = in[i];
    // Line breaks leave the escape flag as it is, so in "=", CR, LF, "M" the "M" still counts as
    // escaped and gives 77 - 106 = -29, stored as 227.
    if (c == '\r' || c == '\n') continue;
    // A second "=" straight after the first just keeps the flag set: "==" gives no output byte,
    // and the next data byte is escaped.
    if (c == '=') {
      escaped = true;
      continue;
    }
    if (escaped) {
      escaped = false;
      if (c == 'y') {
        // The flag is already cleared here, so a caller that resumes after the keyword line starts
        // unescaped.
        s.gelesen = i;
        s.keyword = true;
        return s;
      }
      out[s.erzeugt++] = static_cast<std::uint8_t>(c - 106);
    } else {
      out[s.erzeugt++] = static_cast<std::uint8_t>(c - 42);
    }
  }
  s.gelesen = n;
  return s;
}

// The keyword line starts at the byte before the "y".
Schritt keywordStart(Schritt s) {
  // With "=" at the end of one call and "y" first in the next, the offset is 0 and cannot go back
  // into the earlier input, so it stays 0.
  if (s.keyword && s.gelesen > 0) --s.gelesen;
  return s;
}

}  // namespace

Schritt decodeReferenz(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                       bool& escaped) {
  // The step back to the "=" is applied once, after the scan; `nachRegeln` keeps the raw offset so
  // that the block loop can add its own base first.
  return keywordStart(nachRegeln(in, n, out, escaped));
}

namespace {

// The rare cases the vector step leaves to the rules byte by byte: an escape
// followed by CR, LF or another "=", and an escaped "y".
inline bool sonderfall(std::uint32_t escapedMaske, std::uint32_t steuerMaske,
                       std::uint32_t yMaske) {
  // Bit i of `escapedMaske` says that byte i directly follows an "=". A shift by one cannot carry
  // an escape across a line break or a further "=", which is why such blocks need the scalar
  // rules.
  return (escapedMaske & (steuerMaske | yMaske)) != 0;
}

// The loop over whole blocks of a SIMD form; a block the vector step leaves,
// and the tail, go by the byte rules. A block step returns false to leave
// its block to the rules, and else moves `o` past what it wrote.
//
// A form that reads each byte's escape flag from the byte before it
// (`vorgaenger`) keeps no flag of its own: the first block of a call has no
// byte before it and goes by the rules, and so does every block whose
// incoming flag differs from "the byte before is =" (after "=" and a line
// end, say), until the two agree again.
template <typename Block>
inline Schritt decodeBloecke(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                             bool& escapedRef, Block block) {
  bool escaped = escapedRef;
  struct Zurueck {
    bool& ziel;
    bool& wert;
    ~Zurueck() { ziel = wert; }
  } zurueck{escapedRef, escaped};
  constexpr std::size_t B = Block::breite;
  std::size_t i = 0;
  std::uint8_t* o = out;
  const auto ende = [&](Schritt r) {
    r.gelesen += i;
    r.erzeugt = static_cast<std::size_t>(o - out);
    return keywordStart(r);
  };
  bool folgt = false;  // vorgaenger: escaped == (in[i - 1] == '=')
  while (i + B <= n) {
    if constexpr (Block::vorgaenger) {
      if (folgt) {
        const std::uint8_t* p = in + i;
        const std::uint8_t* const letzter = in + (n - B);
        while (p <= letzter && block(p, o, escaped)) p += B;
        i = static_cast<std::size_t>(p - in);
        if (i + B > n) break;
        escaped = in[i - 1] == '=';
      }
    } else if (block(in + i, o, escaped)) [[likely]] {
      i += B;
      continue;
    }
    // Byte rules for this block alone; they may stop at a keyword.
    const Schritt r = nachRegeln(in + i, B, o, escaped);
    o += r.erzeugt;
    if (r.keyword) return ende(r);
    if constexpr (Block::vorgaenger) folgt = escaped == (in[i + B - 1] == '=');
    i += B;
  }
  if (folgt) escaped = in[i - 1] == '=';
  Schritt r = nachRegeln(in + i, n - i, o, escaped);
  o += r.erzeugt;
  return ende(r);
}

struct Sse2Block {
  static constexpr std::size_t breite = 16;
  static constexpr bool vorgaenger = false;
  __attribute__((target("sse2"))) bool operator()(const std::uint8_t* p, std::uint8_t*& o,
                                                  bool& escaped) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto gleich = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
    const auto steuer = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
    const std::uint32_t esc = ((gleich << 1) | (escaped ? 1u : 0u)) & 0xFFFFu;
    if (esc) {
      const auto y = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('y'))));
      if (sonderfall(esc, steuer | gleich, y)) return false;
    }
    // Subtract 42, and 64 more where escaped.
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    __m128i escV = _mm_set1_epi8(0);
    if (esc) {
      const __m128i lo = _mm_set1_epi8(static_cast<char>(esc & 0xFF));
      const __m128i hi = _mm_set1_epi8(static_cast<char>(esc >> 8));
      const __m128i maske = _mm_unpacklo_epi64(lo, hi);
      escV = _mm_cmpeq_epi8(_mm_and_si128(maske, bits), bits);
    }
    const __m128i d = _mm_sub_epi8(_mm_sub_epi8(v, _mm_set1_epi8(42)),
                                   _mm_and_si128(escV, _mm_set1_epi8(64)));
    escaped = (gleich >> 15) & 1;
    const std::uint32_t weg = gleich | steuer;
    if (weg == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), d);
      o += 16;
      return true;
    }
    alignas(16) std::uint8_t tmp[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tmp), d);
    std::uint32_t behalten = ~weg & 0xFFFFu;
    std::size_t k = 0;
    while (behalten) {
      o[k++] = tmp[__builtin_ctz(behalten)];
      behalten &= behalten - 1;
    }
    o += k;
    return true;
  }
};

// For each 16-bit mask of bytes to keep: the pshufb indices that pack the
// kept bytes of 16 to the front (1 MiB, built on first use). Only the masks
// with few gaps are hot, so the working set stays small.
struct Packtabelle16 {
  std::unique_ptr<std::array<std::uint8_t, 16>[]> index{new std::array<std::uint8_t, 16>[65536]};
  Packtabelle16() {
    // From the positions of each 8-bit half: 1M byte loops would take
    // milliseconds at the first call.
    std::array<std::array<std::uint8_t, 8>, 256> halb{};
    for (unsigned m = 0; m < 256; ++m)
      for (unsigned b = 0, k = 0; b < 8; ++b)
        if (m & (1u << b)) halb[m][k++] = static_cast<std::uint8_t>(b);
    for (unsigned m = 0; m < 65536; ++m) {
      std::array<std::uint8_t, 16>& e = index[m];
      e.fill(0x80);
      const unsigned lo = m & 0xFF, hi = m >> 8, nLo = static_cast<unsigned>(std::popcount(lo));
      std::memcpy(e.data(), halb[lo].data(), nLo);
      for (unsigned j = 0, nHi = static_cast<unsigned>(std::popcount(hi)); j < nHi; ++j)
        e[nLo + j] = static_cast<std::uint8_t>(halb[hi][j] + 8);
    }
  }
};
const Packtabelle16& packtabelle16() {
  static const Packtabelle16 t;
  return t;
}

// The 32 bytes at p, decoded: their escape flags come from the bytes one back.
struct Avx2Teil {
  __m256i daten;    // every byte decoded as if kept
  __m256i weg;      // 0xFF at CR, LF and "="
  __m256i sonder;   // non-zero where an escape meets CR, LF, "=" or "y"
};

// The constants of the AVX2 step. They pass through an empty asm so the
// compiler takes them as unknown values held in registers, instead of
// building some of them afresh on every round.
struct Avx2Konstanten {
  __m256i crlf, gleich, ypsilon, abzug, escZusatz;
  __attribute__((target("avx2"))) Avx2Konstanten() {
    // CR and LF in one lookup by the low nibble; other bytes map to a value
    // they cannot equal (bytes from 0x80 up map to 0).
    crlf = _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, '\n', -128, -128,
                            '\r', -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                            '\n', -128, -128, '\r', -128, -128);
    gleich = _mm256_set1_epi8('=');
    ypsilon = _mm256_set1_epi8('y');
    abzug = _mm256_set1_epi8(42);
    escZusatz = _mm256_set1_epi8(64);
    __asm__("" : "+x"(crlf), "+x"(gleich), "+x"(ypsilon), "+x"(abzug), "+x"(escZusatz));
  }
};

__attribute__((target("avx2"))) inline Avx2Teil avx2Teil(const Avx2Konstanten& k,
                                                         const std::uint8_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i e = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), k.gleich);
  const __m256i w = _mm256_or_si256(_mm256_cmpeq_epi8(v, k.gleich),
                                    _mm256_cmpeq_epi8(v, _mm256_shuffle_epi8(k.crlf, v)));
  const __m256i y = _mm256_cmpeq_epi8(v, k.ypsilon);
  // Subtract 42, and 64 more after an escape (and and sub rather than one
  // blend: a blend is several micro-ops on many AVX2 cores).
  const __m256i d = _mm256_sub_epi8(_mm256_sub_epi8(v, k.abzug), _mm256_and_si256(e, k.escZusatz));
  return {d, w, _mm256_and_si256(e, _mm256_or_si256(w, y))};
}

// Packs the kept bytes (mask) of the two 16-byte halves of `d` to q; returns
// the new end.
__attribute__((target("avx2,bmi2,popcnt"))) inline std::uint8_t* packe32(
    const std::array<std::uint8_t, 16>* t, __m256i d, std::uint32_t m, std::uint8_t* q) {
  const std::uint32_t lo = _bzhi_u32(m, 16), hi = m >> 16;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q),
                   _mm_shuffle_epi8(_mm256_castsi256_si128(d),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&t[lo]))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q + __builtin_popcount(lo)),
                   _mm_shuffle_epi8(_mm256_extracti128_si256(d, 1),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&t[hi]))));
  return q + __builtin_popcount(m);
}

// 64 bytes a round, without branches on the data. Each byte's escape flag is
// the byte before it being "=", read straight from memory one byte back; so
// the block needs its predecessor (the first block of a call goes by the
// byte rules) and an incoming flag that matches it.
struct Avx2Block {
  static constexpr std::size_t breite = 64;
  static constexpr bool vorgaenger = true;
  const std::array<std::uint8_t, 16>* tabelle = packtabelle16().index.get();
  Avx2Konstanten k;
  __attribute__((target("avx2,bmi2,popcnt"))) bool operator()(const std::uint8_t* p, std::uint8_t*& o,
                                                              bool&) const {
    const Avx2Teil a = avx2Teil(k, p), b = avx2Teil(k, p + 32);
    const __m256i sonder = _mm256_or_si256(a.sonder, b.sonder);
    if (!_mm256_testz_si256(sonder, sonder)) [[unlikely]]
      return false;
    o = packe32(tabelle, a.daten, ~static_cast<std::uint32_t>(_mm256_movemask_epi8(a.weg)), o);
    o = packe32(tabelle, b.daten, ~static_cast<std::uint32_t>(_mm256_movemask_epi8(b.weg)), o);
    return true;
  }
};

// Two 64-byte halves a round, for more independent work per loop.
struct Avx512Block {
  static constexpr std::size_t breite = 128;
  static constexpr bool vorgaenger = false;
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) bool operator()(
      const std::uint8_t* p, std::uint8_t*& o, bool& escaped) const {
    const __m512i gl = _mm512_set1_epi8('='), cr = _mm512_set1_epi8('\r'),
                  lf = _mm512_set1_epi8('\n'), yy = _mm512_set1_epi8('y');
    const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 64);
    const __mmask64 g0 = _mm512_cmpeq_epi8_mask(v0, gl), g1 = _mm512_cmpeq_epi8_mask(v1, gl);
    const __mmask64 s0 = _mm512_cmpeq_epi8_mask(v0, cr) | _mm512_cmpeq_epi8_mask(v0, lf);
    const __mmask64 s1 = _mm512_cmpeq_epi8_mask(v1, cr) | _mm512_cmpeq_epi8_mask(v1, lf);
    const __mmask64 e0 = (g0 << 1) | (escaped ? 1u : 0u), e1 = (g1 << 1) | (g0 >> 63);
    const __mmask64 y0 = _mm512_cmpeq_epi8_mask(v0, yy), y1 = _mm512_cmpeq_epi8_mask(v1, yy);
    if (((e0 & (s0 | g0 | y0)) | (e1 & (s1 | g1 | y1))) != 0) [[unlikely]]
      return false;
    const __m512i k42 = _mm512_set1_epi8(42), k64 = _mm512_set1_epi8(64);
    const __m512i d0 = _mm512_sub_epi8(v0, k42), d1 = _mm512_sub_epi8(v1, k42);
    const __mmask64 b0 = ~(g0 | s0), b1 = ~(g1 | s1);
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(b0, _mm512_mask_sub_epi8(d0, e0, d0, k64)));
    const auto n0 = static_cast<std::size_t>(__builtin_popcountll(b0));
    _mm512_storeu_si512(o + n0,
                        _mm512_maskz_compress_epi8(b1, _mm512_mask_sub_epi8(d1, e1, d1, k64)));
    o += n0 + static_cast<std::size_t>(__builtin_popcountll(b1));
    escaped = g1 >> 63;
    return true;
  }
};

bool hatAvx512() {
  // Tested once, on first use, and then remembered, as the CPU's features do not change during the
  // run.
  static const bool ja = __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
  return ja;
}

bool hatAvx2() {
  static const bool ja = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                         __builtin_cpu_supports("popcnt");
  return ja;
}
bool hatSse2() {
  static const bool ja = __builtin_cpu_supports("sse2");
  return ja;
}

}  // namespace

// `flatten` inlines the loop and the block step here, so they are built for this function's
// instruction set. Call it directly only on a CPU with SSE2; `kernFunktion` makes that check.
__attribute__((target("sse2"), flatten)) Schritt decodeSse2(const std::uint8_t* in, std::size_t n,
                                                   std::uint8_t* out, bool& escaped) {
  return decodeBloecke(in, n, out, escaped, Sse2Block{});
}

__attribute__((target("avx2,bmi2,popcnt"), flatten)) Schritt decodeAvx2(const std::uint8_t* in, std::size_t n,
                                                       std::uint8_t* out, bool& escaped) {
  return decodeBloecke(in, n, out, escaped, Avx2Block{});
}

__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"), flatten)) Schritt decodeAvx512(
    const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool& escaped) {
  return decodeBloecke(in, n, out, escaped, Avx512Block{});
}

Kern schnellsterKern() {
  // Tested from the widest form down, so the first hit is the result.
  if (hatAvx512()) return Kern::Avx512;
  if (hatAvx2()) return Kern::Avx2;
  if (hatSse2()) return Kern::Sse2;
  return Kern::Referenz;
}

DecodeFn kernFunktion(Kern kern) {
  // Each test also accepts requests for wider forms, so a request can only move down: asking for
  // Avx512 on a CPU with just AVX2 and SSE2 gives `decodeAvx2`, while asking for Sse2 never gives
  // a wider form.
  if (kern == Kern::Avx512 && hatAvx512()) return &decodeAvx512;
  if ((kern == Kern::Avx512 || kern == Kern::Avx2) && hatAvx2()) return &decodeAvx2;
  if (kern != Kern::Referenz && hatSse2()) return &decodeSse2;
  return &decodeReferenz;
}

const char* kernName(Kern kern) {
  switch (kern) {
    case Kern::Referenz: return "Referenz";
    case Kern::Sse2: return "SSE2";
    case Kern::Avx2: return "AVX2";
    case Kern::Avx512: return "AVX-512 VBMI2";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

}  // namespace zelvarin::core::yenc
