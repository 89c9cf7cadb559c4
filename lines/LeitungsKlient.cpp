#include "lines/LeitungsKlient.h"

#include <algorithm>

#include "core/base/Einstellungen.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/Anmeldesperre.h"

namespace zelvarin::lines {
namespace {

const PortEintrag* eintragVon(int port, const Portzyklus& zyklus) {
  const auto it = std::find_if(zyklus.begin(), zyklus.end(), [&](const PortEintrag& e) { return e.port == port; });
  return it == zyklus.end() ? nullptr : &*it;
}

// Marks a request as running for its whole scope, as the completion of every
// accepted request clears the busy flag, a failed one included.
class LaufendeAnfrage {
 public:
  LaufendeAnfrage(LeitungsZustand& z, Anfrage art) : z_(z), art_(art) { z_.anfrageLaeuft = true; }
  ~LaufendeAnfrage() { anfrageFertig(z_, art_); }
  LaufendeAnfrage(const LaufendeAnfrage&) = delete;
  LaufendeAnfrage& operator=(const LaufendeAnfrage&) = delete;

 private:
  LeitungsZustand& z_;
  Anfrage art_;
};

}  // namespace

bool tlsImZyklus(int port, const Portzyklus& zyklus) {
  const PortEintrag* e = eintragVon(port, zyklus);
  return e != nullptr && e->tls;
}

int naechsterPort(int aktuell, const Portzyklus& zyklus) {
  const PortEintrag* e = eintragVon(aktuell, zyklus);
  if (e == nullptr) return aktuell;
  // Only ports of the same kind take turns: a TLS line never falls back to
  // plain text, and a plain line never moves to a TLS port that a plain-only
  // server lacks (the rotated port is kept and stored). The cycle wraps within
  // the kind, so a reconnect that fails every attempt ends where it started.
  const auto von = static_cast<std::size_t>(e - zyklus.data());
  for (std::size_t schritt = 1; schritt < zyklus.size(); ++schritt) {
    const PortEintrag& naechster = zyklus[(von + schritt) % zyklus.size()];
    if (naechster.tls == e->tls) return naechster.port;
  }
  return aktuell;
}

std::shared_ptr<TSslNntpCli> Leitung::klient() const {
  std::lock_guard lock(klientMutex_);
  return klient_;
}

void Leitung::abbrechen() {
  if (auto k = klient()) k->Abort();
}

void Leitung::erstellen() {
  std::shared_ptr<TSslNntpCli> alt;
  {
    std::lock_guard lock(klientMutex_);
    alt.swap(klient_);
  }
  if (alt && alt->State() != TNntpState::nntpNotConnected) {
    try {
      // A connection that died unnoticed (a forced reconnect of the access
      // line) never answers: the goodbye must not hold the run's start for a
      // whole reply time-out per line.
      const auto zv = core::zeitvorgaben();
      alt->setZeitlimits({zv.verbindungsAufbau, zv.abmeldeFrist});
      LaufendeAnfrage anfrage(zustand_, Anfrage::Beenden);
      alt->Quit();
    } catch (const std::exception&) {
      // The old connection goes away either way.
    }
  }
  alt.reset();

  auto neu = std::make_shared<TSslNntpCli>();
  LeitungsZustand& z = zustand_;
  neu->OnMessageBegin = [&z](TSslNntpCli&) { nachrichtBeginn(z); };
  neu->OnMessageLine = [&z](TSslNntpCli&, std::string_view zeile) { nachrichtZeile(z, zeile.size()); };
  neu->OnMessageEnd = [&z](TSslNntpCli&) { nachrichtEnde(z); };
  // The body's completion needs the size of its cache file; its worker
  // reports it. Every other kind ends the busy wait here.
  neu->OnRequestDone = [this](TSslNntpCli&, TNntpRequest art, std::uint16_t) {
    letzteArt_ = static_cast<int>(art);
    switch (art) {
      case TNntpRequest::nntpConnect: anfrageFertig(zustand_, Anfrage::Verbinden); break;
      case TNntpRequest::nntpAuthenticate: anfrageFertig(zustand_, Anfrage::Anmelden); break;
      case TNntpRequest::nntpQuit: anfrageFertig(zustand_, Anfrage::Beenden); break;
      case TNntpRequest::nntpHeadByID: anfrageFertig(zustand_, Anfrage::Kopf); break;
      default: break;
    }
  };
  if (tls_) neu->setSslContext(tls_);
  const auto zv = core::zeitvorgaben();
  neu->setZeitlimits({zv.verbindungsAufbau, zv.antwortFrist});
  {
    std::lock_guard lock(klientMutex_);
    klient_ = std::move(neu);
  }
  zustand_.geschwindigkeit = 0.0;
  zustand_.artikel = 0;
  zustand_.bytesEmpfangen = 0;
  zustand_.fehlerFolge.zuruecksetzen();
}

void Leitung::freigeben() {
  std::shared_ptr<TSslNntpCli> alt;
  {
    std::lock_guard lock(klientMutex_);
    alt.swap(klient_);
  }
  if (alt) alt->Abort();
}

void Leitung::verbinden(int port, const Portzyklus& zyklus, const core::Einstellungen& e) {
  std::lock_guard reihe(verbindenMutex_);
  anmeldungAbgelehnt_ = false;
  zustand_.geschwindigkeit = 0.0;
  const auto k = klient();
  if (!k) return;
  // A live connection is dropped at once, without QUIT.
  if (k->State() != TNntpState::nntpNotConnected) k->Abort();
  k->setPort(std::to_string(port));
  k->setHost(e.HostName);
  k->setUserName(e.Username);
  k->setPassWord(e.Password);
  // TLS follows the port of this attempt, not the one the line began with.
  k->setTlsWahl(tlsImZyklus(port, zyklus) ? TlsWahl::Immer : TlsWahl::Nie);
  try {
    {
      LaufendeAnfrage anfrage(zustand_, Anfrage::Verbinden);
      anfrageBeginnt();
      k->Connect();
    }
    // A banner that refuses the connection (502 "Too many connections") is
    // the outcome itself: the server closes, and a login sent into the closed
    // connection would only replace the refusal by a socket error.
    const int banner = k->StatusCode();
    if (banner != 200 && banner != 201) return;
    {
      LaufendeAnfrage anfrage(zustand_, Anfrage::Anmelden);
      anfrageBeginnt();
      k->Authenticate();
    }
    anmeldungAbgelehnt_ = Anmeldesperre::lehntAb(k->StatusCode(), k->LastResponse(), e);
  } catch (const std::exception&) {
    // The caller judges the outcome from the status code and the last reply.
  }
}

int Leitung::statusCode() const {
  const auto k = klient();
  return k ? k->StatusCode() : 0;
}

std::string Leitung::letzteAntwort() const {
  const auto k = klient();
  return k ? k->LastResponse() : std::string();
}

void Leitung::setzeStatusCode(int code) {
  if (auto k = klient()) k->setStatusCode(code);
}

}  // namespace zelvarin::lines
