#include "core/run/ZeitThread.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/queue/TransferListe.h"
#include "core/run/Ereignisse.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {

// ---- Statusleiste ----

void Statusleiste::setzeZiel(std::shared_ptr<Ereignisse> ziel) {
  std::lock_guard lock(mutex_);
  ziel_ = std::move(ziel);
}

void Statusleiste::panel(int nummer, const std::string& text) {
  std::shared_ptr<Ereignisse> ziel;
  {
    std::lock_guard lock(mutex_);
    panels_[nummer] = text;
    ziel = ziel_;
  }
  if (ziel) ziel->panel(nummer, text);
}

std::string Statusleiste::panel(int nummer) const {
  std::lock_guard lock(mutex_);
  auto it = panels_.find(nummer);
  return it == panels_.end() ? std::string() : it->second;
}

void Statusleiste::gauge(int minimum, int maximum, int position) {
  {
    std::lock_guard lock(mutex_);
    min_ = minimum, max_ = maximum, pos_ = position;
  }
  gaugeMelden();
}

void Statusleiste::gaugeMaximum(int maximum) {
  {
    std::lock_guard lock(mutex_);
    max_ = maximum;
  }
  gaugeMelden();
}

void Statusleiste::gaugePosition(int position) {
  {
    std::lock_guard lock(mutex_);
    pos_ = position;
  }
  gaugeMelden();
}

void Statusleiste::gaugeMelden() {
  std::shared_ptr<Ereignisse> ziel;
  int mi, ma, po;
  {
    std::lock_guard lock(mutex_);
    ziel = ziel_;
    mi = min_, ma = max_, po = pos_;
  }
  if (ziel) ziel->gauge(mi, ma, po);
}

int Statusleiste::gaugeProzent() const {
  std::lock_guard lock(mutex_);
  if (max_ <= min_) return 0;
  return static_cast<int>(std::lround(100.0 * (pos_ - min_) / (max_ - min_)));
}

void Statusleiste::trayHinweis(const std::string& text) {
  std::shared_ptr<Ereignisse> ziel;
  {
    std::lock_guard lock(mutex_);
    hinweis_ = text;
    ziel = ziel_;
  }
  if (ziel) ziel->trayHinweis(text);
}

std::string Statusleiste::trayHinweis() const {
  std::lock_guard lock(mutex_);
  return hinweis_;
}

// ---- texts ----

std::string GeschwindigkeitText(double kbProSekunde) {
  return "ca. " + text::formatFestkomma(kbProSekunde, 1) + " KB/s";
}

std::string RestlaufzeitText(double bytes, double kbProSekunde) {
  long long stunden = 0, rest = 0;
  const double minuten = std::nearbyint(bytes / 1024.0 / kbProSekunde / 60.0);
  // Beyond the 32-bit range the estimate is meaningless: 0 and 0.
  if (std::isfinite(minuten) && minuten >= 0 && minuten <= std::numeric_limits<std::int32_t>::max()) {
    const auto m = static_cast<long long>(minuten);
    stunden = m / 60;
    rest = m - stunden * 60;
  }
  return "ca. " + std::to_string(stunden) + " Std. " + std::to_string(rest) + " min.";
}

std::string MegabyteText(double megabyte) { return text::formatDezimal(megabyte, 0) + " MB"; }

// ---- ZeitThread ----

ZeitThread::ZeitThread(const LeitungsPool& pool, const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf)
    : pool_(pool), liste_(liste), leiste_(leiste), lauf_(lauf) {}

ZeitThread::~ZeitThread() { beenden(); }

void ZeitThread::starten() {
  if (thread_.joinable()) return;
  lauf_.ZeitRechnungStop = false;
  thread_ = std::thread([this] { laufen(); });
}

void ZeitThread::beenden() {
  if (!thread_.joinable()) return;
  lauf_.ZeitRechnungStop = true;
  thread_.join();
}

void ZeitThread::laufen() {
  try {
    const auto takt = zeitvorgaben().geschwindigkeitTakt;
    while (!lauf_.ZeitRechnungStop.load()) {
      if (warteBis([this] { return lauf_.ZeitRechnungStop.load(); }, takt)) break;
      ZeitBerechnen();
    }
  } catch (const std::exception& e) {
    // A panel or a line that fails ends the reckoning, never the program.
    FehlerLogZeile("Die Zeitberechnung wurde beendet: " + std::string(e.what()));
    lauf_.ZeitRechnungStop = true;
  }
  leiste_.panel(kPanelGeschwindigkeit, "(0 L) 0.00 KB/s");
  leiste_.panel(kPanelRestzeit, "0 Std. 0 min.");
}

void ZeitThread::ZeitBerechnen() {
  double speed = 0;
  int aktiv = 0;
  for (int n = 1; n <= kMaxLeitungen; ++n) {
    const LeitungsStand s = pool_.stand(n);
    speed += s.geschwindigkeit;
    aktiv += std::max(0, s.aktiv);
  }
  const std::string geschwindigkeit = GeschwindigkeitText(speed);
  const bool pruefung = lauf_.Pruefmodus.load();
  if (!pruefung && speed <= 0) return;  // the panels keep their texts
  const std::string restzeit =
      pruefung ? "0 Std. 0 min." : RestlaufzeitText(static_cast<double>(liste_.GesamtDownloadGroesse()), speed);
  leiste_.panel(kPanelRestzeit, restzeit);
  const std::string panel3 = "(" + std::to_string(aktiv) + " L) " + geschwindigkeit;
  leiste_.panel(kPanelGeschwindigkeit, panel3);
  leiste_.trayHinweis("Status : " + std::to_string(leiste_.gaugeProzent()) + " Prozent\r\nGesamtgröße : " +
                      leiste_.panel(kPanelGroesse) + "\r\nSpeed : " + panel3 + "\r\nRestzeit : " + restzeit);
}

// ---- FestplattenWache ----

namespace {
constexpr const char* kKeinPlatzDownload = "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !";
constexpr const char* kKeinPlatzCache = "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !";
}  // namespace

FestplattenWache::FestplattenWache(const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf,
                                   FreierPlatz freierPlatz, std::function<void()> nachPruefung)
    : liste_(liste),
      leiste_(leiste),
      lauf_(lauf),
      freierPlatz_(freierPlatz ? std::move(freierPlatz) : FreierPlatz(platform::freierPlatz)),
      nachPruefung_(std::move(nachPruefung)) {}

FestplattenWache::~FestplattenWache() { beenden(); }

void FestplattenWache::starten() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] {
    const auto takt = zeitvorgaben().festplattenTakt;
    std::unique_lock lock(mutex_);
    while (!cv_.wait_for(lock, takt, [this] { return stop_; })) {
      lock.unlock();
      FestplattePruefen();
      lock.lock();
    }
  });
}

void FestplattenWache::beenden() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

bool FestplattenWache::ordnerPruefen(const std::string& ordner, const char* warnung) {
  std::error_code fehler;
  const bool vorhanden = !ordner.empty() && std::filesystem::is_directory(ordner, fehler);
  const bool gewarnt = LetzteMeldung() == warnung;
  if (!vorhanden) {
    if (!gewarnt) {
      StatusMelden(warnung);
      return false;
    }
  } else if (gewarnt) {
    StatusMelden("");
  }
  return true;
}

double FestplattenWache::freiMB(const std::string& ordner) const {
  const auto frei = freierPlatz_(ordner);
  if (!frei) return -1;  // unreadable counts as no space
  return static_cast<double>(*frei) / 1024.0 / 1024.0;
}

void FestplattenWache::platzPruefen(double freiDownload, double freiCache) {
  // One verdict for both drives, written once: the run reads the flag on its
  // own thread as soon as it sees the stop, so a drive with room must not
  // clear the flag that the other drive's lack of room has just set.
  const char* meldung = nullptr;
  if (freiDownload <= 100)
    meldung = kKeinPlatzDownload;
  else if (freiCache <= 100)
    meldung = kKeinPlatzCache;
  if (!meldung) {
    lauf_.FestplatteVoll = false;
    return;
  }
  if (!lauf_.AktuellesItem.load()) return;
  // The flag comes before the stop for the same reason.
  if (!lauf_.FestplatteVoll.load()) {
    StatusMelden(meldung);
    lauf_.FestplatteVoll = true;
  }
  lauf_.DownloadStatus = kDownloadStopp;
  ereignisse()->laufZustand(LaufPhase::Stoppt);
}

void FestplattenWache::FestplattePruefen() {
  const auto e = einstellungen();
  if (!ordnerPruefen(e->DownloadVerzeichnis, "Achtung !!!! Das Download Verzeichnis existiert nicht !")) return;
  if (!ordnerPruefen(e->CacheVerzeichnis, "Achtung !!!! Das Cache Verzeichnis existiert nicht !")) return;
  const double freiDownload = freiMB(e->DownloadVerzeichnis);
  platzPruefen(freiDownload, freiMB(e->CacheVerzeichnis));
  leiste_.gaugeMaximum(liste_.GetMaxFortschrittCount() + liste_.BereitsHerunterGeladen());
  leiste_.panel(kPanelAuftraege, "Aufträge : " + std::to_string(liste_.GetAuftraegeCount()));
  leiste_.panel(kPanelFrei, "Frei : " + MegabyteText(freiDownload));
  if (nachPruefung_) nachPruefung_();
}

void SchreibfehlerMelden(Laufzustand& lauf, SchreibOrdner ordner, const std::filesystem::path& datei, int fehler) {
  // A missing folder or a refused permission is left to the caller's retry,
  // and the folder warning of the disk watch.
  if (fehler != ENOSPC && fehler != EDQUOT && fehler != EIO && fehler != EROFS && fehler != EFBIG) return;
  ThreadLogMelden("00Die Datei " + datei.string() + " konnte nicht geschrieben werden: " + std::strerror(fehler));
  // As the disk watch does: the flag before the stop, so the run's ending
  // finds it as soon as it sees the stop. Lines fail together when a folder
  // fills: the first shows the message, and the others wait for it, so that
  // no stop ends the run before the message stands.
  static std::mutex reihe;
  std::lock_guard lock(reihe);
  if (!lauf.SchreibenFehlgeschlagen.exchange(true) && !lauf.FestplatteVoll.load())
    StatusMelden(ordner == SchreibOrdner::Cache ? kKeinPlatzCache : kKeinPlatzDownload);
  lauf.stoppen();
}

}  // namespace zelvarin::core
