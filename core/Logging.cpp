/*
 * Turns messages into dated lines and spreads them over the status text, the memos kept here and
 * shown by the user interface, and, in debug mode, the log files. Functions that take plain text
 * put date and time in front and pass the line to the writing functions, which mask passwords and
 * take the one lock. The helpers in the unnamed namespace that receive the state expect that lock
 * to be held. The mutex is not recursive and the interface is called under it, so an interface
 * that logs from within such a call would deadlock.
 */
#include "core/Logging.h"

#include <array>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/Einstellungen.h"
#include "core/Oberflaeche.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

// One writer at a time, as the GUI thread's synchronisation gave before.
struct LogZustand {
  std::mutex mutex;
  std::string letzteMeldung;
  std::filesystem::path ordner;
  // Slot 0 stays empty, so a memo number is its own index.
  std::array<std::vector<std::string>, kFehlerLog + 1> memos;  // index = memo number
  bool dateiFehlerGemeldet = false;
};

LogZustand& zustand() {
  static LogZustand z;
  return z;
}

std::filesystem::path dateiVon(const std::filesystem::path& ordner, int memo) {
  if (memo == kHauptLog) return ordner / "HauptLog.log";
  if (memo == kFehlerLog) return ordner / "FehlerLog.log";
  return ordner / ("LeitungsLog" + std::to_string(memo) + ".log");
}

// Appends one line; a file that cannot be written is reported once in the
// error memo and never breaks the operation that logged.
void anDateiAnhaengen(LogZustand& z, int memo, std::string_view zeile) {
  std::ofstream out(dateiVon(z.ordner, memo), std::ios::binary | std::ios::app);
  // The flush makes a failed write show in the stream state before the next line tests it.
  if (out) out << text::utf8ToCp1252(zeile) << "\r\n" << std::flush;
  if (!out && !z.dateiFehlerGemeldet) {
    z.dateiFehlerGemeldet = true;
    const std::string meldung =
        LogZeileBilden("Die Logdatei " + dateiVon(z.ordner, memo).string() + " kann nicht geschrieben werden.");
    // Goes straight into the memo and not through the error log's file, which may be the one that
    // failed.
    z.memos[kFehlerLog].push_back(meldung);
    oberflaeche()->memoZeile(kFehlerLog, meldung);
  }
}

// Empties the memo when it holds more than `grenze` lines, then (when asked)
// adds the line.
void inMemo(LogZustand& z, int memo, std::size_t grenze, std::string_view zeile, bool hinzufuegen) {
  auto& lines = z.memos[memo];
  auto ui = oberflaeche();
  // The check comes before the adding: with a limit of 500 the memo grows to 501 lines, and the
  // next line empties it and stands there alone.
  if (lines.size() > grenze) {
    lines.clear();
    ui->memoLeeren(memo);
  }
  if (hinzufuegen) {
    lines.emplace_back(zeile);
    ui->memoZeile(memo, std::string(zeile));
  }
}

bool debugModus() { return einstellungen()->DebugModus == "1"; }

void hauptLogUnterSperre(LogZustand& z, std::string_view zeile) {
  if (debugModus()) {
    anDateiAnhaengen(z, kHauptLog, zeile);
    inMemo(z, kHauptLog, 1000, zeile, true);
  } else {
    inMemo(z, kHauptLog, 500, zeile, true);
  }
}

}  // namespace

std::string ohnePasswort(std::string_view text) {
  std::string out(text);
  const std::string upper = text::asciiUpper(out);
  const std::string marke = "AUTHINFO PASS";
  // The search runs on the upper-cased copy while the stars go into `out`. That works because the
  // replacement keeps the length, so positions match for later hits too. "AUTHINFO PASS abc"
  // becomes "AUTHINFO PASS ***": four characters follow the mark, and the first is set back to a
  // blank. Masking a masked line changes nothing, so callers may do it repeatedly.
  for (auto pos = upper.find(marke); pos != std::string::npos; pos = upper.find(marke, pos + 1)) {
    auto ende = upper.find_first_of("\r\n", pos);
    if (ende == std::string::npos) ende = out.size();
    const auto start = pos + marke.size();
    if (start < ende) out.replace(start, ende - start, std::string(ende - start, '*').replace(0, 1, " "));
  }
  return out;
}

std::string LogZeileBilden(std::string_view text) {
  const std::time_t jetzt = std::time(nullptr);
  return text::formatDatum(text::datumAus(jetzt)) + " " + text::formatUhrzeit(text::uhrzeitAus(jetzt)) + " " +
         ohnePasswort(text);
}

void StatusMelden(std::string_view text) {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  const std::string sicher = ohnePasswort(text);
  oberflaeche()->statusSetzen(sicher);
  // An empty text clears the status and the last message but leaves no log line.
  if (!sicher.empty()) hauptLogUnterSperre(z, LogZeileBilden(sicher));
  z.letzteMeldung = sicher;
}

void FehlerMelden(std::string_view text) {
  const std::string sicher = ohnePasswort(text);
  {
    auto& z = zustand();
    std::lock_guard lock(z.mutex);
    oberflaeche()->statusSetzen(sicher);
    z.letzteMeldung = sicher;
  }
  // Called after the lock is released, since the error log takes the same mutex. Outside debug
  // mode the message therefore reaches the status text only.
  if (!sicher.empty()) FehlerLogZeile(sicher);
}

std::string LetzteMeldung() {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.letzteMeldung;
}

void HauptLogZeile(std::string_view text) {
  if (!text.empty()) HauptLogSchreiben(LogZeileBilden(text));
}

void HauptLogSchreiben(std::string_view zeile) {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  hauptLogUnterSperre(z, ohnePasswort(zeile));
}

void FehlerLogZeile(std::string_view text) {
  if (!text.empty()) FehlerLogSchreiben(LogZeileBilden(text));
}

void FehlerLogSchreiben(std::string_view zeile) {
  if (!debugModus()) return;
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  const std::string sicher = ohnePasswort(zeile);
  anDateiAnhaengen(z, kFehlerLog, sicher);
  inMemo(z, kFehlerLog, 1000, sicher, true);
}

void LeitungsLogSchreiben(int leitung, std::string_view zeile) {
  // The number becomes a memo index and part of a file name, so values outside the line logs are
  // dropped.
  if (leitung < 1 || leitung > 20) return;
  const auto e = einstellungen();
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  const std::string sicher = ohnePasswort(zeile);
  // With the display off the line still reaches the file in debug mode, and the memo is still
  // trimmed.
  const bool zeigen = e->Logs == "0";
  if (e->DebugModus == "1") {
    anDateiAnhaengen(z, leitung, sicher);
    inMemo(z, leitung, 500, sicher, zeigen);
  } else {
    inMemo(z, leitung, 1000, sicher, zeigen);
  }
}

void ThreadLogMelden(std::string_view nachricht) {
  if (nachricht.size() < 2) return;
  // The first two characters name the target: "12abc" writes "abc" to line log 12, "00abc" to the
  // error log. Other numbers and messages without text are dropped.
  const auto ziel = text::parseInt(nachricht.substr(0, 2));
  const auto rest = nachricht.substr(2);
  if (!ziel || rest.empty()) return;
  if (*ziel == 0) FehlerLogSchreiben(LogZeileBilden(rest));
  else if (*ziel >= 1 && *ziel <= 20) LeitungsLogSchreiben(static_cast<int>(*ziel), LogZeileBilden(rest));
}

void LogsSpeichern(const std::filesystem::path& ziel, int nummer) {
  if (nummer < 1 || nummer > kFehlerLog) return;
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  std::ofstream out(ziel, std::ios::binary | std::ios::app);
  if (!out) return;
  // In debug mode the log file is copied, as it may hold lines the memo has already dropped.
  // Either way the target is appended to, not replaced.
  if (debugModus()) {
    std::ifstream in(dateiVon(z.ordner, nummer), std::ios::binary);
    if (in) out << in.rdbuf();
  } else {
    for (const auto& zeile : z.memos[nummer]) out << text::utf8ToCp1252(zeile) << "\r\n";
  }
}

void setzeLogVerzeichnis(const std::filesystem::path& ordner) {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  z.ordner = ordner;
  // A new folder gets its own single report if it cannot be written.
  z.dateiFehlerGemeldet = false;
}

std::filesystem::path LogVerzeichnis() {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.ordner;
}

std::size_t memoZeilenAnzahl(int memo) {
  if (memo < 1 || memo > kFehlerLog) return 0;
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.memos[memo].size();
}

}  // namespace zelvarin::core
