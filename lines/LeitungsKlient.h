#pragma once
// One download line: its state, its client and the life of that client
// (create, connect and authenticate, free).
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/Einstellungen.h"
#include "lines/LeitungsZustand.h"
#include "lines/NntpClient.h"

namespace zelvarin::lines {

// The ports the lines rotate through, in the order of the cycle, each with
// whether it speaks TLS. Tests put loopback ports in their place.
struct PortEintrag {
  int port;
  bool tls;
};
using Portzyklus = std::array<PortEintrag, 4>;
inline constexpr Portzyklus kStandardPortzyklus{{{119, false}, {80, false}, {443, true}, {563, true}}};

// TLS is spoken on the TLS ports of the cycle, plain text on every other port.
bool tlsImZyklus(int port, const Portzyklus& zyklus);

// The port of the attempt after `aktuell`: the next port of the cycle of the
// same kind (TLS or plain), or `aktuell` when the cycle does not hold it.
int naechsterPort(int aktuell, const Portzyklus& zyklus);

class Leitung {
 public:
  Leitung(int nummer, std::shared_ptr<platform::TlsKontext> tls) : nummer_(nummer), tls_(std::move(tls)) {}
  Leitung(const Leitung&) = delete;
  Leitung& operator=(const Leitung&) = delete;

  int nummer() const { return nummer_; }
  LeitungsZustand& zustand() { return zustand_; }
  const LeitungsZustand& zustand() const { return zustand_; }

  // The client, or none. The caller's reference keeps it alive through a
  // blocking request while another thread may abort it.
  std::shared_ptr<TSslNntpCli> klient() const;
  bool hatKlient() const { return klient() != nullptr; }
  // Closes the connection at once; the client stays for the next connect.
  void abbrechen();

  // Replaces the client by a new, unconnected one (QUIT on an open old one).
  void erstellen();
  // Frees the client; an open connection is closed without QUIT.
  void freigeben();
  // (Re)connects to `HostName` on `port` and logs in with the account of the
  // settings. Returns normally in every case; the outcome is in the client's
  // status code and last reply (250 or 281 is success).
  // Host and account come from `konto`, the run's settings value.
  void verbinden(int port, const Portzyklus& zyklus, const core::Einstellungen& konto);
  // The last verbinden() reached the login and the server refused it
  // (Anmeldesperre::lehntAb).
  bool anmeldungAbgelehnt() const { return anmeldungAbgelehnt_.load(); }

  int statusCode() const;
  std::string letzteAntwort() const;
  void setzeStatusCode(int code);

  // Kind of the client's last completion, to tell an aborted request from an
  // answered one; kKeineAnfrage until the next completion.
  static constexpr int kKeineAnfrage = -1;
  void anfrageBeginnt() { letzteArt_ = kKeineAnfrage; }
  bool wurdeAbgebrochen() const { return letzteArt_ == static_cast<int>(TNntpRequest::nntpAbort); }

 private:
  const int nummer_;
  const std::shared_ptr<platform::TlsKontext> tls_;
  LeitungsZustand zustand_;
  std::atomic<int> letzteArt_{kKeineAnfrage};
  std::atomic<bool> anmeldungAbgelehnt_{false};
  // Replaced only while the line has no work; the mutex makes an abort from
  // another thread see a whole pointer.
  mutable std::mutex klientMutex_;
  std::shared_ptr<TSslNntpCli> klient_;
  // The run's own connect of a check run and the watchdog's reconnect may
  // meet on one line: they take turns.
  std::mutex verbindenMutex_;
};

}  // namespace zelvarin::lines
