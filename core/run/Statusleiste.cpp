/*
 * Holds the latest panel texts, gauge values and tray hint, and hands each change on to the
 * receiver if one is set. Every change is stored under the mutex, while the receiver is called
 * after its release through a copied shared pointer. It may therefore call back into this object,
 * and it stays alive during the call even if it is replaced meanwhile. The functions at the end
 * turn figures into the displayed texts.
 */
#include "core/run/Statusleiste.h"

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

// Takes the lock itself, so callers must have released it. The three values are read together, so
// a report never mixes two states.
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
  // An empty or reversed range gives 0 and avoids a division by zero. With minimum 0, maximum 200
  // and position 50 the result is 25.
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

std::string GeschwindigkeitText(double kbProSekunde) {
  return "ca. " + platform::formatFestkomma(kbProSekunde, 1) + " KB/s";
}

std::string RestlaufzeitText(double bytes, double kbProSekunde) {
  long long stunden = 0, rest = 0;
  // Bytes to KB, to seconds, to whole minutes: 6291456000 bytes at 1024 KB/s are 6000 seconds, so
  // 100 minutes, shown as 1 Std. 40 min. A speed of 0 gives infinity or NaN, which the check below
  // turns into 0 and 0.
  const double minuten = std::nearbyint(bytes / 1024.0 / kbProSekunde / 60.0);
  // Beyond the 32-bit range the estimate is meaningless: 0 and 0.
  if (std::isfinite(minuten) && minuten >= 0 && minuten <= std::numeric_limits<std::int32_t>::max()) {
    const auto m = static_cast<long long>(minuten);
    stunden = m / 60;
    rest = m - stunden * 60;
  }
  return "ca. " + std::to_string(stunden) + " Std. " + std::to_string(rest) + " min.";
}

std::string MegabyteText(double megabyte) { return platform::formatDezimal(megabyte, 0) + " MB"; }

}  // namespace zelvarin::core
