#pragma once
// The new order of the rows after the view's moves, as the old positions in
// their new order (element i names the row that goes to position i). Plain
// functions of positions, so every move is one reordering of the list and
// the rules can be tested without a view. `auswahl` holds the selected
// positions in ascending order, each inside 0..anzahl-1.
#include <vector>

namespace zelvarin::app {

// "nach oben": the selected rows go to the top, keeping their order among
// themselves; the others follow in theirs.
std::vector<int> NachObenReihenfolge(int anzahl, const std::vector<int>& auswahl);
// "nach unten": the selected rows go to the end, keeping their order.
std::vector<int> NachUntenReihenfolge(int anzahl, const std::vector<int>& auswahl);
// A drop of the selected rows onto row `ziel`: above the first selected row
// they start at `ziel`, otherwise the last of them ends at `ziel`; always
// exactly the selected rows move, in their order, blocks and gaps alike. A
// drop onto a selected row, or with nothing selected, moves nothing (empty).
std::vector<int> AblegenReihenfolge(int anzahl, const std::vector<int>& auswahl, int ziel);

}  // namespace zelvarin::app
