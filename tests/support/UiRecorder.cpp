/*
 * Records what the program reports to its user interface, so that tests can read it back or wait
 * for it. Events are appended to lists and maps, partly keyed by item name, panel or memo number;
 * the getters return them by value. dialog() also answers, from a queue that antworten() fills
 * beforehand. The waiting methods sleep on neu_ and look at the whole record, so an event that
 * came before the call counts too. ScopedUiRecorder registers a recorder for its own lifetime.
 */
#include "support/UiRecorder.h"

#include <algorithm>

#include "core/base/Logging.h"
#include "services/Statistiktexte.h"

namespace zelvarin::test {
namespace {

// Matches part of a line, case included. An empty `text` fits any line, but there has to be one.
bool enthaelt(const std::vector<std::string>& zeilen, std::string_view text) {
  return std::any_of(zeilen.begin(), zeilen.end(),
                     [&](const std::string& z) { return z.find(text) != std::string::npos; });
}

// What `m` holds for `k`, or an empty value.
template <typename M, typename K>
typename M::mapped_type oderLeer(const M& m, const K& k) {
  // find works on a const map and adds no entry for an unknown key, as operator[] would.
  const auto it = m.find(k);
  return it == m.end() ? typename M::mapped_type{} : it->second;
}

}  // namespace

void UiRecorder::zeileGeaendert(const core::TransferItemPtr& zeile) {
  // Name and status are read before recording, so the entry shows the state at the time of the
  // report. Items with the same name share one history.
  const std::string name = zeile->Name();
  const core::ItemStatus status = zeile->Status();
  aufnehmen([&] { zeilen_[name].push_back(status); });
}

void UiRecorder::listeGeaendert() {
  aufnehmen([&] { ++listenAenderungen_; });
}

void UiRecorder::phase(core::LaufPhase phase) {
  aufnehmen([&] { phasen_.push_back(phase); });
}

void UiRecorder::laufEnde(const core::Laufende& ende) {
  aufnehmen([&] { enden_.push_back(ende); });
}

void UiRecorder::statistik(const core::Statistik& stand, unsigned felder) {
  // One report can change several panels; each text joins the history of its own panel. The gauge
  // is recorded only when `felder` has its bit.
  const auto texte = services::PanelTexte(stand, felder);
  aufnehmen([&] {
    for (const auto& [nummer, text] : texte) panels_[nummer].push_back(text);
    if (felder & core::Statistik::Gauge) gauges_.push_back({0, stand.gaugeMaximum, stand.gaugePosition});
  });
}

void UiRecorder::trayHinweis(const core::TrayHinweis& hinweis) {
  const std::string text = services::TrayText(hinweis);
  aufnehmen([&] { hinweise_.push_back(text); });
}

void UiRecorder::trayAnimation(bool an) {
  aufnehmen([&] { animationen_.push_back(an); });
}

void UiRecorder::statusSetzen(const std::string& text) {
  aufnehmen([&] { status_.push_back(text); });
}

void UiRecorder::memoZeile(int memo, const std::string& zeile) {
  aufnehmen([&] {
    // `inhalt` is what the memo shows now, `verlauf` everything it ever got. After "a", a clearing
    // and "b" they hold {b} and {a, b}, with one clearing counted.
    auto& m = memos_[memo];
    m.inhalt.push_back(zeile);
    m.verlauf.push_back(zeile);
  });
}

void UiRecorder::memoLeeren(int memo) {
  aufnehmen([&] {
    auto& m = memos_[memo];
    m.inhalt.clear();
    ++m.leerungen;
  });
}

// Returns at once and does not wait for a test. Each prepared answer serves one dialog in order;
// when they run out, the dialog's own default is returned. With one answer queued, the second
// dialog gets `standard`.
core::Knopf UiRecorder::dialog(const core::Dialog& d) {
  std::lock_guard lock(mutex_);
  dialoge_.push_back(d);
  neu_.notify_all();
  if (antworten_.empty()) return d.standard;
  const core::Knopf antwort = antworten_.front();
  antworten_.pop_front();
  return antwort;
}

void UiRecorder::antworten(std::vector<core::Knopf> antworten) {
  std::lock_guard lock(mutex_);
  // Added behind answers not used yet, not in place of them.
  antworten_.insert(antworten_.end(), antworten.begin(), antworten.end());
}

std::vector<core::ItemStatus> UiRecorder::zeilenStatus(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return oderLeer(zeilen_, name);
}

int UiRecorder::listenAenderungen() const { return kopie(listenAenderungen_); }

std::vector<core::LaufPhase> UiRecorder::phasen() const { return kopie(phasen_); }

std::vector<core::Laufende> UiRecorder::enden() const { return kopie(enden_); }

std::vector<std::string> UiRecorder::panelTexte(int nummer) const {
  std::lock_guard lock(mutex_);
  return oderLeer(panels_, nummer);
}

std::vector<UiRecorder::Gauge> UiRecorder::gauges() const { return kopie(gauges_); }

std::vector<std::string> UiRecorder::trayHinweise() const { return kopie(hinweise_); }

std::vector<bool> UiRecorder::trayAnimationen() const { return kopie(animationen_); }

std::vector<std::string> UiRecorder::statusTexte() const { return kopie(status_); }

std::string UiRecorder::letzterStatus() const {
  std::lock_guard lock(mutex_);
  return status_.empty() ? std::string() : status_.back();
}

std::vector<std::string> UiRecorder::memo(int memo) const {
  std::lock_guard lock(mutex_);
  const auto it = memos_.find(memo);
  return it == memos_.end() ? std::vector<std::string>{} : it->second.inhalt;
}

std::vector<std::string> UiRecorder::memoVerlauf(int memo) const {
  std::lock_guard lock(mutex_);
  const auto it = memos_.find(memo);
  return it == memos_.end() ? std::vector<std::string>{} : it->second.verlauf;
}

int UiRecorder::memoLeerungen(int memo) const {
  std::lock_guard lock(mutex_);
  const auto it = memos_.find(memo);
  return it == memos_.end() ? 0 : it->second.leerungen;
}

std::vector<core::Dialog> UiRecorder::dialoge() const { return kopie(dialoge_); }

// Drops unused answers too, so antworten() has to be called after this, not before. No wake-up is
// needed: removing entries cannot fulfil a wait.
void UiRecorder::vergessen() {
  std::lock_guard lock(mutex_);
  zeilen_.clear();
  listenAenderungen_ = 0;
  phasen_.clear();
  enden_.clear();
  panels_.clear();
  gauges_.clear();
  hinweise_.clear();
  animationen_.clear();
  status_.clear();
  memos_.clear();
  dialoge_.clear();
  antworten_.clear();
}

bool UiRecorder::warteAufZeile(int memo, std::string_view text, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  return neu_.wait_for(lock, grenze, [&] {
    const auto it = memos_.find(memo);
    // Searches the history, so a line is found even if the memo was cleared since. At the time-out
    // the result is false.
    return it != memos_.end() && enthaelt(it->second.verlauf, text);
  });
}

bool UiRecorder::warteAufStatus(std::string_view text, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  // Any status since the start or the last vergessen() counts, not just the current one.
  return neu_.wait_for(lock, grenze, [&] { return enthaelt(status_, text); });
}

bool UiRecorder::warteAufDialoge(std::size_t anzahl, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  // Counts all recorded dialogs, not new ones: after two dialogs, waiting for a third takes
  // `anzahl` = 3.
  return neu_.wait_for(lock, grenze, [&] { return dialoge_.size() >= anzahl; });
}

ScopedUiRecorder::ScopedUiRecorder() : ui_(std::make_shared<UiRecorder>()) { core::setzeEreignisse(ui_); }

// Unregisters by setting null rather than restoring an earlier receiver, so nested instances would
// leave none registered.
ScopedUiRecorder::~ScopedUiRecorder() { core::setzeEreignisse(nullptr); }

}  // namespace zelvarin::test
