#include "support/UiRecorder.h"

#include <algorithm>

namespace zelvarin::test {
namespace {

bool enthaelt(const std::vector<std::string>& zeilen, std::string_view text) {
  return std::any_of(zeilen.begin(), zeilen.end(),
                     [&](const std::string& z) { return z.find(text) != std::string::npos; });
}

}  // namespace

void UiRecorder::statusSetzen(const std::string& text) {
  std::lock_guard lock(mutex_);
  status_.push_back(text);
  neu_.notify_all();
}

void UiRecorder::memoZeile(int memo, const std::string& zeile) {
  std::lock_guard lock(mutex_);
  auto& m = memos_[memo];
  m.inhalt.push_back(zeile);
  m.verlauf.push_back(zeile);
  neu_.notify_all();
}

void UiRecorder::memoLeeren(int memo) {
  std::lock_guard lock(mutex_);
  auto& m = memos_[memo];
  m.inhalt.clear();
  ++m.leerungen;
  neu_.notify_all();
}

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
  antworten_.insert(antworten_.end(), antworten.begin(), antworten.end());
}

std::vector<std::string> UiRecorder::statusTexte() const {
  std::lock_guard lock(mutex_);
  return status_;
}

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

std::vector<core::Dialog> UiRecorder::dialoge() const {
  std::lock_guard lock(mutex_);
  return dialoge_;
}

void UiRecorder::vergessen() {
  std::lock_guard lock(mutex_);
  status_.clear();
  memos_.clear();
  dialoge_.clear();
  antworten_.clear();
}

bool UiRecorder::warteAufZeile(int memo, std::string_view text, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  return neu_.wait_for(lock, grenze, [&] {
    const auto it = memos_.find(memo);
    return it != memos_.end() && enthaelt(it->second.verlauf, text);
  });
}

bool UiRecorder::warteAufStatus(std::string_view text, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  return neu_.wait_for(lock, grenze, [&] { return enthaelt(status_, text); });
}

bool UiRecorder::warteAufDialoge(std::size_t anzahl, Dauer grenze) const {
  std::unique_lock lock(mutex_);
  return neu_.wait_for(lock, grenze, [&] { return dialoge_.size() >= anzahl; });
}

ScopedUiRecorder::ScopedUiRecorder() : ui_(std::make_shared<UiRecorder>()) { core::setzeOberflaeche(ui_); }

ScopedUiRecorder::~ScopedUiRecorder() { core::setzeOberflaeche(nullptr); }

}  // namespace zelvarin::test
