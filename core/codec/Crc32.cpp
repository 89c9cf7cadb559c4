/*
 * Computes the reflected CRC-32 that zlib uses, picking the widest carry-less multiply kernel that
 * the CPU and the input length allow. CRC32Chain enters at the 512-bit variant, which falls back
 * to 256 bits, then 128 bits, then zlib. The kernels fold whole 16-byte blocks and the table loop
 * finishes the remaining 0 to 15 bytes. Kernels and CRC32Update work on the raw state, while the
 * other public functions take and return the finished, complemented value; mixing the two forms
 * gives wrong sums.
 */
#include "core/codec/Crc32.h"

#include <zlib.h>

#include <array>
#include <immintrin.h>

namespace zelvarin::core {

namespace {

// Entry i is the state that byte i leaves after eight shifts. For i = 128, seven shifts bring the
// bit down to 1 and the eighth replaces it with the polynomial, so t[128] is 0xEDB88320.
constexpr std::array<std::uint32_t, 256> machTabelle() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kTabelle = machTabelle();

// One 128-bit fold of x onto the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) inline __m128i falte(__m128i x, __m128i naechste,
                                                             __m128i k) {
  // Selector 0x00 multiplies the low halves and 0x11 the high halves. The XOR of both products
  // stands in for x, moved forward by the distance that k was made for, so k must match the gap
  // between x and naechste.
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, naechste), lo);
}

// 128 bits to the 32-bit remainder (Barrett reduction).
__attribute__((target("pclmul,sse4.1"))) inline std::uint32_t reduzieren(__m128i x1) {
  alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  // 128 -> 64 bits.
  __m128i x2, x3;
  // Selector 0x10 takes the low half of x1 and the high constant; XORing the product onto the old
  // high half leaves 96 bits.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  // Keeps 32-bit words 0 and 2 and clears 1 and 3, so that each following multiply sees only 32
  // bits of data.
  x3 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_srli_si128(x1, 8);
  x1 = _mm_xor_si128(x1, x2);
  // The second step folds the lowest 32 bits onto the rest, going from 96 to 64 bits.
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, x3);
  x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  // Barrett reduction to 32 bits.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  // The first multiply estimates the quotient from the low 32 bits, the second multiplies it by
  // the polynomial. XORing that product cancels the low word and leaves the remainder in word 1,
  // which is why word 1 is returned.
  x2 = _mm_and_si128(x1, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
  x2 = _mm_and_si128(x2, x3);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// Folds 64 bytes at a time with carry-less multiplies, then 16, then reduces
// (Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ").
// `crc` is the raw (uncomplemented) state; len >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t clmulFalten(std::uint32_t crc,
                                                                   const unsigned char* buf,
                                                                   std::size_t len) {
  alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};

  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
  __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
  __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
  __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
  // The running state enters by XOR with the first four message bytes, just as the table loop
  // mixes it into the bytes it reads; the other bytes stay untouched.
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  buf += 64;
  len -= 64;

  while (len >= 64) {
    // The low products must be taken before x1 to x4 are overwritten with the high products, since
    // both need the old values.
    __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
    __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
    __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
    __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
    x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
    x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
    __m128i y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    __m128i y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    __m128i y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
    // Each accumulator advances 64 bytes a round, so it meets the data at its own offset in the
    // next block.
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
    buf += 64;
    len -= 64;
  }

  // The accumulators lie 16 bytes apart, so the constants change to the 128-bit distance. x1
  // covers the earliest bytes and is folded onto x2, x3 and x4 in message order; another order
  // would give a different CRC.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = falte(x1, x2, x0);
  x1 = falte(x1, x3, x0);
  x1 = falte(x1, x4, x0);
  // Takes the up to three blocks left over. With len 112, 64 bytes are loaded at the start, the
  // big loop is skipped and three rounds run here.
  while (len >= 16) {
    x1 = falte(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf)), x0);
    buf += 16;
    len -= 16;
  }

  return reduzieren(x1);
}

// The same folding on 256-bit vectors (VPCLMULQDQ): four accumulators take
// 128 bytes a round, then fold into one 128-bit value for the tail above.
// The fold constants are x^(d+32) and x^(d-32) mod P, bit-reflected and
// shifted left by one, for a fold distance of d bits. len >= 128.
__attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1"))) std::uint32_t clmul256Falten(
    std::uint32_t crc, const unsigned char* buf, std::size_t len) {
  // k1024 serves the 128-byte stride of the main loop, k256 the 32 bytes between neighbouring
  // accumulators. Both lanes hold the same pair because each lane is multiplied on its own.
  const __m256i k1024 = _mm256_setr_epi64x(0x1e88ef372, 0x14a7fe880, 0x1e88ef372, 0x14a7fe880);
  const __m256i k256 = _mm256_setr_epi64x(0x0f1da05aa, 0x15a546366, 0x0f1da05aa, 0x15a546366);
#define laden(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
  // The zero-extending cast matters: the plain cast leaves the upper lane undefined, which would
  // corrupt the XOR.
  __m256i y0 = _mm256_xor_si256(laden(buf), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i y1 = laden(buf + 32), y2 = laden(buf + 64), y3 = laden(buf + 96);
  buf += 128;
  len -= 128;
#define ZELVARIN_FALTE256(y, k, naechste)                                        \
  _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(y, k, 0x00),        \
                                    _mm256_clmulepi64_epi128(y, k, 0x11)),       \
                   naechste)
  while (len >= 128) {
    y0 = ZELVARIN_FALTE256(y0, k1024, laden(buf));
    y1 = ZELVARIN_FALTE256(y1, k1024, laden(buf + 32));
    y2 = ZELVARIN_FALTE256(y2, k1024, laden(buf + 64));
    y3 = ZELVARIN_FALTE256(y3, k1024, laden(buf + 96));
    buf += 128;
    len -= 128;
  }
  // Each result feeds the next line, so y3 ends up holding everything folded so far.
  y1 = ZELVARIN_FALTE256(y0, k256, y1);
  y2 = ZELVARIN_FALTE256(y1, k256, y2);
  y3 = ZELVARIN_FALTE256(y2, k256, y3);
#undef ZELVARIN_FALTE256
#undef laden
  // Two lanes left; on from here with 128-bit folds.
  const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  // The low lane holds the earlier 16 bytes, so it is folded onto the high one.
  __m128i x1 = falte(_mm256_castsi256_si128(y3), _mm256_extracti128_si256(y3, 1), k128);
  while (len >= 16) {
    x1 = falte(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf)), k128);
    buf += 16;
    len -= 16;
  }
  return reduzieren(x1);
}

// GCC 12's AVX-512 intrinsics start from an "undefined" vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
// And on 512-bit vectors: four accumulators take 256 bytes a round. len >= 256.
__attribute__((target("avx512f,avx512bw,vpclmulqdq,avx2,pclmul,sse4.1"))) std::uint32_t
clmul512Falten(std::uint32_t crc, const unsigned char* buf, std::size_t len) {
  // The stride is 256 bytes here, hence constants for 2048 bits; k512 then joins accumulators 64
  // bytes apart. _mm_set_epi64x takes the high half first, the reverse of the arrays in the
  // 128-bit kernel.
  const __m512i k2048 = _mm512_broadcast_i32x4(_mm_set_epi64x(0x1322d1430, 0x11542778a));
  const __m512i k512 = _mm512_broadcast_i32x4(_mm_set_epi64x(0x1c6e41596, 0x154442bd4));
  // Mask 1 sets only the lowest 32-bit word to crc and zeroes the other fifteen.
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(buf),
                                _mm512_maskz_set1_epi32(1, static_cast<int>(crc)));
  __m512i z1 = _mm512_loadu_si512(buf + 64), z2 = _mm512_loadu_si512(buf + 128),
          z3 = _mm512_loadu_si512(buf + 192);
  buf += 256;
  len -= 256;
// 0x96 is the truth table of a three-way XOR, so both products and the next data are combined in
// one instruction.
#define ZELVARIN_FALTE512(z, k, naechste)                                                      \
  _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, k, 0x00),                              \
                            _mm512_clmulepi64_epi128(z, k, 0x11), naechste, 0x96)
  while (len >= 256) {
    z0 = ZELVARIN_FALTE512(z0, k2048, _mm512_loadu_si512(buf));
    z1 = ZELVARIN_FALTE512(z1, k2048, _mm512_loadu_si512(buf + 64));
    z2 = ZELVARIN_FALTE512(z2, k2048, _mm512_loadu_si512(buf + 128));
    z3 = ZELVARIN_FALTE512(z3, k2048, _mm512_loadu_si512(buf + 192));
    buf += 256;
    len -= 256;
  }
  z1 = ZELVARIN_FALTE512(z0, k512, z1);
  z2 = ZELVARIN_FALTE512(z1, k512, z2);
  z3 = ZELVARIN_FALTE512(z2, k512, z3);
#undef ZELVARIN_FALTE512
  // Four lanes left: fold each onto the next, 16 bytes apart.
  const __m128i k128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  // Lanes 0 to 3 run from earliest to latest in the message and must be folded in that order.
  __m128i x1 = falte(_mm512_extracti32x4_epi32(z3, 0), _mm512_extracti32x4_epi32(z3, 1), k128);
  x1 = falte(x1, _mm512_extracti32x4_epi32(z3, 2), k128);
  x1 = falte(x1, _mm512_extracti32x4_epi32(z3, 3), k128);
  while (len >= 16) {
    x1 = falte(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf)), k128);
    buf += 16;
    len -= 16;
  }
  return reduzieren(x1);
}
#pragma GCC diagnostic pop

bool hatClmul512() {
  // The static local asks the CPU once, at the first call, and its initialisation is thread-safe.
  static const bool ja = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512bw");
  return ja;
}

bool hatClmul256() {
  static const bool ja = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  return ja;
}

bool hatClmul() {
  static const bool ja = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return ja;
}

// zlib takes 32-bit lengths on some builds; feed it in slices.
std::uint32_t zlibStueckweise(std::uint32_t crc, const unsigned char* p, std::size_t count) {
  // zlib complements the value on entry and exit, so each slice's result can start the next. A
  // count of zero skips zlib and returns crc unchanged, even with a null pointer, for which zlib
  // itself would return its initial value.
  while (count > 0) {
    const auto n = static_cast<uInt>(count > (1u << 30) ? (1u << 30) : count);
    crc = static_cast<std::uint32_t>(::crc32(crc, p, n));
    p += n;
    count -= n;
  }
  return crc;
}

}  // namespace

std::uint32_t crc32Tabelle(std::uint32_t crc, const void* data, std::size_t count) {
  // The inner complement turns a finished value into the raw state, the outer one turns it back.
  // Starting from 0, the text "123456789" gives 0xCBF43926.
  return ~CRC32Update(~crc, data, count);
}

std::uint32_t CRC32Update(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The low byte of the state, XORed with the input byte, picks the entry; the other three bytes
  // move down.
  for (std::size_t i = 0; i < count; ++i) crc = kTabelle[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t crc32Zlib(std::uint32_t crc, const void* data, std::size_t count) {
  return zlibStueckweise(crc, static_cast<const unsigned char*>(data), count);
}

std::uint32_t crc32Clmul128(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The length test guards the kernel's first 64-byte load, and the CPU test keeps unsupported
  // instructions from running.
  if (count < 64 || !hatClmul()) return zlibStueckweise(crc, p, count);
  // Rounds down to a multiple of 16: for count 100 the kernel takes 96 bytes and the table loop
  // the last 4.
  const std::size_t gefaltet = count & ~static_cast<std::size_t>(15);
  std::uint32_t roh = clmulFalten(~crc, p, gefaltet);
  roh = CRC32Update(roh, p + gefaltet, count - gefaltet);
  return ~roh;
}

std::uint32_t crc32Clmul256(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Passes the arguments on unchanged, because the narrower variant does its own complementing.
  if (count < 128 || !hatClmul256()) return crc32Clmul128(crc, data, count);
  const std::size_t gefaltet = count & ~static_cast<std::size_t>(15);
  std::uint32_t roh = clmul256Falten(~crc, p, gefaltet);
  roh = CRC32Update(roh, p + gefaltet, count - gefaltet);
  return ~roh;
}

std::uint32_t crc32Clmul(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (count < 256 || !hatClmul512()) return crc32Clmul256(crc, data, count);
  // For count 1000 this is 992: 256 bytes loaded first, two rounds of 256, fourteen single blocks
  // of 16, and then 8 bytes by table.
  const std::size_t gefaltet = count & ~static_cast<std::size_t>(15);
  std::uint32_t roh = clmul512Falten(~crc, p, gefaltet);
  roh = CRC32Update(roh, p + gefaltet, count - gefaltet);
  return ~roh;
}

// Start with 0 and pass each result into the next call; the pieces must come in message order, but
// their sizes do not affect the sum.
std::uint32_t CRC32Chain(std::uint32_t crc, const void* data, std::size_t count) {
  return crc32Clmul(crc, data, count);
}

// Joins the finished CRCs of two adjacent pieces without their bytes, so pieces can be summed
// independently. crcB must have been started from 0, and lengthB is the byte count of the second
// piece; swapping the pieces changes the result.
std::uint32_t CRC32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
  return static_cast<std::uint32_t>(
      ::crc32_combine64(crcA, crcB, static_cast<z_off64_t>(lengthB)));
}

}  // namespace zelvarin::core
