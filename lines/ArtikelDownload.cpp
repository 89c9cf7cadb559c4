#include "lines/ArtikelDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/base/Logging.h"
#include "core/run/Direktausgabe.h"
#include "core/run/Downloadstatus.h"
#include "core/run/ZeitThread.h"
#include "core/run/Zeitvorgaben.h"
#include "lines/MimeKopfZiel.h"
#include "lines/StatusAuswerten.h"

namespace zelvarin::lines {
namespace fs = std::filesystem;
namespace {

// A body being written: the data lines go to a temporary file that becomes
// the cache file only when the body is complete and every write succeeded.
// The client's blocks go to the file as they are; only the short runs between
// two dot-stuffed lines are gathered first, so a block costs one write(2).
// There is no fsync: a cache file lost in a crash is fetched again, and one
// that was never renamed never counts.
class CacheSchreiber : public NntpZiel {
 public:
  CacheSchreiber(fs::path teil, fs::path ziel) : teil_(std::move(teil)), ziel_(std::move(ziel)) {
    fd_ = ::open(teil_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int fehler = errno;
      core::SchreibfehlerMelden(core::SchreibOrdner::Cache, teil_, fehler);
      throw std::system_error(fehler, std::generic_category(), "Die Datei " + teil_.string() + " kann nicht angelegt werden");
    }
    sammel_.reserve(kSammelGrenze);
  }
  ~CacheSchreiber() { verwerfen(); }
  CacheSchreiber(const CacheSchreiber&) = delete;
  CacheSchreiber& operator=(const CacheSchreiber&) = delete;

  void schreiben(const char* daten, std::size_t laenge) override {
    if (fd_ < 0) return;
    groesse_ += laenge;
    if (sammel_.size() + laenge <= kSammelGrenze) {
      sammel_.append(daten, laenge);
      return;
    }
    leeren();
    if (laenge < kSammelGrenze) sammel_.append(daten, laenge);
    else allesSchreiben(daten, laenge);
  }

  // Closes the file and gives it its cache name; none when it failed.
  std::optional<std::uint64_t> uebernehmen() {
    if (fd_ < 0) return std::nullopt;
    leeren();
    if (::close(fd_) != 0) fehlgeschlagen(errno);
    fd_ = -1;
    std::error_code ec;
    if (!fehler_) fs::rename(teil_, ziel_, ec);
    if (ec) fehlgeschlagen(ec.value());
    if (fehler_) {
      fs::remove(teil_, ec);
      return std::nullopt;
    }
    return groesse_;
  }

  // Closes the file and removes what was written.
  void verwerfen() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    fs::remove(teil_, ec);
  }

 private:
  static constexpr std::size_t kSammelGrenze = 1 << 16;

  void leeren() {
    if (sammel_.empty()) return;
    allesSchreiben(sammel_.data(), sammel_.size());
    sammel_.clear();
  }

  void allesSchreiben(const char* daten, std::size_t laenge) {
    while (laenge > 0 && !fehler_) {
      const ssize_t n = ::write(fd_, daten, laenge);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fehlgeschlagen(n < 0 ? errno : ENOSPC);
        return;
      }
      daten += n;
      laenge -= static_cast<std::size_t>(n);
    }
  }

  // A disk that takes no more stops the run: fetching on would fetch the
  // same articles again and again.
  void fehlgeschlagen(int fehler) {
    if (!fehler_) core::SchreibfehlerMelden(core::SchreibOrdner::Cache, teil_, fehler);
    fehler_ = true;
  }

  fs::path teil_, ziel_;
  int fd_ = -1;
  std::string sammel_;
  std::uint64_t groesse_ = 0;
  bool fehler_ = false;
};

// A body for the row's working file: held in memory until it is complete,
// then decoded there. What the working file does not take, and a body too
// large to hold, goes to the cache file instead.
class ArtikelSammler : public NntpZiel {
 public:
  ArtikelSammler(const core::ArtikelAuftrag& auftrag, fs::path teil)
      : auftrag_(auftrag), teil_(std::move(teil)), puffer_(threadPuffer()) {
    puffer_.clear();
  }
  ~ArtikelSammler() {
    if (puffer_.capacity() > kGrenze) puffer_.release();
  }
  ArtikelSammler(const ArtikelSammler&) = delete;
  ArtikelSammler& operator=(const ArtikelSammler&) = delete;

  void schreiben(const char* daten, std::size_t laenge) override {
    if (!schreiber_ && puffer_.size() + laenge > kGrenze) {
      schreiber_.emplace(teil_, auftrag_.cacheDatei);
      schreiber_->schreiben(reinterpret_cast<const char*>(puffer_.data()), puffer_.size());
      puffer_.clear();
    }
    if (schreiber_) schreiber_->schreiben(daten, laenge);
    else puffer_.append(daten, laenge);
  }

  // Stores the complete body; none when that failed.
  std::optional<std::uint64_t> uebernehmen() {
    if (schreiber_) return schreiber_->uebernehmen();
    std::string grund;
    const core::Aufnahme a = auftrag_.direkt->aufnehmen(auftrag_.messageId, puffer_.bytes(), &grund);
    if (a == core::Aufnahme::Genommen || a == core::Aufnahme::Vorhanden) return puffer_.size();
    CacheSchreiber schreiber(teil_, auftrag_.cacheDatei);
    schreiber.schreiben(reinterpret_cast<const char*>(puffer_.data()), puffer_.size());
    return schreiber.uebernehmen();
  }

 private:
  // Bodies of usual posts are well below this; the buffer of each line
  // thread is kept from one article to the next.
  static constexpr std::size_t kGrenze = std::size_t{16} << 20;

  static core::Bytepuffer& threadPuffer() {
    thread_local core::Bytepuffer puffer;
    return puffer;
  }

  const core::ArtikelAuftrag& auftrag_;
  fs::path teil_;
  core::Bytepuffer& puffer_;
  std::optional<CacheSchreiber> schreiber_;
};

bool gestoppt() { return core::DownloadGestoppt(); }

class Artikelarbeit {
 public:
  Artikelarbeit(Leitung& l, const core::ArtikelAuftrag& a, ServerWissen& server)
      : l_(l), z_(l.zustand()), a_(a), server_(server), nr_(std::to_string(l.nummer())),
        pp_(leitungsPrefix(l.nummer())) {}

  core::ArtikelErgebnis ausfuehren() {
    const bool pruefen = a_.funktion == core::Funktion::Pruefung;
    if (pruefen)
      log(pp_ + "Prüfung von " + a_.messageId + " auf Leitung " + nr_ + " wird gestartet...");
    else
      log(pp_ + "Download von " + a_.messageId + " auf Leitung " + nr_ + " wird gestartet ...");

    const core::ArtikelErgebnis ergebnis = [&] {
      if (pruefen || !server_.ohneKopf.load())
        if (auto ausgang = kopfPhase(pruefen)) return *ausgang;
      return koerperPhase();
    }();
    // The server answered the article: the line's run of failures is over.
    if (ergebnis != core::ArtikelErgebnis::Zurueck && !gestoppt()) z_.fehlerFolge.zuruecksetzen();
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
    log(pp_ + "Folgender Status ist aufgetreten (Artikelprüfung) : " + std::to_string(code));
    int klasse = StatusAuswerten(code);
    if (code == 220 || code == 221) {
      log(pp_ + "Artikelprüfung erfolgreich. Status : " + std::to_string(code) +
          (pruefen ? ". Ihr Download könnte angefordert werden !" : ". Ihr Download wird angefordert !"));
    } else if (pruefen && !haengt_) {
      log(pp_ + "Artikelprüfung nicht erfolgreich. Status : " + std::to_string(code) + ".");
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
      log(pp_ + "Der Server kennt den Befehl HEAD nicht, eine Prüfung der Artikel ist nicht möglich. "
                "Beende die Prüfung !");
      core::DownloadStatus = core::kDownloadStopp;
      return core::ArtikelErgebnis::Fertig;
    }
    if (!server_.ohneKopf.exchange(true))
      log(pp_ + "Der Server kennt den Befehl HEAD nicht, Artikel werden ohne Kopfabfrage geladen");
    return std::nullopt;
  }

  core::ArtikelErgebnis koerperPhase() {
    const auto groesse = koerperAnfordern();
    if (gestoppt()) return stopp();
    const int code = l_.statusCode();
    log(pp_ + "Folgender Status ist aufgetreten (Artikeldownload) : " + std::to_string(code));
    int klasse = StatusAuswerten(code);
    if (code == 221 || haengt_) klasse = kKlasseNeuVerbinden;
    if (klasse == kKlasseErfolg && !groesse) {
      // The body was received but could not be stored.
      klasse = kKlasseNeuVerbinden;
    }
    if (klasse == kKlasseErfolg) {
      log(pp_ + "Artikeldownload erfolgreich. Status : " + std::to_string(code) + ". Ihr Download wurde abgeschlossen !");
      log(pp_ + "Artikel " + a_.cacheDatei.filename().string() + " wird im Cache gespeichert !");
    }
    if (auto ausgang = nachKlasse(klasse, "Download von ")) return *ausgang;
    if (!gestoppt()) z_.belegt = false;
    return core::ArtikelErgebnis::Fertig;
  }

  static void log(const std::string& zeile) { core::ThreadLogMelden(zeile); }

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

  // The body goes to a temporary file that takes the cache name only when
  // the reply is complete; every other outcome removes it.
  std::optional<std::uint64_t> koerperAnfordern() {
    l_.setzeStatusCode(0);
    haengt_ = false;
    std::optional<std::uint64_t> groesse;
    z_.anfrageLaeuft = true;
    try {
      std::optional<CacheSchreiber> schreiber;
      std::optional<ArtikelSammler> sammler;
      NntpZiel* ziel;
      // A body with MIME fields from its head is no yEnc part: it goes to its
      // cache file behind them.
      if (a_.direkt && mimeKopf_.empty()) {
        ziel = &sammler.emplace(a_, teilDatei(a_.cacheDatei, l_.nummer()));
      } else {
        ziel = &schreiber.emplace(teilDatei(a_.cacheDatei, l_.nummer()), a_.cacheDatei);
        schreiber->schreiben(mimeKopf_.data(), mimeKopf_.size());
      }
      const auto k = klientFuerAnfrage();
      const std::uint16_t fehler = k->BodyByID(a_.messageId, ziel);
      if (anfrageAuswerten(fehler, "Der Download") && StatusAuswerten(k->StatusCode()) == kKlasseErfolg &&
          k->StatusCode() != 221)
        groesse = sammler ? sammler->uebernehmen() : schreiber->uebernehmen();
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
    log("00Information: " + was + " auf Leitung " + nr_ + " wurde abgebrochen wegen folgendem Status : " + grund +
        " NNTP Status: " + std::to_string(l_.statusCode()));
    log("00Die Leitung " + nr_ + " wird getrennt und neu verbunden...");
    l_.setzeStatusCode(0);
    haengt_ = true;
  }

  // A request without progress for the whole limit: drop what it wrote and
  // close the line's connection.
  void haenger() {
    log("00Kritisch: Ein Download hängt auf Leitung " + nr_ + " mit folgendem NNTP Status: " +
        std::to_string(l_.statusCode()));
    log("00Die Leitung " + nr_ + " wird getrennt und neu verbunden...");
    // What the body wrote goes with its temporary file; it never had the
    // cache name.
    core::warteBis(gestoppt, 2 * core::zeitvorgaben().haengerPause);
    l_.abbrechen();
    l_.setzeStatusCode(0);
    haengt_ = true;
    z_.anfrageLaeuft = false;
  }

  // After any request the line receives nothing, also when the reply never
  // reached its end.
  void anfrageEnde() { z_.zeilen = 0; }

  core::ArtikelErgebnis stopp() {
    log(pp_ + "Der Download wurde abgebrochen auf Leitung " + nr_ + "...");
    return core::ArtikelErgebnis::Fertig;
  }

  // The outcomes by status class; none means go on.
  std::optional<core::ArtikelErgebnis> nachKlasse(int klasse, const std::string& was) {
    const std::string fehlschlag = pp_ + was + a_.messageId + " auf Leitung " + nr_ +
                                   " fehlgeschlagen. Rückmeldung: " + std::to_string(l_.statusCode()) + " " +
                                   l_.letzteAntwort();
    switch (klasse) {
      case kKlasseLeitungsfehler:
        log(pp_ + "Eine Leitungsstörung ist aufgetreten. Verbinde die Leitung neu und starte Download wieder ...");
        return zurueck();
      case kKlasseNeuVerbinden:
        log(fehlschlag);
        log(pp_ + "Leitung " + nr_ +
            " wird getrennt und in 5 Sekunden wieder hergestellt, da ein undefinierter Error aufgetreten ist ...");
        return zurueck();
      case kKlasseFehlt:
        log(fehlschlag);
        z_.belegt = false;
        return core::ArtikelErgebnis::Fertig;
      case kKlasseUnbekannt:
        log(pp_ + "Dieser Status ist unbekannt. Bitte dringend der Administration den Status mitteilen. Beende den Download !");
        core::DownloadStatus = core::kDownloadStopp;
        return core::ArtikelErgebnis::Fertig;
      case kKlasseLimit:
        log(pp_ + "Ihr Downloadlimit ist erschöpft. Beende den Download !");
        core::DownloadStatus = core::kDownloadStopp;
        return core::ArtikelErgebnis::Fertig;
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
  const std::string nr_, pp_;
  bool haengt_ = false;
  std::string mimeKopf_;  // kept from the head for the cache file
  bool vonAussenAbgebrochen_ = false;
};

}  // namespace

std::string leitungsPrefix(int nummer) {
  char puffer[4];
  std::snprintf(puffer, sizeof puffer, "%02d", nummer);
  return puffer;
}

fs::path teilDatei(const fs::path& cacheDatei, int leitung) {
  fs::path teil = cacheDatei;
  teil += ".teil" + leitungsPrefix(leitung);
  return teil;
}

core::ArtikelErgebnis DownloadArtikel(Leitung& leitung, const core::ArtikelAuftrag& auftrag, ServerWissen& server) {
  try {
    return Artikelarbeit(leitung, auftrag, server).ausfuehren();
  } catch (const std::exception& e) {
    core::ThreadLogMelden("00Downloadinstanz wurde auf Leitung " + std::to_string(leitung.nummer()) +
                          " abgebrochen wegen folgendem Fehler : " + e.what());
    leitung.zustand().zeilen = 0;
    leitung.zustand().neuVerbinden = true;
    leitung.zustand().belegt = false;
    return core::ArtikelErgebnis::Zurueck;
  }
}

}  // namespace zelvarin::lines
