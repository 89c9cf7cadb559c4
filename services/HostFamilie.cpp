/*
 * Sorts a news host name into a family by comparing it with the hosts in the settings, and derives
 * the dialog's host list and tariff list from that family. HostFamilieVon() comes first; its
 * result selects the entries in the other two functions. Nothing is stored except the constant
 * tariff lists.
 */
#include "services/HostFamilie.h"

#include "platform/text.h"

namespace zelvarin::services {

// Runs of blanks and tabs give no empty words: "a  b " yields "a" and "b", and an empty or blank
// text yields an empty list. Line breaks do not separate.
std::vector<std::string> Woerter(std::string_view text) {
  std::vector<std::string> woerter;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    const std::size_t ende = text.find_first_of(" \t", start);
    woerter.emplace_back(text.substr(start, ende == std::string_view::npos ? std::string_view::npos : ende - start));
    pos = ende == std::string_view::npos ? text.size() : ende;
  }
  return woerter;
}

HostFamilie HostFamilieVon(std::string_view hostName, const core::Einstellungen& e) {
  // Without this, an empty name would match a brand whose setting is empty.
  if (hostName.empty()) return HostFamilie::Andere;
  // The main family is tested first, so a name also entered as a brand's host counts as Haupt.
  for (const auto& h : Woerter(e.HostsHauptfamilie))
    if (platform::gleichOhneGross(h, hostName)) return HostFamilie::Haupt;
  if (platform::gleichOhneGross(e.HostMarkeA, hostName)) return HostFamilie::MarkeA;
  if (platform::gleichOhneGross(e.HostMarkeB, hostName)) return HostFamilie::MarkeB;
  if (platform::gleichOhneGross(e.HostMarkeC, hostName)) return HostFamilie::MarkeC;
  return HostFamilie::Andere;
}

std::vector<std::string> HostEintraege(HostFamilie familie, const core::Einstellungen& e) {
  switch (familie) {
    case HostFamilie::Haupt: return Woerter(e.HostsHauptfamilie);
    // A brand gives exactly one entry, even if its setting is empty.
    case HostFamilie::MarkeA: return {e.HostMarkeA};
    case HostFamilie::MarkeB: return {e.HostMarkeB};
    case HostFamilie::MarkeC: return {e.HostMarkeC};
    case HostFamilie::Andere: break;
  }
  return {};
}

const std::vector<std::string>& TarifEintraege(HostFamilie familie) {
  // The lists are built once, on the first call, and live until the program ends, so the returned
  // reference stays valid.
  static const std::vector<std::string> acht = {"Automatisch",  "1 Mbit Flat",   "3 Mbit Flat",
                                                "6 MBit Flat",  "16 MBit Flat",  "30 MBit Flat",
                                                "Blockaccount", "Benutzerdefiniert"};
  static const std::vector<std::string> drei = {"Automatisch", "Blockaccount", "Benutzerdefiniert"};
  static const std::vector<std::string> eins = {"Benutzerdefiniert"};
  switch (familie) {
    case HostFamilie::Haupt:
    case HostFamilie::MarkeC: return acht;
    case HostFamilie::MarkeA:
    case HostFamilie::MarkeB: return drei;
    case HostFamilie::Andere: break;
  }
  return eins;
}

}  // namespace zelvarin::services
