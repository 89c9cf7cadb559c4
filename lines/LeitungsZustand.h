#pragma once
// The state of one download line and the handling of its client's events:
// counters, busy flag and speed. Every field read by more than one thread is
// atomic.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/run/Warten.h"
#include "lines/Fehlerfolge.h"

namespace zelvarin::lines {

// The flag "the line must be connected again before it gets articles", with
// the interface of std::atomic<bool>. Every store of true is a request that
// wakes the watchdog at once; a line the watchdog could not connect keeps its
// flag without a new request, so it waits for the watchdog's next pass.
class Verbindungswunsch {
 public:
  bool load() const noexcept { return (wert_.load() & kGesetzt) != 0; }
  operator bool() const noexcept { return load(); }
  void store(bool neu) noexcept {
    if (!neu) {
      wert_.fetch_and(~kGesetzt);
      return;
    }
    aendern(false);
  }
  Verbindungswunsch& operator=(bool neu) noexcept {
    store(neu);
    return *this;
  }
  // The line's connection was closed from outside (all lines aborted): a
  // request like any other, which also outdates a reconnect already under
  // way, since the abort may have closed what that one opened.
  void getrennt() noexcept { aendern(true); }
  // The watchdog's failed attempt: flagged, but no new request.
  void behalten() noexcept { wert_.fetch_or(kGesetzt); }
  // The watchdog's successful attempt, begun when `trennungen()` was
  // `stand`: clears the flag unless the line was aborted since. One atomic
  // step with getrennt(), so the two never pass each other; false when the
  // flag stays.
  bool erfuellen(std::uint64_t stand) noexcept {
    std::uint64_t alt = wert_.load();
    do {
      if (alt / kTrennung != stand) return false;
    } while (!wert_.compare_exchange_weak(alt, alt & ~kGesetzt));
    return true;
  }
  // Grows with every request.
  std::uint64_t anfragen() const noexcept { return (wert_.load() % kTrennung) / kAnfrage; }
  // Grows with every getrennt().
  std::uint64_t trennungen() const noexcept { return wert_.load() / kTrennung; }

 private:
  // The flag, the request count (31 bits, wrapping) and the abort count in
  // one word, so that an abort and the watchdog's success never pass each
  // other.
  static constexpr std::uint64_t kGesetzt = 1;
  static constexpr std::uint64_t kAnfrage = 2;
  static constexpr std::uint64_t kTrennung = std::uint64_t{1} << 32;
  void aendern(bool trennung) noexcept {
    std::uint64_t alt = wert_.load(), neu;
    do {
      const std::uint64_t trennungen = alt / kTrennung + (trennung ? 1 : 0);
      const std::uint64_t anfragen = ((alt % kTrennung) / kAnfrage + 1) % (kTrennung / kAnfrage);
      neu = trennungen * kTrennung + anfragen * kAnfrage + kGesetzt;
    } while (!wert_.compare_exchange_weak(alt, neu));
    core::benachrichtigen();
  }
  std::atomic<std::uint64_t> wert_{kGesetzt};
};

// Kinds of completed requests, as far as the line cares.
enum class Anfrage { Verbinden, Anmelden, Beenden, Kopf, Koerper, Abbruch };

struct LeitungsZustand {
  // Set before a request starts, cleared when it completes (not by an abort).
  std::atomic<bool> anfrageLaeuft{false};
  Verbindungswunsch neuVerbinden;
  // The line has an article assigned.
  std::atomic<bool> belegt{false};
  // An article download is using the line's client; nobody else may start
  // a request on it meanwhile.
  std::atomic<bool> arbeitet{false};
  // Article downloads of the line that have not finished.
  std::atomic<int> aktiv{0};
  // Articles the line finished since its client was created.
  std::atomic<std::uint64_t> artikel{0};
  // Failed heads in a check run.
  std::atomic<int> fehler{0};
  // Failures in a row, for the pause before the next reconnect.
  Fehlerfolge fehlerFolge;
  // Speed of the line's last article body in KB/s.
  std::atomic<double> geschwindigkeit{0.0};
  // Data lines of the current multi-line reply; 0 between replies.
  std::atomic<std::int64_t> zeilen{0};
  // Bytes of data lines received since the line's client was created; it
  // only grows, so the connection watch can tell progress from a restarted
  // article.
  std::atomic<std::uint64_t> bytesEmpfangen{0};
  // Size of the last article body and duration of the last reply (seconds).
  std::atomic<double> artikelBytes{0.0};
  std::atomic<double> dauer{0.0};
  // Moment the current reply began; written and read by the line's worker only.
  std::chrono::steady_clock::time_point startzeit{};
};

// Data phase of a reply (called by the worker as the client reports it).
void nachrichtBeginn(LeitungsZustand& z);
void nachrichtZeile(LeitungsZustand& z, std::size_t bytes);
void nachrichtEnde(LeitungsZustand& z);
// End of a request. For a body, `cacheGroesse` is the size of the cache file
// (none when it could not be sized).
void anfrageFertig(LeitungsZustand& z, Anfrage art, std::optional<std::uint64_t> cacheGroesse = std::nullopt);

}  // namespace zelvarin::lines
