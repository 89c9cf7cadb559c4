#pragma once
// The host family of the configured news host, and the entries the settings
// dialog offers for it. Pure functions of the settings; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Einstellungen.h"

namespace zelvarin::services {

enum class HostFamilie { Haupt, MarkeA, MarkeB, MarkeC, Andere };

// The family of `hostName`, compared without regard to ASCII case with the
// host names of the settings. The empty text is another host.
HostFamilie HostFamilieVon(std::string_view hostName, const core::Einstellungen& e);

// The host list of the family: the six main hosts in their order, a brand's
// host alone, nothing for another host.
std::vector<std::string> HostEintraege(HostFamilie familie, const core::Einstellungen& e);

// The tariff choices of the family, in the dialog's order.
const std::vector<std::string>& TarifEintraege(HostFamilie familie);

// The texts of the tariff entries named in the line rules.
inline constexpr std::string_view kTarifAutomatisch = "Automatisch";
inline constexpr std::string_view kTarifBenutzerdefiniert = "Benutzerdefiniert";

// Splits a blank-separated setting into its words.
std::vector<std::string> Woerter(std::string_view text);

}  // namespace zelvarin::services
