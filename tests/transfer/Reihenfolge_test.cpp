/*
 * Checks the functions that compute a new row order for a drop, a move to the top and a move to
 * the end. A result lists the old row indexes in their new order, and an empty one means that
 * nothing moves. One test compares exact orders, one the inputs that move nothing, and one checks
 * what must hold for every target row.
 */
#include "app/transfer/Reihenfolge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zelvarin::app {
namespace {

using V = std::vector<int>;

struct Fall {
  const char* was;
  int anzahl;
  V auswahl;
  int ziel;  // -1: "nach oben", -2: "nach unten"
  V erwartet;
};

V anwenden(const Fall& f) {
  if (f.ziel == -1) return NachObenReihenfolge(f.anzahl, f.auswahl);
  if (f.ziel == -2) return NachUntenReihenfolge(f.anzahl, f.auswahl);
  return AblegenReihenfolge(f.anzahl, f.auswahl, f.ziel);
}

TEST(Reihenfolge, MovesExactlyTheSelectedRowsUpAndDownInBlocksAndWithGaps) {
  const Fall faelle[] = {
      {"block dragged up onto row 1", 8, {4, 5}, 1, {0, 4, 5, 1, 2, 3, 6, 7}},
      {"block dragged down onto row 5", 8, {1, 2}, 5, {0, 3, 4, 5, 1, 2, 6, 7}},
      {"gap dragged up onto row 0", 6, {2, 4}, 0, {2, 4, 0, 1, 3, 5}},
      {"gap dragged down onto row 5", 7, {1, 3}, 5, {0, 2, 4, 5, 1, 3, 6}},
      {"gap dragged onto an unselected row between them", 6, {1, 4}, 2, {0, 1, 4, 2, 3, 5}},
      {"block dragged down onto the last row", 5, {0, 1}, 4, {2, 3, 4, 0, 1}},
      {"rows 2 and 4 of five to the top", 5, {1, 3}, -1, {1, 3, 0, 2, 4}},
      {"rows 2 and 4 of five to the end", 5, {1, 3}, -2, {0, 2, 4, 1, 3}},
      {"a block already on top stays", 4, {0, 1}, -1, {0, 1, 2, 3}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(anwenden(f), f.erwartet) << f.was;
}

TEST(Reihenfolge, MovesNothingWithoutSelectionOrOntoTheSelectionOrOutsideTheRows) {
  EXPECT_TRUE(AblegenReihenfolge(5, {}, 2).empty());
  EXPECT_TRUE(AblegenReihenfolge(5, {1, 2}, 2).empty());
  EXPECT_TRUE(AblegenReihenfolge(5, {1, 2}, -1).empty());
  EXPECT_TRUE(AblegenReihenfolge(5, {1, 2}, 5).empty());
  EXPECT_TRUE(NachObenReihenfolge(5, {}).empty());
  EXPECT_TRUE(NachUntenReihenfolge(5, {}).empty());
}

TEST(Reihenfolge, EveryMoveIsAPermutationThatKeepsTheSelectionTogether) {
  const int n = 9;
  const V auswahl{1, 4, 5, 7};
  for (int ziel = 0; ziel < n; ++ziel) {
    const V r = AblegenReihenfolge(n, auswahl, ziel);
    // A target that is itself selected (1, 4, 5 or 7) moves nothing, so there is no order to
    // check.
    if (r.empty()) continue;
    V sortiert = r;
    std::sort(sortiert.begin(), sortiert.end());
    V alle(n);
    std::iota(alle.begin(), alle.end(), 0);
    ASSERT_EQ(sortiert, alle) << ziel;
    const auto start = std::find(r.begin(), r.end(), auswahl.front()) - r.begin();
    EXPECT_EQ(V(r.begin() + start, r.begin() + start + 4), auswahl) << ziel;
    // Below the first selected row the block of four ends on the target: row 8 gives start 5, so
    // it fills rows 5 to 8. Row 2 leaves no room for that, so the start stops at 0.
    EXPECT_EQ(start, ziel < auswahl.front() ? ziel : std::max(0, ziel - 3)) << ziel;
  }
}

}  // namespace
}  // namespace zelvarin::app
