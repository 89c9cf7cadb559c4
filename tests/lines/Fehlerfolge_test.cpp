#include "lines/Fehlerfolge.h"

#include <gtest/gtest.h>

namespace zelvarin::lines {
namespace {

using core::Millis;

TEST(Fehlerfolge, ThePauseDoublesUpToTheLongestAndThenTheLineMakesNoProgress) {
  const core::Zeitvorgaben zv;  // 1 s, at most 60 s
  const long long erwartet[] = {0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(Fehlerfolge::pause(n, zv).count(), erwartet[n]) << n;

  core::setzeZeitvorgaben(zv);
  Fehlerfolge f;
  EXPECT_LE(f.faelligAb(), Fehlerfolge::Uhr::now());
  for (int n = 1; n <= 8; ++n) {
    const auto vorher = Fehlerfolge::Uhr::now();
    f.fehlschlag();
    EXPECT_GE(f.faelligAb(), vorher + Millis(erwartet[n])) << n;
    EXPECT_LE(f.faelligAb(), Fehlerfolge::Uhr::now() + Millis(erwartet[n])) << n;
    // After the longest pause (the 7th failure) one more failure ends the hope.
    EXPECT_EQ(f.ohneFortschritt(), n == 8) << n;
  }
  f.zuruecksetzen();
  EXPECT_EQ(f.anzahl(), 0);
  EXPECT_FALSE(f.ohneFortschritt());
  EXPECT_LE(f.faelligAb(), Fehlerfolge::Uhr::now());
}

}  // namespace
}  // namespace zelvarin::lines
