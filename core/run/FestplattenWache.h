#pragma once
// The free-space watch of the download and cache folders, and the stop of a
// run whose writes the drive refuses. The watch's thread is started and
// stopped by its owner; stopping joins it.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/run/Laufzustand.h"
#include "core/run/Statusleiste.h"

namespace zelvarin::core {

class Ereignisse;
class TTransferListe;

// Free bytes for the folder (or its nearest existing parent), or nothing when
// unreadable; the program uses platform::freierPlatz, tests inject their own.
using FreierPlatz = std::function<std::optional<std::uint64_t>(const std::filesystem::path& ordner)>;

// The disk and folder check: warns once about a missing download or cache
// folder, stops the running job when a folder's drive has 100 MB or less
// free (announcing `LaufPhase::Stoppt` to the user), and refreshes the
// job-count and free-space panels. It stops the run `lauf` (its
// `FestplatteVoll`, then its download state) while the run has an entry in
// work.
class FestplattenWache {
 public:
  // `freierPlatz` empty: platform::freierPlatz. `nachPruefung` runs after
  // every check (the owner's refresh of the size panel).
  // `ereignisse` hears of the stop; none: the user installed on the logging
  // unit.
  FestplattenWache(const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf, FreierPlatz freierPlatz = {},
                   std::function<void()> nachPruefung = {}, std::shared_ptr<Ereignisse> ereignisse = nullptr);
  ~FestplattenWache();
  FestplattenWache(const FestplattenWache&) = delete;
  FestplattenWache& operator=(const FestplattenWache&) = delete;

  // One check (the window's timer tick).
  void FestplattePruefen();
  // Checks every disk period on a thread of its own until `beenden`.
  void starten();
  void beenden();

 private:
  bool ordnerPruefen(const std::string& ordner, const char* warnung);
  void platzPruefen(double freiDownload, double freiCache);

  const TTransferListe& liste_;
  Statusleiste& leiste_;
  Laufzustand& lauf_;
  FreierPlatz freierPlatz_;
  std::function<void()> nachPruefung_;
  std::shared_ptr<Ereignisse> ereignisse_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
};

// The folders a run writes into.
enum class SchreibOrdner { Download, Cache };

// A write into `datei` (in folder `ordner`) failed with
// errno `fehler`. When the drive takes nothing more (full, over quota, an I/O
// error, read-only, file too large), fetching or decoding on would fail the
// same way and fetch the same articles again, so the running job stops as
// when the disk watch finds no room: the folder's no-space text is shown once,
// the run `lauf` ends with its disk-full message, and what is cached stays.
// The cause goes to the error log. Other errors change nothing. Any thread.
void SchreibfehlerMelden(Laufzustand& lauf, SchreibOrdner ordner, const std::filesystem::path& datei, int fehler);

}  // namespace zelvarin::core
