#include "app/shell/Anbieter.h"

#include <QByteArray>

#include "app/shell/Shellhelfer.h"
#include "core/base/Einstellungen.h"
#include "platform/registry.h"

namespace zelvarin::app {

namespace {

// Every stored value with its name; one table, so load and defaults agree.
template <typename F>
void jedesFeld(Anbieter& a, F&& f) {
  for (std::size_t i = 0; i < a.alteAdressen.size(); ++i) f("AlteAdresse" + std::to_string(i + 1), a.alteAdressen[i]);
  f("SeiteForum", a.forum);
  f("SeiteMarkeA", a.markeAStart);
  f("SeiteMarkeBChat", a.markeBChat);
  f("SeiteTicket", a.ticket);
  f("SeiteMarkeBSupport", a.markeBSupport);
  f("SeiteSuche", a.suche);
  f("SeiteLinkListe", a.linkListe);
  f("SeiteShopTicket", a.shopTicket);
  f("SeiteMarkeBAnmelden", a.markeBAnmelden);
  f("SupportMail", a.supportMail);
}

std::vector<std::string> eintraege(Familie f) { return services::HostEintraege(f, *core::einstellungen()); }

// One query value: everything but the unreserved characters percent-encoded,
// so "+" and "&" stay inside their value.
std::string abfrageWert(std::string_view wert) {
  return QByteArray(wert.data(), static_cast<qsizetype>(wert.size())).toPercentEncoding().toStdString();
}

}  // namespace

Anbieter AnbieterStandard() {
  Anbieter a;
  a.alteAdressen = {"198.51.100.10", "198.51.100.20", "198.51.100.30"};
  a.forum = "http://www.brova.example/forum";
  a.markeAStart = "http://www.markea.example/home/index.php";
  a.markeBChat = "http://www.markeb.example/chat/index.htm";
  a.ticket = "https://www.brova.example/ticket/";
  a.markeBSupport = "https://www.markeb.example/support/upload";
  a.suche = "https://suche.example/";
  a.linkListe = "http://nzbliste.example/";
  a.shopTicket = "https://shop.brova.example/shop/ticket/index.php";
  a.markeBAnmelden = "http://www.markeb.example/anmelden.htm";
  a.supportMail = "support@brova.example";
  return a;
}

Anbieter AnbieterLaden() {
  Anbieter a = AnbieterStandard();
  auto reg = platform::benutzerRegistry();
  const bool ok = reg && reg->aendern([&](platform::RegistryInhalt& inhalt) {
    // Each field goes in as its own default and comes back as the stored value, which is why `a`
    // must hold the defaults beforehand.
    jedesFeld(a, [&](const std::string& name, std::string& wert) {
      wert = inhalt.lesenOderAnlegen(platform::kSchluesselSettings, name, wert);
    });
  });
  // A failed change may have overwritten some fields already, so a fresh set of defaults is
  // returned instead of the mixed `a`.
  if (!ok) return AnbieterStandard();
  return a;
}

Familie Anbieter::familie(std::string_view host) const {
  return services::HostFamilieVon(host, *core::einstellungen());
}

std::vector<std::string> Anbieter::hostListe(std::string_view host) const { return eintraege(familie(host)); }

std::vector<std::string> Anbieter::hostListeNachWechsel(std::string_view host) const {
  auto liste = hostListe(host);
  if (liste.empty()) liste.emplace_back(host);
  return liste;
}

std::string Anbieter::migriert(const std::string& host) const {
  const auto e = core::einstellungen();
  const auto haupt = services::Woerter(e->HostsHauptfamilie);
  if (host == alteAdressen[0]) return e->HostMarkeA;
  // The size tests keep the index within the list. With a single main host configured, the third
  // retired address is returned unchanged.
  if (host == alteAdressen[1] && !haupt.empty()) return haupt[0];
  if (host == alteAdressen[2] && haupt.size() > 1) return haupt[1];
  return host;
}

std::string Anbieter::communitySeite(std::string_view host) const {
  switch (familie(host)) {
    case Familie::MarkeA: return markeAStart;
    case Familie::MarkeB: return markeBChat;
    // Covers the main hosts and unknown hosts alike.
    default: return forum;
  }
}

std::optional<std::string> Anbieter::supportSeite(std::string_view host) const {
  switch (familie(host)) {
    case Familie::MarkeB: return markeBSupport;
    case Familie::Haupt: return ticket;
    default: return std::nullopt;
  }
}

std::optional<std::string> Anbieter::supportKontoSeite(std::string_view host, std::string_view benutzer,
                                                       std::string_view passwort, std::string_view email) const {
  switch (familie(host)) {
    case Familie::MarkeB: return markeBSupport;
    case Familie::Haupt:
      return shopTicket + "?username=" + abfrageWert(benutzer) + "&pass=" + MD5Text(passwort) +
             "&email=" + abfrageWert(email) + "&host=F";
    default: return std::nullopt;
  }
}

std::optional<std::string> Anbieter::homepageSeite(std::string_view host) const {
  if (familie(host) == Familie::MarkeB) return markeBAnmelden;
  return std::nullopt;
}

}  // namespace zelvarin::app
