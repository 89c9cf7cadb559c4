#pragma once
// The figures a running job shows besides the log (core/run/Statistik.h),
// held here so every thread may read and change them; each change is passed
// on to the user (`Ereignisse::statistik`, `trayHinweis`), outside the lock.
#include <memory>
#include <mutex>
#include <optional>

#include "core/run/Statistik.h"

namespace zelvarin::core {

class Ereignisse;

class Statusleiste {
 public:
  // Where changes go; without one they are only held.
  void setzeZiel(std::shared_ptr<Ereignisse> ziel);

  void groesse(std::int64_t gesamtBytes);
  // The speed and the remaining-time estimate, set together.
  void tempo(std::optional<Tempo> tempo, std::optional<double> restBytes);
  void zeilen(int anzahl);
  void frei(std::optional<std::uint64_t> freiBytes);
  void gauge(int maximum, int position);
  void gaugeMaximum(int maximum);
  void gaugePosition(int position);
  int gaugeProzent() const;  // whole percent of the gauge
  Statistik stand() const;

  void trayHinweis(const TrayHinweis& hinweis);
  // The hint of a run at this moment: the gauge and the figures.
  void trayHinweisLauf();
  TrayHinweis trayHinweis() const;

 private:
  // Changes the figures under the lock, then reports `felder`.
  template <typename F>
  void aendern(unsigned felder, F aenderung);
  mutable std::mutex mutex_;
  std::shared_ptr<Ereignisse> ziel_;
  Statistik stand_;
  TrayHinweis hinweis_;
};

}  // namespace zelvarin::core
