/*
 * Keeps the settings as an immutable snapshot that readers share; a change builds a new object and
 * swaps the pointer, so a snapshot already handed out stays as it was.
 */
#include "core/Einstellungen.h"

#include <mutex>

namespace zelvarin::core {
namespace {

std::mutex mutex_;
std::shared_ptr<const Einstellungen>& aktuelle() {
  static std::shared_ptr<const Einstellungen> e = std::make_shared<const Einstellungen>();
  return e;
}

}  // namespace

std::shared_ptr<const Einstellungen> einstellungen() {
  std::lock_guard lock(mutex_);
  return aktuelle();
}

void aendereEinstellungen(const std::function<void(Einstellungen&)>& aenderung) {
  std::lock_guard lock(mutex_);
  auto kopie = std::make_shared<Einstellungen>(*aktuelle());
  // Runs under the lock: calling these functions from here would deadlock, and a throw leaves the
  // old settings.
  aenderung(*kopie);
  aktuelle() = std::move(kopie);
}

void setzeEinstellungen(Einstellungen neu) {
  std::lock_guard lock(mutex_);
  aktuelle() = std::make_shared<const Einstellungen>(std::move(neu));
}

}  // namespace zelvarin::core
