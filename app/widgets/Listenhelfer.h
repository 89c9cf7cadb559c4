#pragma once
// Two helpers of the result lists: the comparison a sort by column uses, and
// the find-next in a list view. GUI thread only.
#include <functional>
#include <optional>

#include <QString>

class QAbstractItemView;

namespace zelvarin::app {

enum class SortArt { Text = 0, Zahl = 1, Datum = 2 };

// Negative, 0 or positive. A missing text (an item that is not there) gives 0.
// Text: locale-aware and case-sensitive. Zahl: sizes such as "1.234 Bytes"
// read without their "." and " Bytes", larger numbers first; when only one
// text reads as a number the other counts with its leading digits (0 without
// any); when neither does, 0. Datum: "dd.MM.yyyy[ HH:mm[:ss]]", earliest
// first, a text that does not convert counts as the earliest; neither: 0.
// `absteigend` reverses the sign.
int SpalteVergleichen(const std::optional<QString>& text1, const std::optional<QString>& text2, SortArt art,
                      bool absteigend);

// Finds `text` (letter case ignored) in column `spalte` or column 0 of the
// rows from `start` on. At a match the row alone is selected, made current,
// scrolled into view and the view gets the focus; the result is the match's
// row + 1, the start of the next search. Without a match: when rows up to the
// last were examined or `start` is exactly one past the last row, `meldung`
// gets "Es wurden keine weiteren Ergebnisse gefunden." and the result is -1;
// a start further past the end gives 0 and no message.
int ListenansichtSuchen(QAbstractItemView& ansicht, const QString& text, int spalte, int start,
                        const std::function<void(const QString&)>& meldung);

}  // namespace zelvarin::app
