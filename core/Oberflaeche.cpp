/*
 * Holds the interface object behind a lock and starts with a silent one, so callers get a usable
 * pointer before anything is installed.
 */
#include "core/Oberflaeche.h"

#include <mutex>

namespace zelvarin::core {
namespace {

class StilleOberflaeche final : public Oberflaeche {
 public:
  void statusSetzen(const std::string&) override {}
  void memoZeile(int, const std::string&) override {}
  void memoLeeren(int) override {}
  Knopf dialog(const Dialog& d) override { return d.standard; }
};

std::mutex mutex_;
std::shared_ptr<Oberflaeche>& aktuelle() {
  static std::shared_ptr<Oberflaeche> ui = std::make_shared<StilleOberflaeche>();
  return ui;
}

}  // namespace

void setzeOberflaeche(std::shared_ptr<Oberflaeche> ui) {
  std::lock_guard lock(mutex_);
  aktuelle() = ui ? std::move(ui) : std::make_shared<StilleOberflaeche>();
}

// The returned pointer shares ownership, so an interface replaced meanwhile lives until its last
// caller lets go.
std::shared_ptr<Oberflaeche> oberflaeche() {
  std::lock_guard lock(mutex_);
  return aktuelle();
}

}  // namespace zelvarin::core
