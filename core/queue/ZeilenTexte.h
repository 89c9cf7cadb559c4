#pragma once
// The text forms of a row's part count and size, for the places that show or
// store them: the job files, the driver's report and the view. Reading a text
// back gives the value it was made from, so a job file keeps its bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::core {

// A part count as a decimal number without separators ("57"); the empty text
// when the row has none.
std::string TeileText(std::optional<std::int64_t> teile);
// The part count of a text that is a whole decimal number (optional sign);
// none for any other text, which is how a row holds a part text from a job
// file that is no number.
std::optional<std::int64_t> TeileAusText(std::string_view text);

// A size in bytes with "." as thousands separator ("15.234.112").
std::string GroesseText(std::int64_t bytes);
// The size a text stands for: the number formed by its decimal digits, every
// other character (thousands separators of any kind) skipped, negative when
// the text starts with "-"; a number beyond 64 bits stops at the largest value.
std::int64_t GroesseAusText(std::string_view text);

}  // namespace zelvarin::core
