/*
 * Turns yEnc-coded bytes back into raw bytes, with one scalar routine that holds the rules and
 * three vector forms that must match it. A vector form runs a shared loop: a block functor handles
 * a whole block at once or declines it untouched, and then the scalar routine redoes that block
 * and later takes the tail. The escape flag is the one piece of state that passes between blocks
 * and, through the caller's reference, between calls. A caller picks a form with
 * `schnellsterKern`, gets its routine from `kernFunktion`, and after a keyword stop resumes from
 * `gelesen` itself.
 */
#include "core/codec/YencKern.h"

#include <immintrin.h>

#include <array>
#include <cstring>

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

// For each 8-bit mask of bytes to keep: the pshufb indices that pack the kept
// bytes of an 8-byte group to its front; in the entry's first 8 bytes for the
// lower group of 16, in its last 8 (pointing 8 further) for the upper group.
// Indices with the high bit set give no byte.
struct Packtabelle {
  // The 16-byte alignment is needed by the aligned loads in `packe8`.
  alignas(16) std::array<std::array<std::uint64_t, 2>, 256> index{};
  Packtabelle() {
    for (unsigned m = 0; m < 256; ++m) {
      std::uint64_t v = 0;
      unsigned k = 0;
      // Example: m = 0b101 keeps bytes 0 and 2, so v starts with indices 0 and 2 and is filled up
      // with 0x80, giving 0x8080808080800200.
      for (unsigned b = 0; b < 8; ++b)
        if (m & (1u << b)) v |= static_cast<std::uint64_t>(b) << (8 * k++);
      for (; k < 8; ++k) v |= static_cast<std::uint64_t>(0x80) << (8 * k);
      // Adding 8 to every byte cannot carry into the next one, as the largest is 0x80 + 8 = 0x88,
      // which still has its high bit set and so still gives no byte.
      index[m] = {v, v + 0x0808080808080808ull};
    }
  }
};
// Filled once by the constructor and read-only afterwards, so concurrent decodes can share it.
const Packtabelle kPack;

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
// and the tail, go by the byte rules.
template <typename Block>
inline Schritt decodeBloecke(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                             bool& escapedRef, Block block) {
  bool escaped = escapedRef;
  // Writes the local flag back to the caller on every way out of the function, the keyword return
  // included. The loop works on the local copy because byte stores through `out` could alias the
  // caller's flag.
  struct Zurueck {
    bool& ziel;
    bool& wert;
    ~Zurueck() { ziel = wert; }
  } zurueck{escapedRef, escaped};
  constexpr std::size_t B = Block::breite;
  std::size_t i = 0;
  std::uint8_t* o = out;
  // A block is loaded in full, so it is tried only while B bytes remain; input shorter than B goes
  // entirely to the tail call.
  for (; i + B <= n; i += B) {
    std::size_t geschrieben = 0;
    // A functor that returns false must not have changed `escaped` or written output, because the
    // same block is decoded again from that state.
    if (block(in + i, o, escaped, geschrieben)) [[likely]] {
      o += geschrieben;
      continue;
    }
    // Byte rules for this block alone; they may stop at a keyword.
    Schritt r = nachRegeln(in + i, B, o, escaped);
    o += r.erzeugt;
    if (r.keyword) {
      // The base is added before `keywordStart` steps back. With "=" at offset 15 and "y" at
      // offset 16 of 16-byte blocks, the scan reports 0, the sum is 16 and the result is 15;
      // stepping back first would leave it at 16.
      r.gelesen += i;
      r.erzeugt = static_cast<std::size_t>(o - out);
      return keywordStart(r);
    }
  }
  // Handles the fewer than B bytes left over, and with n = 0 it just returns an empty step.
  Schritt r = nachRegeln(in + i, n - i, o, escaped);
  o += r.erzeugt;
  r.gelesen += i;
  r.erzeugt = static_cast<std::size_t>(o - out);
  return keywordStart(r);
}

// Handles 16 bytes with SSE2 alone, which has no byte shuffle, so dropped bytes are squeezed out
// in a scalar loop.
struct Sse2Block {
  static constexpr std::size_t breite = 16;
  __attribute__((target("sse2"))) bool operator()(const std::uint8_t* p, std::uint8_t* o,
                                                  bool& escaped, std::size_t& geschrieben) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto gleich = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
    const auto steuer = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
    // Bit i is set when byte i is escaped: an "=" at byte 4 (0x10) marks byte 5 (0x20). Bit 0
    // comes from the previous block, and the mask cuts off bit 16, which is handed on through
    // `escaped` below.
    const std::uint32_t esc = ((gleich << 1) | (escaped ? 1u : 0u)) & 0xFFFFu;
    // The search for "y" matters only if something is escaped; a plain "y" is data and gives 121 -
    // 42 = 79.
    if (esc) {
      const auto y = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('y'))));
      if (sonderfall(esc, steuer | gleich, y)) return false;
    }
    // Subtract 42, and 64 more where escaped.
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    __m128i escV = _mm_set1_epi8(0);
    if (esc) {
      // Expands the 16 mask bits to 16 bytes: the low mask byte is repeated over the lower half
      // and the high one over the upper half, then each position tests its own bit, giving 0xFF
      // where escaped.
      const __m128i lo = _mm_set1_epi8(static_cast<char>(esc & 0xFF));
      const __m128i hi = _mm_set1_epi8(static_cast<char>(esc >> 8));
      const __m128i maske = _mm_unpacklo_epi64(lo, hi);
      escV = _mm_cmpeq_epi8(_mm_and_si128(maske, bits), bits);
    }
    // Together these take 106 from an escaped byte, and both subtractions wrap modulo 256 as the
    // scalar cast does.
    const __m128i d = _mm_sub_epi8(_mm_sub_epi8(v, _mm_set1_epi8(42)),
                                   _mm_and_si128(escV, _mm_set1_epi8(64)));
    escaped = (gleich >> 15) & 1;
    const std::uint32_t weg = gleich | steuer;
    // With no "=", CR or LF in the block, all 16 results are kept in place and no packing is
    // needed.
    if (weg == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), d);
      geschrieben = 16;
      return true;
    }
    alignas(16) std::uint8_t tmp[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tmp), d);
    std::uint32_t behalten = ~weg & 0xFFFFu;
    std::size_t k = 0;
    // Takes the lowest kept position each time and then clears that bit. With CR LF at bytes 4 and
    // 5, `behalten` is 0xFFCF, so bytes 0 to 3 and 6 to 15 are copied and k ends at 14.
    while (behalten) {
      o[k++] = tmp[__builtin_ctz(behalten)];
      behalten &= behalten - 1;
    }
    geschrieben = k;
    return true;
  }
};

// Packs the kept bytes (16-bit mask) of 16 bytes to q; returns the new end.
__attribute__((target("avx2,bmi,popcnt"))) inline std::uint8_t* packe8(__m128i teil,
                                                                      std::uint32_t m,
                                                                      std::uint8_t* q) {
  const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(&kPack.index[m & 0xFF]));
  const __m128i hi =
      _mm_load_si128(reinterpret_cast<const __m128i*>(&kPack.index[(m >> 8) & 0xFF]));
  // The blend takes the lower 8 indices from the first entry and the upper 8 from the second, so
  // one shuffle packs both groups, each to the front of its own half.
  const __m128i gepackt = _mm_shuffle_epi8(teil, _mm_blend_epi32(lo, hi, 0b1100));
  // Stores 8 bytes even if fewer are kept; q advances by the kept count alone, so the next store
  // overwrites the surplus.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(q), gepackt);
  q += __builtin_popcount(m & 0xFF);
  _mm_storeh_pd(reinterpret_cast<double*>(q), _mm_castsi128_pd(gepackt));
  return q + __builtin_popcount((m >> 8) & 0xFF);
}

// Each byte's predecessor: byte 0 takes byte 31 of `vorher`.
__attribute__((target("avx2"))) inline __m256i umEinsVerschoben(__m256i v, __m256i vorher) {
  // `alignr` shifts within each 128-bit lane, so the permute first builds the lane that precedes
  // each one: the upper half of `vorher`, then the lower half of `v`.
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(vorher, v, 0x21), 15);
}

// 64 bytes a round, without branches on the data: the escape flags come from
// the "=" bytes shifted by one, the packing from 8-byte shuffle tables.
struct Avx2Block {
  static constexpr std::size_t breite = 64;
  __attribute__((target("avx2,bmi,popcnt"))) bool operator()(const std::uint8_t* p,
                                                             std::uint8_t* o, bool& escaped,
                                                             std::size_t& geschrieben) const {
    const __m256i gl = _mm256_set1_epi8('='), cr = _mm256_set1_epi8('\r'),
                  lf = _mm256_set1_epi8('\n'), yy = _mm256_set1_epi8('y');
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i g0 = _mm256_cmpeq_epi8(v0, gl), g1 = _mm256_cmpeq_epi8(v1, gl);
    const __m256i s0 = _mm256_or_si256(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v0, lf));
    const __m256i s1 = _mm256_or_si256(_mm256_cmpeq_epi8(v1, cr), _mm256_cmpeq_epi8(v1, lf));
    // Just the top byte of the filled vector is used, as the predecessor of byte 0; the second
    // half takes its predecessor from `g0`.
    const __m256i e0 = umEinsVerschoben(g0, _mm256_set1_epi8(escaped ? -1 : 0));
    const __m256i e1 = umEinsVerschoben(g1, g0);
    // An escape before CR, LF, "=" or "y" is left to the byte rules.
    const __m256i sonder0 = _mm256_and_si256(
        e0, _mm256_or_si256(_mm256_or_si256(s0, g0), _mm256_cmpeq_epi8(v0, yy)));
    const __m256i sonder1 = _mm256_and_si256(
        e1, _mm256_or_si256(_mm256_or_si256(s1, g1), _mm256_cmpeq_epi8(v1, yy)));
    const __m256i sonder = _mm256_or_si256(sonder0, sonder1);
    if (!_mm256_testz_si256(sonder, sonder)) [[unlikely]]
      return false;
    const __m256i k42 = _mm256_set1_epi8(42), k64 = _mm256_set1_epi8(64);
    const __m256i d0 = _mm256_sub_epi8(_mm256_sub_epi8(v0, k42), _mm256_and_si256(e0, k64));
    const __m256i d1 = _mm256_sub_epi8(_mm256_sub_epi8(v1, k42), _mm256_and_si256(e1, k64));
    // Inverted, so a set bit means the byte is kept. The values computed for "=", CR and LF are
    // meaningless and fall out in the packing.
    const auto b0 = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(g0, s0)));
    const auto b1 = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(g1, s1)));
    // The four calls must run in input order, as each begins where the one before ended.
    std::uint8_t* q = packe8(_mm256_castsi256_si128(d0), b0 & 0xFFFF, o);
    q = packe8(_mm256_extracti128_si256(d0, 1), b0 >> 16, q);
    q = packe8(_mm256_castsi256_si128(d1), b1 & 0xFFFF, q);
    q = packe8(_mm256_extracti128_si256(d1, 1), b1 >> 16, q);
    geschrieben = static_cast<std::size_t>(q - o);
    escaped = p[63] == '=';
    return true;
  }
};

// Two 64-byte halves a round, for more independent work per loop.
struct Avx512Block {
  static constexpr std::size_t breite = 128;
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) bool operator()(
      const std::uint8_t* p, std::uint8_t* o, bool& escaped, std::size_t& geschrieben) const {
    const __m512i gl = _mm512_set1_epi8('='), cr = _mm512_set1_epi8('\r'),
                  lf = _mm512_set1_epi8('\n'), yy = _mm512_set1_epi8('y');
    const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 64);
    const __mmask64 g0 = _mm512_cmpeq_epi8_mask(v0, gl), g1 = _mm512_cmpeq_epi8_mask(v1, gl);
    const __mmask64 s0 = _mm512_cmpeq_epi8_mask(v0, cr) | _mm512_cmpeq_epi8_mask(v0, lf);
    const __mmask64 s1 = _mm512_cmpeq_epi8_mask(v1, cr) | _mm512_cmpeq_epi8_mask(v1, lf);
    // The shift drops bit 63 of each mask: that of `g0` moves into bit 0 of `e1`, that of `g1`
    // becomes the flag for the next block.
    const __mmask64 e0 = (g0 << 1) | (escaped ? 1u : 0u), e1 = (g1 << 1) | (g0 >> 63);
    const __mmask64 y0 = _mm512_cmpeq_epi8_mask(v0, yy), y1 = _mm512_cmpeq_epi8_mask(v1, yy);
    if (((e0 & (s0 | g0 | y0)) | (e1 & (s1 | g1 | y1))) != 0) [[unlikely]]
      return false;
    const __m512i k42 = _mm512_set1_epi8(42), k64 = _mm512_set1_epi8(64);
    const __m512i d0 = _mm512_sub_epi8(v0, k42), d1 = _mm512_sub_epi8(v1, k42);
    const __mmask64 b0 = ~(g0 | s0), b1 = ~(g1 | s1);
    // Compressing moves the kept bytes to the front and zeroes the rest; the second store starts
    // at o + n0 and covers those zeros. As n0 is at most 64, the two stores stay within o + 128.
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(b0, _mm512_mask_sub_epi8(d0, e0, d0, k64)));
    const auto n0 = static_cast<std::size_t>(__builtin_popcountll(b0));
    _mm512_storeu_si512(o + n0,
                        _mm512_maskz_compress_epi8(b1, _mm512_mask_sub_epi8(d1, e1, d1, k64)));
    geschrieben = n0 + static_cast<std::size_t>(__builtin_popcountll(b1));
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
  static const bool ja = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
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

__attribute__((target("avx2,bmi,popcnt"), flatten)) Schritt decodeAvx2(const std::uint8_t* in, std::size_t n,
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
