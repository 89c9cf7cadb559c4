#pragma once
// Status text, main log, error log and the logs of lines 1..20. Every writer
// may be called from any thread; the writers run one at a time, and they call
// the user interface while they hold their lock, so that every memo gets its
// lines in the order written. The interface must therefore hand status and
// memo calls on without waiting for the GUI thread (queued, never blocking).
//
// This unit owns the logs' sink: the program installs it once at start
// (`setzeLogZiel`), before the engine's threads run; the logs and the lower
// layers reach it as a `LogZiel`. The engine's own events go to the target
// the engine was built with (core/run/Engine.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zelvarin::core {

class LogZiel;

// Memo numbers as the log saving counts them: 1..20 the line logs.
inline constexpr int kHauptLog = 21;
inline constexpr int kFehlerLog = 22;

// Installs the logs' sink; nullptr installs one that shows nothing and
// answers every dialog with its default.
void setzeLogZiel(std::shared_ptr<LogZiel> ziel);
// The installed user; never null. Any thread.
std::shared_ptr<LogZiel> logZiel();

// Status text: shown, and (when not empty) also a main-log line.
void StatusMelden(std::string_view text);
// The error counterpart of StatusMelden.
void FehlerMelden(std::string_view text);
// The last status text (what the wait form shows).
std::string LetzteMeldung();
// Sets the wait form's text without showing or logging it.
void LetzteMeldungSetzen(std::string_view text);

// Date, blank, time, blank, text.
std::string LogZeileBilden(std::string_view text);

void HauptLogZeile(std::string_view text);     // adds date and time
void HauptLogSchreiben(std::string_view zeile);  // a finished line
void FehlerLogZeile(std::string_view text);
void FehlerLogSchreiben(std::string_view zeile);
void LeitungsLogSchreiben(int leitung, std::string_view zeile);  // leitung 1..20

// Where a worker's message goes: the error log, or the log of line 1..20
// (`LeitungsKanal`). Any other value writes nothing.
enum class Logkanal : std::uint8_t { FehlerLog = 0 };
constexpr Logkanal LeitungsKanal(int leitung) {
  return leitung >= 1 && leitung <= 20 ? static_cast<Logkanal>(leitung) : static_cast<Logkanal>(0xFF);
}

// A worker's message `text` (date and time are put in front) for `kanal`; an
// empty text writes nothing.
void ThreadLogMelden(Logkanal kanal, std::string_view text);
// The same in the text form the line workers build: two digits name the
// channel ("00" error log, "01".."20" the line logs), the rest is the text.
void ThreadLogMelden(std::string_view nachricht);

// Appends log `nummer` (1..20 line logs, 21 main, 22 error) to `ziel`, CP1252
// with CR LF: in debug mode the whole log file, else what the memo holds.
// False when `ziel` cannot be written or is not a regular file (a FIFO or a
// device is never opened to wait on it); the caller tells the user.
bool LogsSpeichern(const std::filesystem::path& ziel, int nummer);

// The folder of the debug log files; until it is set no file is written.
// Files are created with mode 0600.
void setzeLogVerzeichnis(const std::filesystem::path& ordner);
std::filesystem::path LogVerzeichnis();

// The lines a memo holds now (what the protocol tab shows).
std::size_t memoZeilenAnzahl(int memo);

// Masks the argument of every AUTHINFO PASS and the configured news password
// (when it has four or more characters), so no password reaches a log. Every
// writer applies it.
std::string ohnePasswort(std::string_view text);

// Empties every memo and forgets the last status text and a reported log
// file fault, as at program start.
void LogsZuruecksetzen();

}  // namespace zelvarin::core
