#pragma once
// The speed and remaining-time thread of a running job, started and stopped
// by its owner; stopping joins it.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"
#include "core/run/Statusleiste.h"

namespace zelvarin::core {

class TTransferListe;

// Every speed period: sums the lines' speeds, estimates the remaining time of
// the job and shows both. Ends when the run's `ZeitRechnungStop` is set or
// `beenden` is called; then resets the two panels. Reads the run's
// `Pruefmodus`.
class ZeitThread {
 public:
  ZeitThread(const LeitungsPool& pool, const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf);
  ~ZeitThread();
  ZeitThread(const ZeitThread&) = delete;
  ZeitThread& operator=(const ZeitThread&) = delete;

  void starten();
  void beenden();  // sets `ZeitRechnungStop` and joins
  // One period's work, without the wait (tests call it directly).
  void ZeitBerechnen();

 private:
  void laufen();
  const LeitungsPool& pool_;
  const TTransferListe& liste_;
  Statusleiste& leiste_;
  Laufzustand& lauf_;
  std::thread thread_;
};

}  // namespace zelvarin::core
