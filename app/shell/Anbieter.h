#pragma once
// The provider families of the configured news host and the addresses that
// depend on them. The host names, the retired server addresses and the page
// addresses are stored settings under "Settings\" with the defaults below;
// `AnbieterLaden` reads them (creating the missing ones) in one commit.
// Plain data, no widgets; any thread once loaded.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::app {

enum class Familie { Haupt, MarkeA, MarkeB, MarkeC, Andere };

struct Anbieter {
  std::array<std::string, 6> hauptHosts;  // main hosts 1 to 6, in this order
  std::string markeA, markeB, markeC;
  // Retired server addresses and the host that replaces each at start-up.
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
