/*
 * Turns part counts and sizes into text and back. Part counts keep "no value" as the empty text,
 * while reading a size gathers digits and stops at the 64-bit limits instead of overflowing.
 */
#include "core/queue/ZeilenTexte.h"

#include <limits>

#include "platform/text.h"

namespace zelvarin::core {

std::string TeileText(std::optional<std::int64_t> teile) {
  return teile ? std::to_string(*teile) : std::string();
}

std::optional<std::int64_t> TeileAusText(std::string_view text) { return platform::parseInt(text); }

std::string GroesseText(std::int64_t bytes) { return platform::formatTausender(bytes); }

// Text without digits gives 0, and "-1.024" gives -1024.
std::int64_t GroesseAusText(std::string_view text) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const bool negativ = !text.empty() && text.front() == '-';
  // The magnitude is gathered as unsigned, so the smallest value fits too.
  const std::uint64_t grenze = static_cast<std::uint64_t>(kMax) + (negativ ? 1 : 0);
  std::uint64_t betrag = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    const auto ziffer = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the product cannot wrap. At 922337203685477580 a further digit
    // 7 just fits, while 8 gives the limit, which later digits leave unchanged.
    betrag = betrag > (grenze - ziffer) / 10 ? grenze : betrag * 10 + ziffer;
  }
  // Negated while still unsigned, because the magnitude of the smallest value does not fit a
  // signed 64-bit number.
  return negativ ? static_cast<std::int64_t>(0 - betrag) : static_cast<std::int64_t>(betrag);
}

}  // namespace zelvarin::core
