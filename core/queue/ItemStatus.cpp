/*
 * Maps each status to its German text and back through one table indexed by the enumeration value,
 * so table and enumeration must keep the same order.
 */
#include "core/queue/ItemStatus.h"

#include <array>
#include <ostream>

namespace zelvarin::core {

namespace {

// In the order of the enumeration.
constexpr std::array<std::string_view, 8> kTexte = {
    "Warte auf Download",   "Beginne mit Download",      "Decodiere Download",
    "Download erfolgreich", "Decodieren fehlgeschlagen", "Download deaktiviert",
    "Prüfung erfolgreich",  "Prüfung fehlgeschlagen",
};

}  // namespace

// Unchecked index: the value must be one of the eight enumerators.
std::string_view StatusText(ItemStatus status) {
  return kTexte[static_cast<std::size_t>(status)];
}

// The table position found is itself the status value.
std::optional<ItemStatus> StatusAusText(std::string_view text) {
  for (std::size_t i = 0; i < kTexte.size(); ++i)
    if (kTexte[i] == text) return static_cast<ItemStatus>(i);
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, ItemStatus status) { return out << StatusText(status); }

}  // namespace zelvarin::core
