#include "services/NzbPool.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::services {
namespace fs = std::filesystem;
using platform::FtpArt;
using platform::FtpKlient;

namespace {

std::mutex tempMutex;
fs::path tempOrdner;  // guarded by tempMutex

bool schreibeLokal(const fs::path& datei, const std::string& utf8) {
  return platform::dateiAtomarSchreiben(datei, platform::utf8ToCp1252(utf8), nullptr, 0600);
}

void entfernen(const fs::path& p) {
  std::error_code fc;
  fs::remove(p, fc);
}

bool pfadNoetig(const std::string& verzeichnis) { return !verzeichnis.empty() && verzeichnis != "/"; }

// Changes into the pool's directory below the login folder; true when it is
// the login folder itself.
bool inPoolOrdner(FtpKlient& ftp, const PoolEintrag& pool) {
  return !pfadNoetig(pool.verzeichnis) || ftp.ordnerWechseln(pool.verzeichnis);
}

// A temporary file name in the private folder; empty when there is none.
fs::path tempDatei(const std::string& name) {
  const fs::path ordner = NZBPoolTempDatei();
  return ordner.empty() ? fs::path() : ordner / name;
}

}  // namespace

fs::path NZBPoolTempDatei() {
  std::lock_guard lock(tempMutex);
  std::error_code fc;
  if (!tempOrdner.empty() && fs::is_directory(tempOrdner, fc)) return tempOrdner;
  std::string muster = (fs::temp_directory_path(fc) / "zelvarin-nzbpool-XXXXXX").string();
  tempOrdner = mkdtemp(muster.data()) ? fs::path(muster) : fs::path();
  return tempOrdner;
}

void NZBPoolTempLoeschen() {
  std::lock_guard lock(tempMutex);
  if (tempOrdner.empty()) return;
  std::error_code fc;
  fs::remove_all(tempOrdner, fc);
  tempOrdner.clear();
}

// One login for one operation (or one row of it); known to `abbrechen` while it lives.
class NzbPool::Sitzung {
 public:
  Sitzung(NzbPool& pool, const platform::FtpKonto& konto) : pool_(pool), ftp_(konto, pool.limits_) {
    std::lock_guard lock(pool_.m_);
    pool_.laufend_ = &ftp_;
    if (pool_.abbruch_.load()) ftp_.abbrechen();
  }
  ~Sitzung() {
    {
      std::lock_guard lock(pool_.m_);
      pool_.laufend_ = nullptr;
    }
    ftp_.trennen();
  }
  FtpKlient& ftp() { return ftp_; }

 private:
  NzbPool& pool_;
  FtpKlient ftp_;
};

NzbPool::NzbPool(platform::FtpKonto indexKonto, platform::FtpZeitlimits limits)
    : indexKonto_(std::move(indexKonto)), limits_(limits) {}

void NzbPool::beginnen() { abbruch_.store(false); }

void NzbPool::abbrechen() {
  std::lock_guard lock(m_);
  abbruch_.store(true);
  if (laufend_) laufend_->abbrechen();
}

std::unique_ptr<NzbPool::Sitzung> NzbPool::verbinden(const platform::FtpKonto& konto, const std::string& statusText,
                                                     PoolRueckmeldung& r) {
  r.status(statusText);
  auto s = std::make_unique<Sitzung>(*this, konto);
  const bool ok = konto.port > 0 && s->ftp().verbinden();
  r.status("");
  if (!ok) return nullptr;
  return s;
}

// --- the index --------------------------------------------------------------

std::optional<std::string> NzbPool::indexHolen(FtpKlient& ftp, PoolRueckmeldung& r, bool mitMeldung) {
  constexpr const char* kFehler = "Herunterladen des NZB-Pool-Index ist fehlgeschlagen...";
  std::string inhalt;
  bool ok = ftp.aktuellerOrdner() == std::string("/") + kPoolIndexOrdner || ftp.ordnerWechseln(kPoolIndexOrdner);
  if (ok) {
    r.status("Herunterladen des NZB-Pool-Index...");
    ok = static_cast<bool>(ftp.holenText(kPoolIndexDatei, inhalt, FtpArt::Binaer, 16u << 20));
    if (ok) r.status("Fertig mit Herunterladen des NZB-Pool-Index...");
  }
  if (!ok) {
    r.status(kFehler);
    if (mitMeldung) r.meldung(kFehler);
    return std::nullopt;
  }
  return inhalt;
}

std::optional<std::vector<PoolEintrag>> NzbPool::PoolIndexLaden(PoolRueckmeldung& r) {
  auto s = verbinden(indexKonto_, "Verbindung zum NZB-Pool-Index wird aufgebaut...", r);
  if (!s) {
    r.status("Verbindung zum NZB-Pool-Index fehlgeschlagen !");
    return std::nullopt;
  }
  const auto inhalt = indexHolen(s->ftp(), r, false);
  if (!inhalt) return std::nullopt;
  r.status("");
  return PoolIndexLesen(*inhalt);
}

std::optional<std::vector<PoolEintrag>> NzbPool::PoolIndexErweitern(const PoolEintrag& neu, PoolRueckmeldung& r) {
  if (!PoolFelderZulaessig(neu)) {
    r.meldung(kFeldUnzulaessig);
    return std::nullopt;
  }
  auto s = verbinden(indexKonto_, "Verbindung zum NZB-Pool-Index wird aufgebaut...", r);
  if (!s) {
    r.meldung("Verbindung zum NZB-Pool-Index fehlgeschlagen !");
    r.status("Verbindung zum NZB-Pool-Index fehlgeschlagen !");
    return std::nullopt;
  }
  const auto inhalt = indexHolen(s->ftp(), r, true);
  if (!inhalt) return std::nullopt;
  auto index = PoolIndexLesen(*inhalt);
  index.push_back(neu);
  const fs::path temp = tempDatei("NZBPoolIndex");
  const bool ok = !temp.empty() &&
                  platform::dateiAtomarSchreiben(temp, core::StruckturdatenText(PoolIndexTabelle(index), ';'), nullptr,
                                                 0600) &&
                  s->ftp().ersetzen(temp, kPoolIndexDatei, FtpArt::Binaer);
  entfernen(temp);
  if (!ok) {
    constexpr const char* kFehler = "Speichern des NZB-Pool-Index ist fehlgeschlagen !";
    r.meldung(kFehler);
    r.status(kFehler);
    return std::nullopt;
  }
  r.meldung("Anlage des NZB-Pool im Index war erfolgreich !");
  r.status("Anlage des NZB-Pool im Index war erfolgreich !");
  return index;
}

// --- searches ---------------------------------------------------------------

void NzbPool::tagListen(FtpKlient& ftp, const std::string& ordner, const PoolSuchworte& worte,
                        const std::string& poolName, PoolRueckmeldung& r) {
  std::vector<platform::FtpEintrag> liste;
  TNZBPoolGesamt PoolDateien;
  if (!ftp.liste(liste)) return;
  PoolDateien.reserve(liste.size());
  for (const auto& e : liste)
    if (!e.ordner) PoolDateien.push_back(PoolDateiAus(e));
  auto zeilen = PoolErgebnisse(PoolDateien, ordner, worte, poolName, &abbruch_);
  if (!zeilen.empty()) r.ergebnisse(std::move(zeilen));
}

void NzbPool::PoolTagSuche(const PoolEintrag& pool, const std::string& ordner, const std::string& suchworte,
                           PoolRueckmeldung& r) {
  auto s = verbinden(PoolKonto(pool), "Verbindung zu der NZB-Pool Suche wird aufgebaut (Suche starten)...", r);
  if (!s) {
    if (abbruch_.exchange(false)) return;  // aborted before the login finished
    r.status("Verbindung zum NZB-Pool Suche fehlgeschlagen !");
    r.meldung("Verbindung zum NZB-Pool Suche fehlgeschlagen !");
    return;
  }
  FtpKlient& ftp = s->ftp();
  inPoolOrdner(ftp, pool);
  // The folder exists when we can go in and back up again.
  const bool vorhanden = ftp.ordnerWechseln(ordner) && ftp.ordnerWechseln("..");
  if (!vorhanden || !ftp.ordnerWechseln(ordner)) {
    if (abbruch_.load()) return;
    r.status("Für dieses Datum gibt es keine NZB-Files zum Anzeigen.");
    r.meldung("Für dieses Datum gibt es keine NZB-Files zum Anzeigen.");
    return;
  }
  std::vector<platform::FtpEintrag> liste;
  if (!ftp.liste(liste)) {
    if (abbruch_.load()) return;
    r.status("NZB Daten konnten nicht aus der NZB-Pool Suche gelesen werden !");
    r.meldung("NZB Daten konnten nicht aus der NZB-Pool Suche gelesen werden !");
    return;
  }
  s.reset();  // the listing is all we need from the server
  TNZBPoolGesamt PoolDateien;
  PoolDateien.reserve(liste.size());
  for (const auto& e : liste)
    if (!e.ordner) PoolDateien.push_back(PoolDateiAus(e));
  auto zeilen = PoolErgebnisse(PoolDateien, ordner, PoolSuchworte(suchworte), pool.name, &abbruch_);
  if (!zeilen.empty()) r.ergebnisse(std::move(zeilen));
  abbruch_.store(false);
}

void NzbPool::PoolGesamtSuche(const PoolEintrag& pool, int tage, std::chrono::sys_days heute,
                              const std::string& suchworte, PoolRueckmeldung& r) {
  auto s = verbinden(PoolKonto(pool), "Verbindung zu der NZB-Pool Suche wird aufgebaut (Suche starten)...", r);
  if (!s) {
    if (abbruch_.exchange(false)) return;  // aborted before the login finished
    r.meldung("Verbindung zum NZB-Pool Suche fehlgeschlagen !");
    r.status("Verbindung zum NZB-Pool Suche fehlgeschlagen !");
    return;
  }
  FtpKlient& ftp = s->ftp();
  inPoolOrdner(ftp, pool);
  const PoolSuchworte worte(suchworte);
  for (const auto& ordner : PoolGesamtOrdner(heute, tage)) {
    const bool ok = static_cast<bool>(ftp.ordnerWechseln(ordner));
    if (ok) tagListen(ftp, ordner, worte, pool.name, r);
    if (abbruch_.load()) break;
    if (!ok || !ftp.ordnerWechseln(".."))
      r.status("Für das Datum " + ordner + " sind keine Daten in der NZB-Pool Suche vorhanden.");
  }
  abbruch_.store(false);
  r.status("");
}

// --- uploads ----------------------------------------------------------------

HochladenAusgang NzbPool::NZBHochladen(const PoolEintrag& pool, const std::vector<fs::path>& dateien,
                                       const std::string& heute, PoolRueckmeldung& r) {
  auto s = verbinden(PoolKonto(pool), "Verbindung zu der NZB-Pool Suche wird aufgebaut (NZB-Files Hochladen)...", r);
  if (!s) {
    if (abbruch_.exchange(false)) return HochladenAusgang::NichtsVerarbeitet;
    r.status("Verbindung zum NZB-Pool Suche fehlgeschlagen !");
    return HochladenAusgang::KeineVerbindung;
  }
  FtpKlient& ftp = s->ftp();
  if (!inPoolOrdner(ftp, pool)) {
    r.status("Wechseln in das Verzeichnis " + pool.verzeichnis + " auf " + pool.name + " fehlgeschlagen !");
    return HochladenAusgang::KeineVerbindung;
  }
  r.hauptLog("Hochladen des NZB-Files wird gestartet...");
  // Today's folder: made when going in and back up fails, then tried once more.
  auto tagesordner = [&] { return ftp.ordnerWechseln(heute) && ftp.ordnerWechseln(".."); };
  if (!tagesordner() && !(ftp.ordnerAnlegen(heute), tagesordner())) {
    r.status("Aktuelles Verzeichnis konnte nicht angelegt werden !");
    return HochladenAusgang::KeineVerbindung;
  }
  ftp.ordnerWechseln(heute);
  std::vector<platform::FtpEintrag> liste;
  if (!ftp.liste(liste)) liste.clear();
  std::vector<std::string> vorhanden;
  for (const auto& e : liste) vorhanden.push_back(platform::asciiUpper(e.name));

  auto ausgang = HochladenAusgang::NichtsVerarbeitet;
  for (const auto& datei : dateien) {
    if (abbruch_.exchange(false)) break;
    const std::string name = datei.filename().string();
    const std::string gross = platform::asciiUpper(name);
    bool schonDa = false;
    for (const auto& v : vorhanden) schonDa = schonDa || v.find(gross) != std::string::npos;
    if (schonDa) continue;
    ausgang = HochladenAusgang::Hochgeladen;
    r.status("Hochladen des NZB-Files " + name + "...");
    if (ftp.ablegen(datei, name, FtpArt::Binaer)) {
      r.status("Fertig mit dem Hochladen des NZB-Files " + name + "...");
    } else {
      r.status("Hochladen des NZB-Files " + name + " fehlgeschlagen !");
      ausgang = HochladenAusgang::Fehlgeschlagen;
    }
    r.status("");
  }
  switch (ausgang) {
    case HochladenAusgang::Hochgeladen:
      r.meldung("Dateien hochgeladen !");
      r.status("Hochladen des NZB-Files ist beendet...");
      break;
    case HochladenAusgang::Fehlgeschlagen:
      r.meldung("Hochladen eines NZB-Files fehlgeschlagen !");
      r.status("Hochladen eines NZB-Files fehlgeschlagen !");
      break;
    default:
      r.meldung("Dateien sind schon in der NZB-Pool Suche vorhanden. Es wurden keine Dateien verarbeitet !");
      r.status("Dateien sind schon in der NZB-Pool Suche vorhanden. Es wurden keine Dateien verarbeitet !");
      break;
  }
  abbruch_.store(false);
  r.status("");
  return ausgang;
}

// --- fetching into the transfer list ----------------------------------------

namespace {

// The row's folder and file name: the path up to its first "/" and the rest.
std::pair<std::string, std::string> ordnerUndName(const std::string& pfad) {
  const auto schnitt = pfad.find('/');
  if (schnitt == std::string::npos) return {"", pfad};
  return {pfad.substr(0, schnitt), pfad.substr(schnitt + 1)};
}

const PoolEintrag& poolDerZeile(const std::vector<PoolEintrag>& index, const std::string& server,
                                PoolEintrag& aktuell) {
  if (const PoolEintrag* p = PoolSuchen(index, server)) aktuell = *p;
  return aktuell;
}

}  // namespace

std::vector<std::size_t> NzbPool::NZBZumDownload(const std::vector<PoolErgebnis>& zeilen,
                                                 const std::vector<PoolEintrag>& index, PoolEintrag& aktuell,
                                                 const Importieren& importieren, PoolRueckmeldung& r) {
  std::vector<std::size_t> erledigt;
  for (std::size_t i = 0; i < zeilen.size() && !abbruch_.load(); ++i) {
    const PoolErgebnis& zeile = zeilen[i];
    const PoolEintrag& pool = poolDerZeile(index, zeile.server, aktuell);
    auto s = verbinden(PoolKonto(pool),
                       "Verbindung zu der NZB-Pool Suche wird aufgebaut (Download starten auf " + pool.name + ")...", r);
    if (!s) {
      r.status("Verbindung zum NZB-Pool Suche fehlgeschlagen (" + pool.name + ")!!");
      continue;
    }
    FtpKlient& ftp = s->ftp();
    inPoolOrdner(ftp, pool);
    r.status("Herunterladen des NZB-Files " + zeile.pfad + " auf " + pool.name + "...");
    const std::int64_t groesse = GroesseAusText(zeile.groesse);
    const auto [ordner, name] = ordnerUndName(zeile.pfad);
    const fs::path temp = NZBPoolTempDatei();
    const fs::path ziel =
        temp.empty() ? fs::path() : platform::ftpLokalerPfad(temp, name).value_or(temp / "NZBPool.nzb");
    r.fortschritt(0, groesse);
    const bool geholt = !ziel.empty() && (ordner.empty() || ftp.ordnerWechseln(ordner)) &&
                        ftp.holen(name, ziel, FtpArt::Binaer,
                                  [&](std::int64_t bisher, std::int64_t) { r.fortschritt(bisher, groesse); });
    r.fortschritt(0, 0);
    if (geholt) {
      r.status("Fertig mit Herunterladen des NZB-Files " + zeile.pfad + " auf " + pool.name + "...");
      s.reset();
      r.status("Übertragen des NZB Files in die Transferliste...");
      importieren(ziel);
      r.status("Fertig mit Übertragen des NZB Files in die Transferliste...");
      r.status("");
    } else {
      r.status("Herunterladen des NZB-Files " + zeile.pfad + " auf " + pool.name + " ist fehlgeschlagen...");
    }
    erledigt.push_back(i);
    if (!ziel.empty()) entfernen(ziel);
  }
  r.status("");
  return erledigt;
}

// --- ratings ----------------------------------------------------------------

std::string NzbPool::BewertungLesen(const std::vector<PoolErgebnis>& zeilen, const std::vector<PoolEintrag>& index,
                                    PoolEintrag& aktuell, PoolRueckmeldung& r) {
  std::string memo;
  for (const auto& zeile : zeilen) {
    if (!zeile.bewertung) continue;
    const PoolEintrag& pool = poolDerZeile(index, zeile.server, aktuell);
    memo = pool.beschreibung;
    auto s = verbinden(PoolKonto(pool),
                       "Verbindung zu der NZB-Pool Suche wird aufgebaut (Bewertung ansehen auf " + pool.name + ")...",
                       r);
    if (!s) {
      r.status("Verbindung zum NZB-Pool Suche fehlgeschlagen (" + pool.name + ")!!");
      break;
    }
    FtpKlient& ftp = s->ftp();
    inPoolOrdner(ftp, pool);
    r.status("Herunterladen des NZB-Bewertung-Files von " + pool.name + "...");
    const auto [ordner, name] = ordnerUndName(BewertungDateiname(zeile.pfad));
    std::string inhalt;
    if ((ordner.empty() || ftp.ordnerWechseln(ordner)) && ftp.holenText(name, inhalt, FtpArt::Binaer, 16u << 20)) {
      r.status("Fertig mit Herunterladen des NZB-Bewertung-Files von " + pool.name + "...");
      memo = platform::cp1252ToUtf8(inhalt);
    } else {
      r.status("Herunterladen des NZB-Bewertung-Files von " + pool.name + " ist fehlgeschlagen...");
      break;
    }
  }
  return memo;
}

BewertungAusgang NzbPool::BewertungSchreiben(const std::string& bewertungDatei, const std::string& poolName,
                                             const std::string& text, const std::vector<PoolEintrag>& index,
                                             PoolEintrag& aktuell, PoolRueckmeldung& r) {
  if (text.empty()) return BewertungAusgang::KeinText;
  const PoolEintrag& pool = poolDerZeile(index, poolName, aktuell);
  auto s = verbinden(PoolKonto(pool),
                     "Verbindung zu der NZB-Pool Suche wird aufgebaut (Bewertung schreiben auf " + pool.name + ")...",
                     r);
  if (!s) {
    r.status("Verbindung zur NZB-Pool Suche fehlgeschlagen (" + pool.name + ")!!");
    return BewertungAusgang::KeineVerbindung;
  }
  FtpKlient& ftp = s->ftp();
  const auto [ordner, name] = ordnerUndName(bewertungDatei);
  if (!inPoolOrdner(ftp, pool) || !ftp.ordnerWechseln(ordner)) {
    r.status("Wechseln in das Verzeichnis " + ordner + " auf " + pool.name + " fehlgeschlagen !");
    r.status("");
    return BewertungAusgang::Fehlgeschlagen;
  }
  r.status("Herunterladen des NZB-Bewertung-Files von " + pool.name + "...");
  std::string alt;
  const auto geholt = ftp.holenText(name, alt, FtpArt::Binaer, 16u << 20);
  std::string puffer;
  if (geholt) {
    r.status("Fertig mit Herunterladen des NZB-Bewertung-Files von " + pool.name + "...");
    puffer = MitCrLf(platform::cp1252ToUtf8(alt));
  } else if (geholt.fehltAufServer) {
    r.status("Noch kein NZB-Bewertung-File vorhanden auf " + pool.name + ". Lege ein neues NZB-Bewertung-File an...");
  } else {
    // Anything but "not there" (a dropped line, a time-out) must not start a
    // new file over the ratings the server holds.
    r.status("Herunterladen des NZB-Bewertung-Files von " + pool.name + " ist fehlgeschlagen...");
    r.status("");
    return BewertungAusgang::Fehlgeschlagen;
  }
  const auto jetzt = std::time(nullptr);
  puffer += BewertungBlock(bewertungDatei, text, platform::datumAus(jetzt), platform::uhrzeitAus(jetzt));
  const fs::path temp = tempDatei("Bewertung.txt");
  const bool ok = !temp.empty() && schreibeLokal(temp, puffer) && ftp.ersetzen(temp, name, FtpArt::Binaer);
  entfernen(temp);
  r.status(ok ? "Fertig mit dem Hochladen des NZB-Bewertung-Files auf " + pool.name + "..."
              : "Hochladen des NZB-Bewertung-Files auf " + pool.name + " ist fehlgeschlagen !");
  r.status("");
  return ok ? BewertungAusgang::Gespeichert : BewertungAusgang::Fehlgeschlagen;
}

}  // namespace zelvarin::services
