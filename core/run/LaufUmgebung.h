#pragma once
// The work a download or check run has done outside the engine: saving the
// job, the tariff update, opening the download folder, the shutdown, and the
// disk watch's source of free space. Not events: each is work the run waits
// for, called on the run's thread. Every member may be empty; then the run
// does without it (or, for `decodieren` and `freierPlatz`, uses its own).
#include <filesystem>
#include <functional>

#include "core/base/Einstellungen.h"
#include "core/queue/TransferListeItem.h"
#include "core/run/FestplattenWache.h"

namespace zelvarin::core {

struct LaufUmgebung {
  std::function<void()> automatischSpeichern;         // save the job at a start
  std::function<void()> automatischSpeichernBeenden;  // save the job at the end
  // tariff or remaining volume, for the account of the run's settings value
  std::function<void(const Einstellungen&)> tarifAktualisieren;
  std::function<void(const std::filesystem::path&)> ordnerOeffnen;
  std::function<void()> herunterfahren;  // forced shutdown of the computer
  // Decodes a finished row into the download folder and sets its final
  // status; may throw. Empty: the program's decoder (DateiDecodieren).
  std::function<void(const TransferItemPtr&)> decodieren;
  // Free space for the disk watch. Empty: platform::freierPlatz.
  FreierPlatz freierPlatz;
  bool festplattenWache = false;  // run the disk watch during a run (headless use)
};

}  // namespace zelvarin::core
