/*
 * Computes row orders for moves to the top, to the end and onto a target row. Each function only
 * works out where the selected block starts among the unselected rows; `einfuegen` builds the
 * order.
 */
#include "app/transfer/Reihenfolge.h"

#include <algorithm>

namespace zelvarin::app {

namespace {

// The unselected positions in order, then the selected ones placed so that
// they start at `start` among them.
std::vector<int> einfuegen(int anzahl, const std::vector<int>& auswahl, int start) {
  // `auswahl` must be free of duplicates, or a row would appear twice. With 5 rows, {1, 3} and
  // start 2, the rest is {0, 2, 4} and the result {0, 2, 1, 3, 4}.
  std::vector<bool> gewaehlt(static_cast<std::size_t>(anzahl), false);
  for (const int i : auswahl) gewaehlt[static_cast<std::size_t>(i)] = true;
  std::vector<int> rest;
  rest.reserve(static_cast<std::size_t>(anzahl) - auswahl.size());
  for (int i = 0; i < anzahl; ++i)
    if (!gewaehlt[static_cast<std::size_t>(i)]) rest.push_back(i);
  // Needed for drops among the selected rows: {0, 2, 3} onto row 1 gives start 1 - 3 + 1 = -1,
  // which becomes 0.
  start = std::clamp(start, 0, static_cast<int>(rest.size()));
  std::vector<int> neu(rest.begin(), rest.begin() + start);
  neu.insert(neu.end(), auswahl.begin(), auswahl.end());
  neu.insert(neu.end(), rest.begin() + start, rest.end());
  return neu;
}

}  // namespace

std::vector<int> NachObenReihenfolge(int anzahl, const std::vector<int>& auswahl) {
  if (auswahl.empty()) return {};
  return einfuegen(anzahl, auswahl, 0);
}

std::vector<int> NachUntenReihenfolge(int anzahl, const std::vector<int>& auswahl) {
  if (auswahl.empty()) return {};
  return einfuegen(anzahl, auswahl, anzahl - static_cast<int>(auswahl.size()));
}

std::vector<int> AblegenReihenfolge(int anzahl, const std::vector<int>& auswahl, int ziel) {
  if (auswahl.empty() || ziel < 0 || ziel >= anzahl) return {};
  if (std::binary_search(auswahl.begin(), auswahl.end(), ziel)) return {};
  const int k = static_cast<int>(auswahl.size());
  // With {1, 3} of 5 rows, a drop onto 0 starts at 0; a drop onto 4 starts at 4 - 2 + 1 = 3 and
  // gives {0, 2, 4, 1, 3}.
  const int start = ziel < auswahl.front() ? ziel : ziel - k + 1;
  return einfuegen(anzahl, auswahl, start);
}

}  // namespace zelvarin::app
