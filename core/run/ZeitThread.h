#pragma once
// What the user sees of a running job besides the log: the status-bar panels
// and the total gauge (`Statusleiste`), the speed and remaining-time thread
// (`ZeitThread`) and the free-space watch (`FestplattenWache`). The threads are
// started and stopped by their owner; stopping joins them.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/run/Laufzustand.h"
#include "core/run/LeitungsPool.h"

namespace zelvarin::core {

class Ereignisse;
class TTransferListe;

// Panels of the status bar as the window numbers them.
inline constexpr int kPanelGroesse = 2;
inline constexpr int kPanelGeschwindigkeit = 3;
inline constexpr int kPanelAuftraege = 4;
inline constexpr int kPanelRestzeit = 5;
inline constexpr int kPanelFrei = 6;

// The panels, the total gauge and the tray hint, held here so every thread
// may read and change them; each change is passed on to the user
// (`Ereignisse::panel`, `gauge`, `trayHinweis`), outside the lock.
class Statusleiste {
 public:
  // Where changes go; without one they are only held.
  void setzeZiel(std::shared_ptr<Ereignisse> ziel);

  void panel(int nummer, const std::string& text);
  std::string panel(int nummer) const;
  void gauge(int minimum, int maximum, int position);
  void gaugeMaximum(int maximum);
  void gaugePosition(int position);
  int gaugeProzent() const;  // whole percent of the gauge
  void trayHinweis(const std::string& text);
  std::string trayHinweis() const;

 private:
  void gaugeMelden();
  mutable std::mutex mutex_;
  std::shared_ptr<Ereignisse> ziel_;
  std::map<int, std::string> panels_;
  int min_ = 0, max_ = 0, pos_ = 0;
  std::string hinweis_;
};

// "ca. 1234,6 KB/s" for the summed speed of the lines: one decimal, no
// thousands separator.
std::string GeschwindigkeitText(double kbProSekunde);
// "ca. 0 Std. 2 min." for `bytes` still to fetch at `kbProSekunde` (> 0).
std::string RestlaufzeitText(double bytes, double kbProSekunde);
// "1.235 MB": whole megabytes with thousands separators (size and free-space
// panels).
std::string MegabyteText(double megabyte);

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
  FestplattenWache(const TTransferListe& liste, Statusleiste& leiste, Laufzustand& lauf, FreierPlatz freierPlatz = {},
                   std::function<void()> nachPruefung = {});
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
  double freiMB(const std::string& ordner) const;
  void platzPruefen(double freiDownload, double freiCache);

  const TTransferListe& liste_;
  Statusleiste& leiste_;
  Laufzustand& lauf_;
  FreierPlatz freierPlatz_;
  std::function<void()> nachPruefung_;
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
