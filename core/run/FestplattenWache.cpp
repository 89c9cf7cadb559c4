#include "core/run/FestplattenWache.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/queue/TransferListe.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "core/run/Zeitvorgaben.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {

namespace {
constexpr const char* kKeinPlatzDownload = "Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !";
constexpr const char* kKeinPlatzCache = "Es steht kein Festplattenplatz im Cacheverzeichnis zur Verfügung !";
}  // namespace

FestplattenWache::FestplattenWache(const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf,
                                   FreierPlatz freierPlatz, std::function<void()> nachPruefung,
                                   std::shared_ptr<Ereignisse> ereignisse)
    : liste_(liste),
      leiste_(leiste),
      lauf_(lauf),
      freierPlatz_(freierPlatz ? std::move(freierPlatz) : FreierPlatz(platform::freierPlatz)),
      nachPruefung_(std::move(nachPruefung)),
      ereignisse_(std::move(ereignisse)) {}

FestplattenWache::~FestplattenWache() { beenden(); }

void FestplattenWache::starten() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] {
    const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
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

namespace {
double alsMB(std::optional<std::uint64_t> frei) {
  if (!frei) return -1;  // unreadable counts as no space
  return static_cast<double>(*frei) / 1024.0 / 1024.0;
}
}  // namespace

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
  (ereignisse_ ? ereignisse_ : ereignisse())->phase(LaufPhase::Stoppt);
}

void FestplattenWache::FestplattePruefen() {
  const auto e = lauf_.einstellungen();
  if (!ordnerPruefen(e->DownloadVerzeichnis, "Achtung !!!! Das Download Verzeichnis existiert nicht !")) return;
  if (!ordnerPruefen(e->CacheVerzeichnis, "Achtung !!!! Das Cache Verzeichnis existiert nicht !")) return;
  const auto freiDownload = freierPlatz_(e->DownloadVerzeichnis);
  platzPruefen(alsMB(freiDownload), alsMB(freierPlatz_(e->CacheVerzeichnis)));
  leiste_.gaugeMaximum(liste_.GetMaxFortschrittCount() + liste_.BereitsHerunterGeladen());
  leiste_.zeilen(liste_.GetAuftraegeCount());
  leiste_.frei(freiDownload);
  if (nachPruefung_) nachPruefung_();
}

void SchreibfehlerMelden(Laufzustand& lauf, SchreibOrdner ordner, const std::filesystem::path& datei, int fehler) {
  // A missing folder or a refused permission is left to the caller's retry,
  // and the folder warning of the disk watch.
  if (fehler != ENOSPC && fehler != EDQUOT && fehler != EIO && fehler != EROFS && fehler != EFBIG) return;
  ThreadLogMelden(Logkanal::FehlerLog,
                  "Die Datei " + datei.string() + " konnte nicht geschrieben werden: " + std::strerror(fehler));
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
