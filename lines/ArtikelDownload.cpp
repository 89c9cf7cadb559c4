#include "lines/ArtikelDownload.h"

#include <optional>

#include "core/base/Logging.h"
#include "core/run/ArtikelAblage.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/MimeKopfZiel.h"
#include "lines/StatusAuswerten.h"

namespace zelvarin::lines {
namespace fs = std::filesystem;
namespace {

// The client's data lines into the hand-out's sink.
class SenkenZiel final : public NntpZiel {
 public:
  explicit SenkenZiel(core::ArtikelSenke& senke) : senke_(senke) {}
  void schreiben(const char* daten, std::size_t laenge) override { senke_.schreiben(daten, laenge); }

 private:
  core::ArtikelSenke& senke_;
};

class Artikelarbeit {
 public:
  Artikelarbeit(Leitung& l, const core::ArtikelAuftrag& a, ServerWissen& server, const core::Laufzustand& lauf)
      : l_(l), z_(l.zustand()), a_(a), server_(server), lauf_(lauf), nr_(std::to_string(l.nummer())),
        kanal_(core::LeitungsKanal(l.nummer())) {}

  core::ArtikelErgebnis ausfuehren() {
    const bool pruefen = a_.funktion == core::Funktion::Pruefung;
    if (pruefen)
      log("Prüfung von " + a_.messageId + " auf Leitung " + nr_ + " wird gestartet...");
    else
      log("Download von " + a_.messageId + " auf Leitung " + nr_ + " wird gestartet ...");

    const core::ArtikelErgebnis ergebnis = [&] {
      if (pruefen || !server_.ohneKopf.load())
        if (auto ausgang = kopfPhase(pruefen)) return *ausgang;
      return koerperPhase();
    }();
    // The server answered the article: the line's run of failures is over.
    // A reply that stops the run ends the line's work as a stop would.
    if ((ergebnis == core::ArtikelErgebnis::Fertig || ergebnis == core::ArtikelErgebnis::KopfFehlt) && !gestoppt())
      z_.fehlerFolge.zuruecksetzen();
    return ergebnis;
  }

 private:
  // 500: the server does not know the command at all.
  static constexpr int kBefehlUnbekannt = 500;

  // The head phase; none: go on with the body.
  std::optional<core::ArtikelErgebnis> kopfPhase(bool pruefen) {
    // A download asks for the body in the same breath: its reply follows the
    // head's without another round trip.
    kopfAnfordern(!pruefen);
    if (gestoppt()) return stopp();
    int code = l_.statusCode();
    log("Folgender Status ist aufgetreten (Artikelprüfung) : " + std::to_string(code));
    StatusKlasse klasse = StatusAuswerten(code, *lauf_.einstellungen());
    if (code == 220 || code == 221) {
      log("Artikelprüfung erfolgreich. Status : " + std::to_string(code) +
          (pruefen ? ". Ihr Download könnte angefordert werden !" : ". Ihr Download wird angefordert !"));
    } else if (pruefen && !haengt_) {
      log("Artikelprüfung nicht erfolgreich. Status : " + std::to_string(code) + ".");
      // Only an article the server says is missing is a failed check; a
      // passing fault of the line retries the article elsewhere.
      if (klasse == kKlasseFehlt) z_.fehler.fetch_add(1);
    }
    if (code == kBefehlUnbekannt && !haengt_) return ohneKopfbefehl(pruefen);
    if (code == 222 || haengt_) klasse = kKlasseNeuVerbinden;
    if (auto ausgang = nachKlasse(klasse, "Prüfung von ")) {
      if (pruefen && klasse == kKlasseFehlt) return core::ArtikelErgebnis::KopfFehlt;
      return *ausgang;
    }
    if (pruefen) {
      z_.belegt = false;
      return core::ArtikelErgebnis::Fertig;
    }
    return std::nullopt;
  }

  // A server without HEAD would answer every retry the same, so retrying
  // never ends: a download asks for the body alone from now on, a check
  // cannot be done on this server at all.
  std::optional<core::ArtikelErgebnis> ohneKopfbefehl(bool pruefen) {
    if (pruefen) {
      log("Der Server kennt den Befehl HEAD nicht, eine Prüfung der Artikel ist nicht möglich. "
                "Beende die Prüfung !");
      return core::ArtikelErgebnis::Stopp;
    }
    if (!server_.ohneKopf.exchange(true))
      log("Der Server kennt den Befehl HEAD nicht, Artikel werden ohne Kopfabfrage geladen");
    return std::nullopt;
  }

  core::ArtikelErgebnis koerperPhase() {
    const auto groesse = koerperAnfordern();
    if (gestoppt()) return stopp();
    const int code = l_.statusCode();
    log("Folgender Status ist aufgetreten (Artikeldownload) : " + std::to_string(code));
    StatusKlasse klasse = StatusAuswerten(code, *lauf_.einstellungen());
    if (code == 221 || haengt_) klasse = kKlasseNeuVerbinden;
    if (klasse == kKlasseErfolg && !groesse) {
      // The body was received but could not be stored.
      klasse = kKlasseNeuVerbinden;
    }
    if (klasse == kKlasseErfolg) {
      log("Artikeldownload erfolgreich. Status : " + std::to_string(code) + ". Ihr Download wurde abgeschlossen !");
      log("Artikel " + a_.cacheDatei.filename().string() + " wird im Cache gespeichert !");
    }
    if (auto ausgang = nachKlasse(klasse, "Download von ")) return *ausgang;
    if (!gestoppt()) z_.belegt = false;
    return core::ArtikelErgebnis::Fertig;
  }

  // A line of the line's own log.
  void log(const std::string& text) const { core::ThreadLogMelden(kanal_, text); }
  static void fehlerLog(const std::string& text) { core::ThreadLogMelden(core::Logkanal::FehlerLog, text); }
  bool gestoppt() const { return lauf_.DownloadGestoppt(); }

  // The wait for a request is the client's own: it returns when the reply is
  // complete, when nothing arrived for the limit, or when it was aborted.
  void kopfAnfordern(bool koerperVoraus) {
    l_.setzeStatusCode(0);
    haengt_ = false;
    z_.anfrageLaeuft = true;
    try {
      const auto k = klientFuerAnfrage();
      // A download keeps the MIME fields of the head with the body; a check
      // only counts the head's lines.
      MimeKopfZiel kopf;
      const std::uint16_t fehler = k->HeadByID(a_.messageId, koerperVoraus ? &kopf : nullptr, koerperVoraus);
      mimeKopf_ = kopf.mimeZeilen();
      anfrageAuswerten(fehler, "Die Prüfung");
    } catch (const std::exception& e) {
      abgebrochen("Die Prüfung", e.what());
    }
    anfrageEnde();
  }

  // The body streams into the sink the hand-out's place gives; it is stored
  // only when the reply is complete, every other outcome drops it.
  std::optional<std::uint64_t> koerperAnfordern() {
    l_.setzeStatusCode(0);
    haengt_ = false;
    std::optional<std::uint64_t> groesse;
    z_.anfrageLaeuft = true;
    try {
      if (!a_.ablage) throw NntpException("Der Auftrag hat kein Ziel");
      const std::unique_ptr<core::ArtikelSenke> senke = a_.ablage->oeffnen(a_, l_.nummer(), mimeKopf_);
      SenkenZiel ziel(*senke);
      const auto k = klientFuerAnfrage();
      const std::uint16_t fehler = k->BodyByID(a_.messageId, &ziel);
      if (anfrageAuswerten(fehler, "Der Download") && StatusAuswerten(k->StatusCode(), *lauf_.einstellungen()) == kKlasseErfolg &&
          k->StatusCode() != 221)
        groesse = senke->uebernehmen();
      anfrageFertig(z_, Anfrage::Koerper, groesse);
    } catch (const std::exception& e) {
      // A body cut short is never taken for a whole one.
      abgebrochen("Der Download", e.what());
    }
    anfrageEnde();
    return groesse;
  }

  std::shared_ptr<TSslNntpCli> klientFuerAnfrage() {
    auto k = l_.klient();
    if (!k) throw NntpException("Die Leitung hat keinen Client");
    l_.anfrageBeginnt();
    // A reply far larger than its article is cut, not written on.
    k->setDatenGrenze(a_.hoechstGroesse);
    // A stop that came before the request must not wait for its reply.
    if (gestoppt()) k->Abort();
    return k;
  }

  // True when the server answered; otherwise the failure is logged and the
  // request counts as hung.
  bool anfrageAuswerten(std::uint16_t fehler, const char* was) {
    if (l_.wurdeAbgebrochen()) {
      vonAussenAbgebrochen_ = true;
      abgebrochen(was, "Die Verbindung wurde abgebrochen");
      return false;
    }
    if (fehler == NntpFehlerZeitueberschreitung) {
      haenger();
      return false;
    }
    if (fehler >= 10000) {
      abgebrochen(was, l_.letzteAntwort());
      return false;
    }
    return true;
  }

  void abgebrochen(const std::string& was, const std::string& grund) {
    fehlerLog("Information: " + was + " auf Leitung " + nr_ + " wurde abgebrochen wegen folgendem Status : " + grund +
        " NNTP Status: " + std::to_string(l_.statusCode()));
    fehlerLog("Die Leitung " + nr_ + " wird getrennt und neu verbunden...");
    l_.setzeStatusCode(0);
    haengt_ = true;
  }

  // A request without progress for the whole limit: drop what it wrote and
  // close the line's connection.
  void haenger() {
    fehlerLog("Kritisch: Ein Download hängt auf Leitung " + nr_ + " mit folgendem NNTP Status: " +
        std::to_string(l_.statusCode()));
    fehlerLog("Die Leitung " + nr_ + " wird getrennt und neu verbunden...");
    // What the body wrote goes with its temporary file; it never had the
    // cache name.
    core::warteBis([this] { return gestoppt(); }, 2 * core::zeitvorgaben().haengerPause);
    l_.abbrechen();
    l_.setzeStatusCode(0);
    haengt_ = true;
    z_.anfrageLaeuft = false;
  }

  // After any request the line receives nothing, also when the reply never
  // reached its end.
  void anfrageEnde() { z_.zeilen = 0; }

  core::ArtikelErgebnis stopp() {
    log("Der Download wurde abgebrochen auf Leitung " + nr_ + "...");
    return core::ArtikelErgebnis::Fertig;
  }

  // The outcomes by status class; none means go on.
  std::optional<core::ArtikelErgebnis> nachKlasse(StatusKlasse klasse, const std::string& was) {
    const std::string fehlschlag = was + a_.messageId + " auf Leitung " + nr_ +
                                   " fehlgeschlagen. Rückmeldung: " + std::to_string(l_.statusCode()) + " " +
                                   l_.letzteAntwort();
    switch (klasse) {
      case kKlasseLeitungsfehler:
        log("Eine Leitungsstörung ist aufgetreten. Verbinde die Leitung neu und starte Download wieder ...");
        return zurueck();
      case kKlasseNeuVerbinden:
        log(fehlschlag);
        log("Leitung " + nr_ +
            " wird getrennt und in 5 Sekunden wieder hergestellt, da ein undefinierter Error aufgetreten ist ...");
        return zurueck();
      case kKlasseFehlt:
        log(fehlschlag);
        z_.belegt = false;
        return core::ArtikelErgebnis::Fertig;
      case kKlasseUnbekannt:
        log("Dieser Status ist unbekannt. Bitte dringend der Administration den Status mitteilen. Beende den Download !");
        return core::ArtikelErgebnis::Stopp;
      case kKlasseLimit:
        log("Ihr Downloadlimit ist erschöpft. Beende den Download !");
        return core::ArtikelErgebnis::LimitErreicht;
      default:
        return std::nullopt;
    }
  }

  core::ArtikelErgebnis zurueck() {
    // An abort of the run (the connection watch, the end of a run) is not
    // the line's failure.
    if (!vonAussenAbgebrochen_) z_.fehlerFolge.fehlschlag();
    z_.neuVerbinden = true;
    z_.belegt = false;
    return core::ArtikelErgebnis::Zurueck;
  }

  Leitung& l_;
  LeitungsZustand& z_;
  const core::ArtikelAuftrag& a_;
  ServerWissen& server_;
  const core::Laufzustand& lauf_;
  const std::string nr_;
  const core::Logkanal kanal_;
  bool haengt_ = false;
  std::string mimeKopf_;  // kept from the head for the cache file
  bool vonAussenAbgebrochen_ = false;
};

}  // namespace

core::ArtikelErgebnis DownloadArtikel(Leitung& leitung, const core::ArtikelAuftrag& auftrag, ServerWissen& server,
                                      const core::Laufzustand& lauf) {
  try {
    return Artikelarbeit(leitung, auftrag, server, lauf).ausfuehren();
  } catch (const std::exception& e) {
    core::ThreadLogMelden(core::Logkanal::FehlerLog, "Downloadinstanz wurde auf Leitung " +
                                                         std::to_string(leitung.nummer()) +
                                                         " abgebrochen wegen folgendem Fehler : " + e.what());
    leitung.zustand().zeilen = 0;
    leitung.zustand().neuVerbinden = true;
    leitung.zustand().belegt = false;
    return core::ArtikelErgebnis::Zurueck;
  }
}

}  // namespace zelvarin::lines
