#pragma once
// The figures a running job shows besides the log: the status bar's size,
// speed, remaining-time, job-count and free-space panels, the total gauge, and
// the tray hint. Numbers only: the app makes their texts
// (services/Statistiktexte).
#include <cstdint>
#include <optional>
#include <string>

namespace zelvarin::core {

// The lines of a run in use and their summed speed.
struct Tempo {
  int leitungen = 0;
  double bytesProSekunde = 0;
  bool operator==(const Tempo&) const = default;
};

struct Statistik {
  // Which figures a change touched (`Ereignisse::statistik`).
  enum Feld : unsigned {
    Groesse = 1u << 0,
    Geschwindigkeit = 1u << 1,
    Restzeit = 1u << 2,
    Zeilen = 1u << 3,
    Frei = 1u << 4,
    Gauge = 1u << 5,
  };

  std::int64_t gesamtBytes = 0;  // the size of the rows to fetch (`GesamtDownloadGroesse`)
  std::optional<Tempo> tempo;    // none: no run reckons its speed
  // Bytes still to fetch at `tempo`; none: no estimate (no run, check run).
  std::optional<double> restBytes;
  int zeilen = 0;                          // rows in the transfer list
  std::optional<std::uint64_t> freiBytes;  // of the download folder; none: unreadable
  int gaugeMaximum = 0, gaugePosition = 0;

  bool operator==(const Statistik&) const = default;
};

// What the tray icon's hint shows.
struct TrayHinweis {
  enum class Art {
    Ruhe,      // no run
    Lauf,      // a run's figures at one moment: `prozent` and `stand`
    Pruefung,  // a check run's counts: `pruefErgebnis`
  };
  Art art = Art::Ruhe;
  int prozent = 0;  // the gauge in whole percent
  Statistik stand;
  // The check run's summary, as its status line gives it ("Prüfen: 3 / ...").
  std::string pruefErgebnis;

  bool operator==(const TrayHinweis&) const = default;
};

}  // namespace zelvarin::core
