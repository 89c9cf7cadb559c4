#include "services/NewsreaderSitzung.h"

#include <utility>

namespace zelvarin::services {

namespace {

bool verbunden(int code) {
  switch (code) {
    case 200: case 201: case 202: case 250: case 281: case 501: return true;
    default: return false;
  }
}

}  // namespace

NewsreaderSitzung::NewsreaderSitzung(NewsreaderServer server) : server_(std::move(server)) {}

NewsreaderSitzung::~NewsreaderSitzung() { trennen(); }

void NewsreaderSitzung::setServer(NewsreaderServer server) {
  trennen();
  server_ = std::move(server);
}

void NewsreaderSitzung::trennen() {
  std::shared_ptr<lines::TSslNntpCli> alt;
  {
    std::lock_guard lock(mutex_);
    alt = std::exchange(client_, nullptr);
  }
  if (alt && alt->State() == lines::TNntpState::nntpReady) alt->Quit();
}

void NewsreaderSitzung::Abbrechen() {
  std::shared_ptr<lines::TSslNntpCli> c;
  {
    std::lock_guard lock(mutex_);
    c = client_;
  }
  if (c) c->Abort();
}

bool NewsreaderSitzung::NewsreaderVerbinden() {
  trennen();
  auto c = std::make_shared<lines::TSslNntpCli>();
  c->setHost(server_.host);
  c->setPort(server_.port);
  c->setUserName(server_.benutzer);
  c->setPassWord(server_.passwort);
  c->setTlsWahl(server_.tls ? lines::TlsWahl::Immer : lines::TlsWahl::Nie);
  if (server_.tlsKontext) c->setSslContext(server_.tlsKontext);
  c->setZeitlimits(server_.zeitlimits);
  {
    std::lock_guard lock(mutex_);
    client_ = c;
  }
  if (c->Connect() != 0) return false;
  if (!server_.benutzer.empty() && verbunden(c->StatusCode())) {
    try {
      c->Authenticate();
    } catch (const lines::NntpException&) {
      return false;  // a user name or password that cannot go on one line
    }
  }
  return c->State() == lines::TNntpState::nntpReady && verbunden(c->StatusCode());
}

NewsAntwort<std::vector<TServerData>> NewsreaderSitzung::GruppenlisteAbrufen(const std::string& filter) {
  NewsAntwort<std::vector<TServerData>> a;
  if (!NewsreaderVerbinden()) {
    trennen();
    a.ergebnis = NewsErgebnis::KeineVerbindung;
    return a;
  }
  lines::NntpTextZiel ziel;
  std::uint16_t code = client_->List({}, &ziel);
  a.meldung = client_->LastResponse();
  trennen();
  if (code != 0) return a;
  a.wert = GruppenbaumFuellen(ziel.text, filter);
  a.ergebnis = NewsErgebnis::Ok;
  return a;
}

NewsAntwort<ArtikelBaum> NewsreaderSitzung::ArtikelListeLaden(const std::string& gruppe) {
  NewsAntwort<ArtikelBaum> a;
  if (!NewsreaderVerbinden()) {
    trennen();
    a.ergebnis = NewsErgebnis::KeineVerbindung;
    return a;
  }
  lines::NntpTextZiel ziel;
  try {
    if (client_->Group(gruppe) != 0 || client_->XOver(client_->GroupLow(), client_->GroupHigh(), &ziel) != 0) {
      a.meldung = client_->LastResponse();
      trennen();
      return a;
    }
  } catch (const lines::NntpException& e) {
    a.meldung = e.what();
    trennen();
    return a;
  }
  trennen();
  a.wert = ArtikelbaumFuellen(ziel.text);
  a.ergebnis = NewsErgebnis::Ok;
  return a;
}

NewsAntwort<NewsArtikel> NewsreaderSitzung::ArtikelLaden(const std::string& gruppe, std::int64_t nummer) {
  NewsAntwort<NewsArtikel> a;
  bool offen;
  {
    std::lock_guard lock(mutex_);
    offen = client_ && client_->State() == lines::TNntpState::nntpReady;
  }
  if (!offen && !NewsreaderVerbinden()) {
    trennen();
    a.ergebnis = NewsErgebnis::KeineVerbindung;
    return a;
  }
  lines::NntpTextZiel ziel;
  try {
    if (client_->Group(gruppe) != 0 || client_->ArticleByNumber(nummer, &ziel) != 0) {
      a.meldung = client_->LastResponse();
      return a;
    }
  } catch (const lines::NntpException& e) {
    a.meldung = e.what();
    return a;
  }
  a.wert = NewsArtikel(ziel.text);
  a.ergebnis = NewsErgebnis::Ok;
  return a;
}

NewsAntwort<bool> NewsreaderSitzung::Posten(const std::string& artikel) {
  NewsAntwort<bool> a;
  if (!NewsreaderVerbinden()) {
    trennen();
    a.ergebnis = NewsErgebnis::KeineVerbindung;
    return a;
  }
  std::uint16_t code = client_->Post(artikel);
  if (code == 0) {
    a.ergebnis = NewsErgebnis::Ok;
    a.wert = true;
  } else {
    a.meldung = "(Newsreader) Fehler : " + client_->LastResponse() + " NNTP Status: " +
                std::to_string(client_->StatusCode());
  }
  trennen();
  return a;
}

}  // namespace zelvarin::services
