// The SIMD byte decoders and the CRC-32 routines against their plain forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/codec/Crc32.h"
#include "core/codec/YencKern.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {

using yenc::Kern;

// What one call leaves behind: the bytes produced, the step with its counts and keyword flag, and
// the escape state to carry into the next call.
struct Ergebnis {
  std::vector<std::uint8_t> daten;
  yenc::Schritt schritt;
  bool escaped;
};

Ergebnis laufen(Kern k, const std::string& in, bool escaped) {
  Ergebnis e;
  // Decoding yields no more bytes than it reads, and kAusgabeReserve adds room behind that for the
  // decoder. With the 0xAA filling, a byte that is counted but not written does not pass for a
  // zero.
  e.daten.assign(in.size() + yenc::kAusgabeReserve, 0xAA);
  e.escaped = escaped;
  // escaped goes in as the state before the block and comes back as the state after it.
  e.schritt = yenc::kernFunktion(k)(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(),
                                    e.daten.data(), e.escaped);
  e.daten.resize(e.schritt.erzeugt);
  return e;
}

// Compares output, bytes read, keyword flag and escape state of each SIMD decoder with the
// reference. A failed ASSERT leaves just this function, so a caller with a long loop has to ask
// HasFailure itself.
void gleichWieReferenz(const std::string& in, bool escaped) {
  const Ergebnis ref = laufen(Kern::Referenz, in, escaped);
  for (Kern k : {Kern::Sse2, Kern::Avx2, Kern::Avx512}) {
    const Ergebnis e = laufen(k, in, escaped);
    ASSERT_EQ(e.daten, ref.daten) << yenc::kernName(k) << " input size " << in.size();
    ASSERT_EQ(e.schritt.gelesen, ref.schritt.gelesen) << yenc::kernName(k);
    ASSERT_EQ(e.schritt.keyword, ref.schritt.keyword) << yenc::kernName(k);
    ASSERT_EQ(e.escaped, ref.escaped) << yenc::kernName(k);
  }
}

TEST(YencKern, ByteRulesOfTheReference) {
  struct Fall {
    std::string in;
    bool escapedVorher;
    std::string aus;
    // Input bytes consumed. At a keyword the count stops early: "ab=yend" gives 2, which points at
    // the "=".
    std::size_t gelesen;
    bool keyword;
    bool escapedNachher;
  };
  const auto d = [](std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
  };
  // A byte decodes to its value minus 42, so "*+," gives 0, 1, 2. After "=" another 64 is taken
  // off, modulo 256: "J" is 74, and 74 - 42 - 64 = -32, which is 0xE0.
  const std::vector<Fall> faelle = {
      {"*+,", false, d({0, 1, 2}), 3, false, false},
      {"=J", false, d({0xE0}), 2, false, false},
      {"a\r\nb", false, d({'a' - 42, 'b' - 42}), 4, false, false},
      {"a\rb", false, d({'a' - 42, 'b' - 42}), 3, false, false},       // lone CR
      {"a\nb", false, d({'a' - 42, 'b' - 42}), 3, false, false},       // lone LF
      {"==J", false, d({0xE0}), 3, false, false},                      // "==" escapes once
      {"=\r\nJ", false, d({0xE0}), 4, false, false},                   // escape over a line end
      {"ab=", false, d({'a' - 42, 'b' - 42}), 3, false, true},         // "=" at the end
      {"J", true, d({0xE0}), 1, false, false},                         // carried escape
      {"ab=yend", false, d({'a' - 42, 'b' - 42}), 2, true, false},     // keyword inside data
      {"y", true, "", 0, true, false},                                 // carried escape, then "y"
      {"a=\r\ny", false, d({'a' - 42}), 3, true, false},               // stops before the "y"
      {"..", false, d({4, 4}), 2, false, false},                       // a dot is data
  };
  for (const Fall& f : faelle) {
    // The table pins the reference itself; without it, the comparison below would show agreement
    // but not correctness.
    const Ergebnis e = laufen(Kern::Referenz, f.in, f.escapedVorher);
    EXPECT_EQ(std::string(e.daten.begin(), e.daten.end()), f.aus) << f.in;
    EXPECT_EQ(e.schritt.gelesen, f.gelesen) << f.in;
    EXPECT_EQ(e.schritt.keyword, f.keyword) << f.in;
    EXPECT_EQ(e.escaped, f.escapedNachher) << f.in;
    gleichWieReferenz(f.in, f.escapedVorher);
  }
}

// Inputs dense in the bytes that matter, at every length around the vector
// widths, so specials land on every block position and boundary.
TEST(YencKern, SimdEqualsReferenceOnRandomInput) {
  std::mt19937 rng(4711);
  const std::string besondere = "==\r\n\r\ny.\t ";
  for (int runde = 0; runde < 20000; ++runde) {
    const std::size_t n = runde % 4 == 0 ? rng() % 700 : rng() % 200;
    const int dichte = static_cast<int>(rng() % 4);  // 0: plain data ... 3: mostly specials
    std::string in(n, '\0');
    for (auto& c : in) {
      if (static_cast<int>(rng() % 8) < dichte * 2) c = besondere[rng() % besondere.size()];
      else c = static_cast<char>(rng());
    }
    gleichWieReferenz(in, rng() & 1);
    if (HasFailure()) return;
  }
}

TEST(YencKern, SimdEqualsReferenceOnEncodedData) {
  std::mt19937 rng(99);
  for (int runde = 0; runde < 200; ++runde) {
    std::string roh(rng() % 5000, '\0');
    for (auto& c : roh) c = static_cast<char>(rng());
    const std::string enc = test::yencEncodeLines(roh, 1 + static_cast<int>(rng() % 300));
    gleichWieReferenz(enc, false);
    const Ergebnis e = laufen(yenc::schnellsterKern(), enc, false);
    // Checks against the raw bytes as well, so an error common to all decoders would show.
    ASSERT_EQ(std::string(e.daten.begin(), e.daten.end()), roh);
  }
}

// The SIMD forms work on blocks of 16 to 128 bytes and take each byte's
// escape flag from the byte before it: every special sequence at every
// offset around the block edges, in inputs long enough for several blocks.
TEST(YencKern, SimdEqualsReferenceWithSpecialsAtEveryBlockOffset) {
  const std::vector<std::string> muster = {
      "=J",     "==J",       "=\r\nJ", "=\r\n",  "\r\n", "\r\n..", "\r\n.", "=\n", "=\r", "===",
      "=y",     "\r\n=yend", "=\r\ny", "\r\r\n", "=",      "=\t",    "=@",    "=}",  "=.",  "y",
  };
  std::string grund(400, '\0');
  std::mt19937 rng(12);
  for (auto& c : grund) c = static_cast<char>('a' + rng() % 26);
  for (const std::string& m : muster) {
    for (std::size_t k = 0; k < 300; ++k) {
      std::string in = grund.substr(0, 320);
      in.replace(k, m.size(), m);
      for (bool escaped : {false, true}) {
        gleichWieReferenz(in, escaped);
        gleichWieReferenz(in.substr(0, k + m.size()), escaped);  // ends right after it
        if (HasFailure()) {
          ADD_FAILURE() << "pattern \"" << m << "\" at " << k;
          return;
        }
      }
    }
  }
}

// A decode cut anywhere and resumed with the carried flag gives what one
// decode of the whole gives: a call may start just after "=", after "=" and
// a line end, or inside a run of "=".
TEST(YencKern, SimdCutAnywhereEqualsOneReferenceRun) {
  std::mt19937 rng(21);
  std::string roh(3000, '\0');
  for (auto& c : roh) c = static_cast<char>(rng());
  std::string in = test::yencEncodeLines(roh, 61);
  // Sequences no encoder writes, which the vector steps leave to the rules.
  for (std::size_t pos : {100u, 640u, 1500u, 2222u}) in.insert(pos, pos % 2 ? "=\r\n" : "==");
  const Ergebnis ref = laufen(Kern::Referenz, in, false);
  ASSERT_FALSE(ref.schritt.keyword);
  for (Kern k : {Kern::Sse2, Kern::Avx2, Kern::Avx512}) {
    for (std::size_t schnitt = 0; schnitt <= in.size(); schnitt += 1 + schnitt % 7) {
      const Ergebnis a = laufen(k, in.substr(0, schnitt), false);
      const Ergebnis b = laufen(k, in.substr(schnitt), a.escaped);
      std::vector<std::uint8_t> ganz = a.daten;
      ganz.insert(ganz.end(), b.daten.begin(), b.daten.end());
      ASSERT_EQ(ganz, ref.daten) << yenc::kernName(k) << " cut at " << schnitt;
      ASSERT_EQ(b.escaped, ref.escaped) << yenc::kernName(k) << " cut at " << schnitt;
    }
  }
}

TEST(Crc32, AllRoutinesAgree) {
  std::mt19937 rng(7);
  std::string daten(300000, '\0');
  for (auto& c : daten) c = static_cast<char>(rng());
  // The published check value of CRC-32 for these nine digits.
  EXPECT_EQ(CRC32Chain(0, "123456789", 9), 0xCBF43926u);
  // The lengths sit on and around 16, 64, 128, 256 and 512, where block loops hand over to their
  // remainders.
  for (std::size_t n : {0, 1, 15, 16, 63, 64, 65, 127, 128, 129, 143, 144, 255, 256, 257, 511, 512, 527, 1000,
                        4096, 300000}) {
    for (std::size_t versatz : {0, 1, 7}) {
      // At length 300000 just offset 0 fits; the others would read past the end.
      if (versatz + n > daten.size()) continue;
      const char* p = daten.data() + versatz;
      // A start value other than zero shows that each routine carries on a running checksum.
      const std::uint32_t z = crc32Zlib(0x12345678u, p, n);
      EXPECT_EQ(crc32Clmul(0x12345678u, p, n), z) << n;
      EXPECT_EQ(crc32Clmul128(0x12345678u, p, n), z) << n;
      EXPECT_EQ(crc32Clmul256(0x12345678u, p, n), z) << n;
      EXPECT_EQ(crc32Tabelle(0x12345678u, p, n), z) << n;
    }
  }
  const std::uint32_t a = CRC32Chain(0, daten.data(), 1000);
  const std::uint32_t b = CRC32Chain(0, daten.data() + 1000, 5000);
  // The third argument is the length of the second piece alone: 1000 + 5000 bytes match one pass
  // over 6000.
  EXPECT_EQ(CRC32Combine(a, b, 5000), CRC32Chain(0, daten.data(), 6000));
  // CRC32Update leaves out the inversion before and after that CRC32Chain does, so it starts from
  // all ones and returns the complement of the check value.
  EXPECT_EQ(CRC32Update(~0u, "123456789", 9), ~0xCBF43926u);
}

}  // namespace
}  // namespace zelvarin::core
