#pragma once
// The settings dialog's check of the number of lines against the tariff.
// It may query the provider (one blocking request, see Tarifabfragen), so
// the app calls it on a worker and applies the result to the spin edit.
#include <optional>
#include <string_view>

#include "services/HostFamilie.h"
#include "services/Tarifabfragen.h"

namespace zelvarin::services {

inline constexpr std::string_view kZuVieleLeitungen =
    "Es wurden mehr Leitungen ausgewählt als durch den Tarif erlaubt sind !";

struct LeitungsEingabe {
  HostFamilie familie = HostFamilie::Andere;  // the family whose tariff list the dialog shows
  int tarifPosition = -1;                     // selected entry of that list; -1 none
  int leitungen = 1;                          // the spin's value
};

struct LeitungsErgebnis {
  bool ok = true;               // false after the warning kZuVieleLeitungen
  int leitungen = 1;            // the spin's new value
  std::optional<bool> aktiv;    // the spin's new enabled state; none: unchanged
};

// Decides the host group, fetches the account's lines once where the rules
// need them (a failed query counts as no line allowed, and a rule that would
// set that number leaves the spin as it is), and applies the rule of the
// selected position.
// The queries ask for the account of the current settings, or of `konto`.
LeitungsErgebnis LeitungenPruefen(Tarifabfragen& abfragen, const LeitungsEingabe& eingabe);
LeitungsErgebnis LeitungenPruefen(Tarifabfragen& abfragen, const LeitungsEingabe& eingabe,
                                  const core::Einstellungen& konto);

}  // namespace zelvarin::services
