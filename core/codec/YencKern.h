#pragma once
// The byte decoding of yEnc data, in a plain reference form and in SIMD forms
// (SSE2, AVX2 with BMI2, AVX-512 with VBMI2) chosen by the CPU at run time. Every form gives the
// same output, escape state and stop position for every input. The AVX2 form builds a 1 MiB
// packing table on its first call. Any thread may call any form.
//
// Byte rules: CR and LF are skipped; "=" sets the escape flag; any other byte
// clears a set escape flag and is either "y" (a keyword line starts at the byte
// before it: decoding stops there) or gives (byte - 106) mod 256; without the
// escape flag a byte gives (byte - 42) mod 256.
#include <cstddef>
#include <cstdint>

namespace zelvarin::core::yenc {

// Bytes an output buffer must have beyond the input length: the SIMD forms
// store whole vectors.
inline constexpr std::size_t kAusgabeReserve = 128;

struct Schritt {
  std::size_t gelesen = 0;   // input bytes used; at a keyword: where it starts
  std::size_t erzeugt = 0;   // output bytes written
  bool keyword = false;      // stopped at "=y"
};

// Decodes in[0, n) into out (room for n + kAusgabeReserve bytes). `escaped`
// carries the escape flag in and out.
using DecodeFn = Schritt (*)(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                             bool& escaped);

enum class Kern { Referenz, Sse2, Avx2, Avx512 };

Schritt decodeReferenz(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                       bool& escaped);
Schritt decodeSse2(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool& escaped);
Schritt decodeAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool& escaped);
Schritt decodeAvx512(const std::uint8_t* in, std::size_t n, std::uint8_t* out, bool& escaped);

// The fastest form this CPU runs.
Kern schnellsterKern();
// The routine of a form; a form the CPU lacks falls back to the next one below.
DecodeFn kernFunktion(Kern kern);
const char* kernName(Kern kern);

}  // namespace zelvarin::core::yenc
