#include "services/NzbPoolKonten.h"

#include "platform/registry.h"

namespace zelvarin::services {

NzbPoolKonten NzbPoolKontenLesen() {
  using platform::RegLesen;
  const auto s = kSchluesselNzbPool;
  NzbPoolKonten k;
  k.index.host = RegLesen(s, "IndexHost", "nzbpool.brova.example");
  k.index.benutzer = RegLesen(s, "IndexBenutzer", "nzbpoolindex");
  k.index.passwort = RegLesen(s, "IndexPasswort", "Px4nd3xZv81q");
  k.linkliste.host = RegLesen(s, "LinkHost", "links.brova.example");
  k.linkliste.benutzer = RegLesen(s, "LinkBenutzer", "zvlinkliste");
  k.linkliste.passwort = RegLesen(s, "LinkPasswort", "Lk7l1st3Zv2w");
  k.suchBasis = RegLesen(s, "SuchBasis", "https://www.google.com");
  k.partnerBasis = RegLesen(s, "PartnerBasis", "http://www.nzbpartner.example");
  k.partnerHost = RegLesen(s, "PartnerHost", "nzbpartner.example");
  k.partnerKonstante = RegLesen(s, "PartnerKonstante", "9f3c2a7e5b1d4086c7e2f9a1b3d5c7e9");
  return k;
}

}  // namespace zelvarin::services
