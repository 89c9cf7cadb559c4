// Finding and cutting out the keyword lines that both yEnc paths read.
#include "core/codec/YencKeyword.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zelvarin::core {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(YencKeyword, FindsEveryEqualsSignFollowedByAY) {
  struct Fall {
    std::string_view block;
    std::size_t ab, erwartet;
  };
  constexpr std::size_t npos = std::string_view::npos;
  const Fall faelle[] = {
      {"=ybegin x", 0, 0},
      {"ab==y", 0, 3},          // the second "=" is the keyword's
      {"x=ypart", 0, 1},        // not only at a line's start
      {"=ybegin x\r\n=yend", 1, 11},
      {"==a=b", 0, npos},       // escapes only
      {"data=", 0, npos},       // a "=" with nothing after it in the block
      {"=y", 1, npos},          // the search starts at `ab`
  };
  for (const Fall& f : faelle) EXPECT_EQ(KeywordSuchen(bytes(f.block), f.ab), f.erwartet) << f.block;
}

TEST(YencKeyword, CutsTheLineWithoutItsEqualsSignAndLineEnd) {
  struct Fall {
    std::string_view block;
    std::string_view text;
    std::size_t weiter;
    bool offen;
  };
  const Fall faelle[] = {
      {"=yend size=3\r\nrest", "yend size=3", 14, false},
      {"=yend size=3\nrest", "yend size=3", 13, false},
      {"=yend size=3\r\r\n", "yend size=3\r", 15, false},  // one CR goes with the LF
      {"=yend size=3", "yend size=3", 12, true},           // may go on in the next block
      {"=y\n", "y", 3, false},
  };
  for (const Fall& f : faelle) {
    const KeywordZeile z = KeywordZeileAb(bytes(f.block), 0);
    EXPECT_EQ(z.text, f.text) << f.block;
    EXPECT_EQ(z.weiter, f.weiter) << f.block;
    EXPECT_EQ(z.offen, f.offen) << f.block;
  }
}

}  // namespace
}  // namespace zelvarin::core
