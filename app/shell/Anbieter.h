#pragma once
// The provider families of the configured news host and the addresses that
// depend on them. The host names of the families are settings of the engine
// (read at every call, through services::HostFamilieVon); the retired server
// addresses, the page addresses and the support mail are stored settings
// under "Settings\" with the defaults below, read by `AnbieterLaden` in one
// commit. No widgets; any thread once loaded.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "services/HostFamilie.h"

namespace zelvarin::app {

using Familie = services::HostFamilie;

struct Anbieter {
  // Retired server addresses; at start-up they become brand A's host, main
  // host 1 and main host 2.
  std::array<std::string, 3> alteAdressen;
  // Pages of the browser tabs.
  std::string forum, markeAStart, markeBChat, ticket, markeBSupport, suche;
  std::string supportMail;

  Familie familie(std::string_view host) const;  // letter case ignored
  // The toolbar's host list of the start-up: the brand host alone, all six
  // main hosts, or nothing for any other host.
  std::vector<std::string> hostListe(std::string_view host) const;
  // The same after a host change in the toolbar: another host lists itself.
  std::vector<std::string> hostListeNachWechsel(std::string_view host) const;
  // The host a retired address is replaced by; the text itself otherwise
  // (exact comparison).
  std::string migriert(const std::string& host) const;
  // The community page of the host's family.
  std::string communitySeite(std::string_view host) const;
};

Anbieter AnbieterStandard();
// Reads the stored values, writing the defaults of the missing ones.
Anbieter AnbieterLaden();

}  // namespace zelvarin::app
