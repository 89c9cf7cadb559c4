/*
 * Stores only a failure count and the time of the latest failure; the pause is worked out at each
 * query, so changed durations also apply to failures already counted.
 */
#include "lines/Fehlerfolge.h"

#include <algorithm>

namespace zelvarin::lines {

void Fehlerfolge::fehlschlag() {
  std::lock_guard lock(mutex_);
  if (anzahl_ < 1000) ++anzahl_;
  zuletzt_ = Uhr::now();
}

void Fehlerfolge::zuruecksetzen() {
  std::lock_guard lock(mutex_);
  anzahl_ = 0;
}

int Fehlerfolge::anzahl() const {
  std::lock_guard lock(mutex_);
  return anzahl_;
}

Fehlerfolge::Uhr::time_point Fehlerfolge::faelligAb() const {
  const auto zv = core::zeitvorgaben();
  std::lock_guard lock(mutex_);
  // The earliest time point lies before any now, so the line is due at once.
  if (anzahl_ == 0) return Uhr::time_point::min();
  return zuletzt_ + pause(anzahl_, zv);
}

bool Fehlerfolge::ohneFortschritt() const {
  const auto zv = core::zeitvorgaben();
  const int n = anzahl();
  // Tests the pause before the latest failure, hence n - 1: with 1 s doubling up to 60 s, pause(7)
  // is the first to reach 60 s, so this turns true at the eighth failure.
  return n >= 2 && pause(n - 1, zv) >= zv.wiederholPauseHoechstens;
}

core::Millis Fehlerfolge::pause(int anzahl, const core::Zeitvorgaben& zv) {
  if (anzahl <= 0) return core::Millis(0);
  core::Millis p = zv.wiederholPause;
  // Stopping at the longest pause keeps the doubling from overflowing at high counts.
  for (int i = 1; i < anzahl && p < zv.wiederholPauseHoechstens; ++i) p *= 2;
  return std::min(p, zv.wiederholPauseHoechstens);
}

}  // namespace zelvarin::lines
