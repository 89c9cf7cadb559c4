#pragma once
// The download lines as the runs and the dispatcher see them. core defines
// this interface, lines/ implements it with NNTP clients; tests use a fake.
//
// Lines are numbered 1..kMaxLeitungen. Every member may be called from any
// thread unless it says otherwise; implementations guard their own state.
//
// The pool works for the run whose state it was given (`laufzustandSetzen`):
// its workers and helper threads end their work when that run stops, its
// watchdog rests while the run's `LeitungenPause` is set. It reports back
// only through its results: an article's outcome to the hand-out's receiver,
// the watchdog's end to the run's callback. Of the run's state it writes
// only the pause acknowledgement, its helper threads' stop flags and the
// connection watch's `Verbindungsabbruch`, never the download state.
#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::core {

inline constexpr int kMaxLeitungen = 20;

// The status text of a login the server refused, followed by its reply.
inline constexpr std::string_view kAnmeldungAbgelehnt = "Anmeldung abgelehnt: ";

// A set of lines: bit n-1 for line n.
using LeitungsMenge = std::bitset<kMaxLeitungen>;

// What a line does with an article: 0 head and body into the cache,
// 1 the head only (check run).
enum class Funktion : int { Download = 0, Pruefung = 1 };

// How a line finished with an article it was given.
enum class ArtikelErgebnis {
  // Fetched into its cache file, present (check run), skipped because the
  // server does not have it in a download run, or abandoned because the run
  // is stopping. The article counts as done.
  Fertig,
  // Check run: the server does not have the article's head. Done as well,
  // and counted as a failed check.
  KopfFehlt,
  // Not fetched; no cache file is left behind. The article goes back to the
  // pending ones (the line is usually flagged for reconnection as well),
  // unless it came back this way too often in a row (the dispatcher then
  // gives it up like a missing one).
  Zurueck,
  // A reply that stops the run: a status the lines do not know, or a check
  // run on a server without HEAD. The article counts as done; the receiver
  // stops the run.
  Stopp,
  // The account's download limit is exhausted: as Stopp.
  LimitErreicht,
};

// The outcome stops the run.
inline bool StopptLauf(ArtikelErgebnis e) {
  return e == ArtikelErgebnis::Stopp || e == ArtikelErgebnis::LimitErreicht;
}

struct ArtikelAuftrag;
class ArtikelAblage;
class Laufzustand;

// Receives the outcome of every hand-out. Held by the order, so a worker
// that finishes late can still report; the receiver drops reports whose
// pass number is not the current one.
class ArtikelRueckmeldung {
 public:
  virtual ~ArtikelRueckmeldung() = default;
  // Called exactly once per accepted hand-out, from the line's worker, after
  // the line is free again (or flagged for reconnection).
  virtual void artikelBeendet(int leitung, const ArtikelAuftrag& auftrag,
                              ArtikelErgebnis ergebnis) = 0;
};

// One article handed to one line.
struct ArtikelAuftrag {
  std::string messageId;               // without angle brackets
  int artikelIndex = -1;               // in the row's article list; reports carry it back
  std::array<std::string, 3> gruppen;  // the row's newsgroups (kept, not used)
  std::filesystem::path cacheDatei;    // full path of the article's cache file
  // Where the body goes (download runs): the line streams it into the sink
  // this gives. Core decides between the cache file and the row's working
  // file.
  std::shared_ptr<ArtikelAblage> ablage;
  Funktion funktion = Funktion::Download;
  // Most bytes the article's reply may carry; a larger one is cut and the
  // article comes back. 0: no bound.
  std::uint64_t hoechstGroesse = 0;
  std::uint64_t durchgang = 0;         // pass number of the hand-out
  std::shared_ptr<ArtikelRueckmeldung> rueckmeldung;
};

// What the displays and the speed thread read of one line.
struct LeitungsStand {
  bool vorhanden = false;      // the line has a client
  bool neuVerbinden = true;    // waiting for (re)connection; gets no articles
  bool belegt = false;         // has an article in hand
  int aktiv = 0;               // article workers not yet finished
  double geschwindigkeit = 0;  // KB/s of the line's last article body
  std::uint64_t artikel = 0;   // articles finished since the line was created
  std::uint64_t bytes = 0;     // body bytes received since the line was created
  int fehler = 0;              // failed heads in a check run since the last reset
};

class LeitungsPool {
 public:
  virtual ~LeitungsPool() = default;

  // The state of the run the pool works for from now on (called by the run
  // before it starts the helper threads). Before the first call the pool
  // keeps a state of its own.
  virtual void laufzustandSetzen(std::shared_ptr<Laufzustand> lauf) = 0;

  // --- lines (called by the run, one caller at a time) ---

  // Frees the clients of all lines. Returns only when no worker of an
  // earlier run can still use one of them.
  virtual void alleFreigeben() = 0;
  // Replaces line n's client by a new, unconnected one (the old one says
  // QUIT first when it is connected).
  virtual void erstellen(int leitung) = 0;
  // Connects and authenticates line n on the calling thread, bounded by the
  // connect and reply time-outs; true on 250/281. The line's reconnect flag
  // is left to the caller's line reset.
  virtual bool verbinden(int leitung) = 0;

  // --- the run's helper threads; started and stopped by the run ---

  // Starts the watchdog that connects every flagged line one after the
  // other and acknowledges pauses. When no line can be connected it ends and
  // calls `keineLeitung` on its own thread (before its end can be seen);
  // the run then stops with the download state "no line" (4), unless it is
  // stopping already.
  virtual void watchdogStarten(std::function<void()> keineLeitung = {}) = 0;
  // Starts the connection watch: a receiving line that makes no progress
  // for the stall time aborts all lines and reports the lost connection
  // (the run flag `Verbindungsabbruch`).
  virtual void verbindungswacheStarten() = 0;
  // Stops and joins the watchdog and the connection watch (and any
  // reconnect they run), through the run's `StartLeitungenStop` and
  // `DownloadPruefStop`. Safe to call when they are not running.
  virtual void hilfsthreadsBeenden() = 0;

  // --- pause (between rows and before every ending) ---

  // Pauses or resumes the watchdog's reconnecting (the run's
  // `LeitungenPause`). A paused watchdog connects no line and acknowledges
  // the pause in `LeitungenPauseBestaetigt` within its period.
  virtual void pausieren(bool pause) = 0;
  // Clears the acknowledgement and waits for the watchdog's next one; true
  // when it came. Ends early, with false, when the run's download state is a
  // stop state or the watchdog is not running any more.
  virtual bool pauseBestaetigungAbwarten() = 0;

  // --- per-line state ---

  // All lines: flagged for reconnection, not busy, no speed, no active
  // workers (a worker still running from before is disowned: its report
  // carries its own pass number). The lines of `verbunden`, which the caller
  // has just connected itself, keep that connection and are not flagged.
  virtual void leitungsstatusZuruecksetzen(LeitungsMenge verbunden = {}) = 0;
  // Failed-head counters of all lines to 0.
  virtual void fehlerzaehlerZuruecksetzen() = 0;
  virtual LeitungsStand stand(int leitung) const = 0;
  // The dispatcher clears a line's speed when it has nothing for it.
  virtual void geschwindigkeitNullen(int leitung) = 0;

  // --- dispatching ---

  // The line has a client, is connected and holds no article.
  virtual bool frei(int leitung) const = 0;
  // Hands the article to line n. False (and no report) when the line is not
  // free any more; otherwise the line is busy until its report.
  virtual bool uebergeben(int leitung, ArtikelAuftrag auftrag) = 0;

  // Aborts the connections of all lines at once; the clients stay, so the
  // watchdog can connect them again. Running workers report Zurueck.
  virtual void alleAbbrechen() = 0;

  // The server's reply when it refused the account's login in this run (no
  // line tries it again then); none otherwise.
  virtual std::optional<std::string> anmeldungAbgelehnt() const { return std::nullopt; }
};

}  // namespace zelvarin::core
