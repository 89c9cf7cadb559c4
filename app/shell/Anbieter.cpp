#include "app/shell/Anbieter.h"

#include <algorithm>
#include <cctype>

#include "platform/registry.h"

namespace zelvarin::app {

namespace {

bool gleichOhneFall(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Every stored value with its name; one table, so load and defaults agree.
template <typename F>
void jedesFeld(Anbieter& a, F&& f) {
  for (std::size_t i = 0; i < a.hauptHosts.size(); ++i) f("HauptHost" + std::to_string(i + 1), a.hauptHosts[i]);
  f("MarkeAHost", a.markeA);
  f("MarkeBHost", a.markeB);
  f("MarkeCHost", a.markeC);
  for (std::size_t i = 0; i < a.alteAdressen.size(); ++i) f("AlteAdresse" + std::to_string(i + 1), a.alteAdressen[i]);
  f("SeiteForum", a.forum);
  f("SeiteMarkeA", a.markeAStart);
  f("SeiteMarkeBChat", a.markeBChat);
  f("SeiteTicket", a.ticket);
  f("SeiteMarkeBSupport", a.markeBSupport);
  f("SeiteSuche", a.suche);
  f("SupportMail", a.supportMail);
}

}  // namespace

Anbieter AnbieterStandard() {
  Anbieter a;
  a.hauptHosts = {"news.brova.example",  "news2.brova.example", "news3.brova.example",
                  "news4.brova.example", "news5.brova.example", "news6.brova.example"};
  a.markeA = "news.marke-a.example";
  a.markeB = "news.marke-b.example";
  a.markeC = "news.marke-c.example";
  a.alteAdressen = {"192.0.2.10", "192.0.2.20", "192.0.2.30"};
  a.forum = "http://www.brova.example/forum";
  a.markeAStart = "http://www.marke-a.example/home/index.php";
  a.markeBChat = "http://www.marke-b.example/chat/index.htm";
  a.ticket = "https://www.brova.example/ticket/";
  a.markeBSupport = "https://www.marke-b.example/support/upload";
  a.suche = "https://suche.example/";
  a.supportMail = "support@brova.example";
  return a;
}

Anbieter AnbieterLaden() {
  Anbieter a = AnbieterStandard();
  auto reg = platform::benutzerRegistry();
  const bool ok = reg && reg->aendern([&](platform::RegistryInhalt& inhalt) {
    jedesFeld(a, [&](const std::string& name, std::string& wert) {
      wert = inhalt.lesenOderAnlegen(platform::kSchluesselSettings, name, wert);
    });
  });
  if (!ok) return AnbieterStandard();
  return a;
}

Familie Anbieter::familie(std::string_view host) const {
  for (const auto& h : hauptHosts)
    if (gleichOhneFall(h, host)) return Familie::Haupt;
  if (gleichOhneFall(markeA, host)) return Familie::MarkeA;
  if (gleichOhneFall(markeB, host)) return Familie::MarkeB;
  if (gleichOhneFall(markeC, host)) return Familie::MarkeC;
  return Familie::Andere;
}

std::vector<std::string> Anbieter::hostListe(std::string_view host) const {
  switch (familie(host)) {
    case Familie::Haupt: return {hauptHosts.begin(), hauptHosts.end()};
    case Familie::MarkeA: return {markeA};
    case Familie::MarkeB: return {markeB};
    case Familie::MarkeC: return {markeC};
    case Familie::Andere: break;
  }
  return {};
}

std::vector<std::string> Anbieter::hostListeNachWechsel(std::string_view host) const {
  auto liste = hostListe(host);
  if (liste.empty()) liste.emplace_back(host);
  return liste;
}

std::string Anbieter::migriert(const std::string& host) const {
  if (host == alteAdressen[0]) return markeA;
  if (host == alteAdressen[1]) return hauptHosts[0];
  if (host == alteAdressen[2]) return hauptHosts[1];
  return host;
}

std::string Anbieter::communitySeite(std::string_view host) const {
  switch (familie(host)) {
    case Familie::MarkeA: return markeAStart;
    case Familie::MarkeB: return markeBChat;
    default: return forum;
  }
}

}  // namespace zelvarin::app
