#pragma once
// The provider families of the configured news host and the addresses that
// depend on them. The host names of the families are settings of the engine
// (read at every call, through services::HostFamilieVon); the retired server
// addresses, the page addresses and the support mail are stored settings
// under "Settings\" with the defaults below, read by `AnbieterLaden` in one
// commit. No widgets; any thread once loaded.
#include <array>
#include <optional>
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
  // Pages of the browser tabs: full addresses, their schemes and paths fixed
  // by the defaults, their hosts the user's to change.
  std::string forum, markeAStart, markeBChat, ticket, markeBSupport, suche;
  std::string linkListe, shopTicket, markeBAnmelden;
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
  // The support page of the family: brand B's upload page, the main
  // family's ticket page, nothing for the others.
  std::optional<std::string> supportSeite(std::string_view host) const;
  // The support page of the connect at start: the ticket page of the shop
  // for the main family, with the account in its query (name and e-mail
  // percent-encoded, the password only as its MD5); brand B's upload page;
  // nothing for the others. The address holds the account: never log it.
  std::optional<std::string> supportKontoSeite(std::string_view host, std::string_view benutzer,
                                               std::string_view passwort, std::string_view email) const;
  // Brand B's sign-up page; nothing for the other families.
  std::optional<std::string> homepageSeite(std::string_view host) const;
};

Anbieter AnbieterStandard();
// Reads the stored values, writing the defaults of the missing ones.
Anbieter AnbieterLaden();

}  // namespace zelvarin::app
