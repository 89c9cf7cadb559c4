/*
 * Checks the conversions between numbers and the texts shown for part counts and sizes. Part
 * counts are parsed strictly, so a bad text gives no value, while sizes are parsed leniently and
 * always give a number.
 */
#include "core/queue/ZeilenTexte.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelvarin::core {
namespace {

TEST(ZeilenTexte, PartCountsAsDecimalTextWithoutSeparators) {
  EXPECT_EQ(TeileText(57), "57");
  EXPECT_EQ(TeileText(0), "0");
  EXPECT_EQ(TeileText(std::nullopt), "");
  EXPECT_EQ(TeileAusText("57"), 57);
  EXPECT_EQ(TeileAusText("-9223372036854775808"), INT64_MIN);
  // Each text breaks one rule: empty, trailing letter, separators, leading space, and one more
  // than INT64_MAX, which must be refused and not clamped.
  for (const std::string_view text : {"", "5x", "1.000", " 5", "9223372036854775808"})
    EXPECT_FALSE(TeileAusText(text).has_value()) << text;
}

TEST(ZeilenTexte, SizesWithThousandsSeparatorsAndBack) {
  struct Fall {
    std::string_view text;
    std::int64_t bytes;
    std::string_view geschrieben;  // the text the size is written as
  };
  const std::vector<Fall> faelle = {
      {"0", 0, "0"},
      {"999", 999, "999"},
      {"15.234.112", 15234112, "15.234.112"},
      {"10.737.418.240", 10737418240, "10.737.418.240"},
      {"-1.000", -1000, "-1.000"},
      {"9.223.372.036.854.775.807", INT64_MAX, "9.223.372.036.854.775.807"},
      {"-9.223.372.036.854.775.808", INT64_MIN, "-9.223.372.036.854.775.808"},
      // Texts this program never writes: only their digits count.
      {"1,234", 1234, "1.234"},
      {"1234", 1234, "1.234"},
      {"abc", 0, "0"},
      {"99.999.999.999.999.999.999", INT64_MAX, "9.223.372.036.854.775.807"},
      {"-99.999.999.999.999.999.999", INT64_MIN, "-9.223.372.036.854.775.808"},
  };
  // The text is written from the number, not from the text read, so "1,234" comes back as "1.234"
  // and an overlong digit row comes back as the clamped limit.
  for (const auto& f : faelle) {
    EXPECT_EQ(GroesseAusText(f.text), f.bytes) << f.text;
    EXPECT_EQ(GroesseText(f.bytes), f.geschrieben) << f.text;
  }
}

}  // namespace
}  // namespace zelvarin::core
