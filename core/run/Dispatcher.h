#pragma once
// Hands the articles of the row being fetched or checked to the free lines,
// pass after pass, until every article is done, the run stops, or the
// connection watch asks for a restart of the row. One dispatcher per row; its
// owner starts it and joins it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/queue/TransferListeItem.h"
#include "core/run/ArtikelAblage.h"
#include "core/run/Direktausgabe.h"
#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"

namespace zelvarin::core {

// An article that comes back (ArtikelErgebnis::Zurueck) this many times in a
// row within one pass is given up like a missing one: done, not fetched, and
// in a check run a failed check. Its row then ends as with a missing article.
inline constexpr int kFehlversucheJeArtikel = 3;

// The most bytes one reply of the row's articles may carry. A row keeps the
// sum of its NZB segment sizes, and the segments of a post are all of one
// size but the last, so a segment's share of the sum, four times over, is
// far above what its article can be; never below 32 MiB (no real article
// comes near it: servers refuse far smaller ones) and never above 256 MiB (a
// size an NZB made up must not lift the bound).
std::uint64_t ArtikelGroesseGrenze(const TTransferListeItem& zeile);

class Dispatcher {
 public:
  // `lauf` is the state of the run: the dispatcher stops with it, sets its
  // `DispatcherStop`, `DispatcherFertig` and `AuftragNeuStarten`, takes its
  // `Verbindungsabbruch`, and stops it when a line reports a reply that
  // stops the run. `DispatcherFertig` must be cleared by the caller before
  // `starten`, so an at-once end is never missed.
  // A download run's articles go to the row's working file `direkt` (none:
  // the dispatcher opens it from the cache folder) or their cache files; a
  // check run has none. `zeileGeaendert` repaints the row after its status
  // or progress changed.
  Dispatcher(LeitungsPool& pool, std::shared_ptr<Laufzustand> lauf, TransferItemPtr item, Funktion funktion,
             std::filesystem::path cacheVerzeichnis, std::shared_ptr<Direktausgabe> direkt = nullptr,
             std::function<void()> zeileGeaendert = {});
  ~Dispatcher();  // joins
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void starten();
  // Waits until the thread has ended (it ends on its own: all done, stop
  // state, restart request or error).
  void beenden();
  bool beendet() const { return beendet_.load(); }

  // Failed heads of the current pass (check run).
  int pruefFehler() const;
  // Articles found in the cache and marked done without a hand-out.
  int ausCache() const { return ausCache_.load(); }
  // Hand-outs accepted by a line.
  int uebergaben() const { return uebergaben_.load(); }
  // The row's working file, for its decode and a restart of the row; none
  // in a check run.
  const std::shared_ptr<Direktausgabe>& direktausgabe() const { return direkt_; }

 private:
  class Melder;
  void ausfuehren();
  void verteilen();
  bool durchgang();  // one pass over the lines; false when nothing is pending

  LeitungsPool& pool_;
  const std::shared_ptr<Laufzustand> lauf_;
  TransferItemPtr item_;
  Funktion funktion_;
  std::filesystem::path cache_;
  std::shared_ptr<Direktausgabe> direkt_;  // download runs only
  std::shared_ptr<ArtikelAblage> ablage_;  // download runs only: where the lines put the bodies
  std::function<void()> zeileGeaendert_;
  const std::uint64_t grenze_;  // of an article's reply
  std::shared_ptr<Melder> melder_;
  std::thread thread_;
  std::atomic<bool> beendet_{false};
  std::atomic<int> ausCache_{0};
  std::atomic<int> uebergaben_{0};
};

}  // namespace zelvarin::core
