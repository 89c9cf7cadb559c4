#include "lines/LeitungsWaechter.h"

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/ArtikelDownload.h"
#include "platform/text.h"

namespace zelvarin::lines {
namespace {

bool debug(const core::Laufzustand& lauf) { return lauf.einstellungen()->DebugModus; }

// The watchdog's lines show only in debug mode: in the line's log, the main
// log and the status bar.
void zeigen(const core::Laufzustand& lauf, core::Logkanal kanal, const std::string& text) {
  if (!debug(lauf)) return;
  core::ThreadLogMelden(kanal, text);
  if (!text.empty()) core::StatusMelden(text);
}

bool erfolgreich(int code) { return code == 250 || code == 281; }

bool enthaelt(const std::string& text, const std::string& teil) {
  return platform::asciiUpper(text).find(platform::asciiUpper(teil)) != std::string::npos;
}

// The run stops, or the watchdog is told to end (which joins it).
bool stoppen(const core::Laufzustand& lauf) { return lauf.StartLeitungenStop.load() || lauf.DownloadGestoppt(); }

// The rotated port is the run's from now on, and the stored setting for the
// next start.
void setzePort(const core::Laufzustand& lauf, int port) {
  lauf.portSetzen(port);
  core::aendereEinstellungen([port](core::Einstellungen& e) { e.Port = port; });
}

class Neuverbindung {
 public:
  Neuverbindung(Leitung& l, const Portzyklus& zyklus, const core::Laufzustand& lauf, std::uint64_t trennungen,
                Anmeldesperre* sperre)
      : l_(l), zyklus_(zyklus), lauf_(lauf), trennungen_(trennungen), sperre_(sperre), nr_(std::to_string(l.nummer())),
        kanal_(core::LeitungsKanal(l.nummer())) {}

  void ausfuehren() {
    // Another line's login was refused in this run: this one would be too.
    if (sperre_ && sperre_->gesperrt()) return aufgeben(false);
    zeigen(lauf_, kanal_, "Verbinden zum Usenet Server " + nr_ + "...");
    const int startPort = lauf_.port();
    if (versuch(startPort)) return erfolg();
    if (abgelehnt()) return aufgeben(true);
    zeigen(lauf_, kanal_, zeile("Versuche erneute Verbindung !"));

    if (l_.statusCode() == 502) {
      for (const char* grund : {"Too many connections", "No accountsharing"}) {
        if (!enthaelt(l_.letzteAntwort(), grund)) continue;
        zeigen(lauf_, kanal_, "Warte 60 Sekunden auf den Verbindungsabbau der Gegenstelle !");
        const auto zv = core::zeitvorgaben();
        if (core::warteBis([this] { return stoppen(lauf_); }, zv.zuVieleVerbindungen)) return aufgeben(false);
      }
      return aufgeben(true);
    }

    for (int k = 1; k <= 2; ++k) {
      if (stoppen(lauf_)) return aufgeben(false);
      const int port = !lauf_.einstellungen()->PortSSL ? naechsterPort(lauf_.port(), zyklus_) : startPort;
      setzePort(lauf_, port);
      if (versuch(port)) return erfolg();
      if (abgelehnt()) return aufgeben(true);
      zeigen(lauf_, kanal_, zeile("Versuche erneute Verbindung !"));
    }
    aufgeben(true);
  }

 private:
  bool versuch(int port) {
    port_ = port;
    // No attempt may be judged by the code of an earlier request: one that
    // got no reply at all must not pass for a success.
    l_.setzeStatusCode(0);
    l_.verbinden(port, zyklus_, *lauf_.einstellungen());
    return erfolgreich(l_.statusCode());
  }

  // The server refused the login itself: another attempt would only be
  // refused again.
  bool abgelehnt() {
    if (!l_.anmeldungAbgelehnt()) return false;
    if (sperre_) sperre_->sperren(l_.nummer(), l_.letzteAntwort());
    return true;
  }

  std::string zeile(const std::string& ausgang) const {
    return "Verbindung " + nr_ + " zum Usenet System fehlgeschlagen. Port: " + std::to_string(port_) + ", " +
           ausgang + " (" + std::to_string(l_.statusCode()) + ") " + l_.letzteAntwort();
  }

  void erfolg() {
    zeigen(lauf_, kanal_, "Verbindung " + nr_ + " zum Usenet System hergestellt. Port: " + std::to_string(port_) + ", (" +
           std::to_string(l_.statusCode()) + ") " + l_.letzteAntwort());
    // An abort of all lines that came while this one connected may have
    // closed the new connection: the line asks again.
    l_.zustand().neuVerbinden.erfuellen(trennungen_);
  }

  void aufgeben(bool melden) {
    if (melden) zeigen(lauf_, kanal_, zeile("Verbindung kann nicht hergestellt werden !"));
    l_.zustand().neuVerbinden.behalten();
  }

  Leitung& l_;
  const Portzyklus& zyklus_;
  const core::Laufzustand& lauf_;
  const std::uint64_t trennungen_;
  Anmeldesperre* const sperre_;
  const std::string nr_;
  const core::Logkanal kanal_;
  int port_ = 0;
};

}  // namespace

void LeitungNeuVerbinden(Leitung& leitung, const Portzyklus& zyklus, const core::Laufzustand& lauf,
                         std::uint64_t trennungen, Anmeldesperre* sperre) {
  try {
    Neuverbindung(leitung, zyklus, lauf, trennungen, sperre).ausfuehren();
  } catch (const std::exception&) {
    leitung.zustand().neuVerbinden.behalten();
  }
  // A line left unconnected waits longer before its next reconnect; one
  // left by a stop did not fail.
  if (leitung.zustand().neuVerbinden.load() && !stoppen(lauf)) leitung.zustand().fehlerFolge.fehlschlag();
  if (debug(lauf)) core::StatusMelden("");
}

bool keineLeitungVerbindbar(const LeitungsTabelle& leitungen, const OhneVerbindung& ohneVerbindung) {
  for (std::size_t i = 0; i < leitungen.size(); ++i) {
    const Leitung& l = *leitungen[i];
    // Lines without a client keep their flag from the line reset.
    if (!l.zustand().neuVerbinden.load()) return false;
    if (l.hatKlient() && !ohneVerbindung[i]) return false;
  }
  return true;
}

WaechterEnde LeitungenUeberwachen(LeitungsTabelle& leitungen, const Portzyklus& zyklus, core::Laufzustand& lauf,
                                  Anmeldesperre* sperre) {
  const auto gesperrt = [sperre] { return sperre && sperre->gesperrt(); };
  // The request count of each line at the watchdog's last attempt on it: a
  // line it could not connect is not tried again before the next pass.
  std::array<std::uint64_t, core::kMaxLeitungen> versucht;
  versucht.fill(UINT64_MAX);
  // A line that keeps failing waits out its pause before the next reconnect.
  const auto faellig = [](const Leitung& l) { return Fehlerfolge::Uhr::now() >= l.zustand().fehlerFolge.faelligAb(); };
  // A line with a client asks for a connection that the watchdog has not yet
  // tried; one still busy with an aborted download waits until it returns.
  const auto gewuenscht = [&] {
    if (gesperrt()) return false;
    for (std::size_t i = 0; i < leitungen.size(); ++i) {
      const Leitung& l = *leitungen[i];
      const LeitungsZustand& z = l.zustand();
      if (l.hatKlient() && z.neuVerbinden.load() && !z.arbeitet.load() && z.neuVerbinden.anfragen() != versucht[i] &&
          faellig(l))
        return true;
    }
    return false;
  };
  try {
    while (!lauf.StartLeitungenStop.load()) {
      const auto zv = core::zeitvorgaben();
      // Idle: paused, the wait ends as soon as the run awaits an
      // acknowledgement (a stopped run that has not yet ended the watchdog
      // keeps it acknowledging, not spinning); active, as soon as a line asks
      // for a connection.
      core::warteBis(
          [&] {
            if (lauf.LeitungenPause.load())
              return lauf.StartLeitungenStop.load() || !lauf.LeitungenPauseBestaetigt.load();
            return stoppen(lauf) || gewuenscht();
          },
          zv.wachdogTakt);
      bool pause = lauf.LeitungenPause.load();
      while (!pause) {
        // Before each pass; a pause ends the wait and is acknowledged at once.
        core::warteBis([&] { return stoppen(lauf) || lauf.LeitungenPause.load() || gewuenscht(); },
                       zv.wachdogDurchgang);
        if (stoppen(lauf)) return WaechterEnde::Gestoppt;
        if (lauf.LeitungenPause.load()) break;
        bool vollstaendig = true;
        // The lines of this pass known not to connect: the reconnect failed,
        // or the line waits out its pause and fails on after the longest
        // one. A line flagged again by a failed article after it connected
        // is not among them, nor is one whose aborted download may still be
        // returning on its client (it waits until that has).
        OhneVerbindung ohneVerbindung{};
        for (int n = 1; n <= core::kMaxLeitungen; ++n) {
          const auto i = static_cast<std::size_t>(n - 1);
          Leitung& l = *leitungen[i];
          LeitungsZustand& z = l.zustand();
          if (l.hatKlient() && z.neuVerbinden.load() && !z.arbeitet.load()) {
            if (gesperrt()) {
              ohneVerbindung[i] = true;
            } else if (!faellig(l)) {
              ohneVerbindung[i] = z.fehlerFolge.ohneFortschritt();
            } else {
              versucht[i] = z.neuVerbinden.anfragen();
              LeitungNeuVerbinden(l, zyklus, lauf, z.neuVerbinden.trennungen(), sperre);
              ohneVerbindung[i] = z.neuVerbinden.load() && z.neuVerbinden.anfragen() == versucht[i];
            }
          }
          if (n < core::kMaxLeitungen) {
            if (stoppen(lauf)) return WaechterEnde::Gestoppt;
            if (lauf.LeitungenPause.load()) {
              vollstaendig = false;
              break;
            }
          }
        }
        if (vollstaendig && keineLeitungVerbindbar(leitungen, ohneVerbindung)) return WaechterEnde::KeineLeitung;
        pause = lauf.LeitungenPause.load();
      }
      lauf.LeitungenPauseBestaetigt = true;
    }
  } catch (const std::exception&) {
    lauf.LeitungenPause = false;
    lauf.StartLeitungenStop = true;
  }
  return WaechterEnde::Gestoppt;
}

}  // namespace zelvarin::lines
