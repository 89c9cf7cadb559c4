#pragma once
// Saving all logs into one file, in the protocol tab's order: the main log,
// the line logs 1 to 20, the error log, each appended to what the file holds
// (core::LogsSpeichern decides what a log gives: the memo, or in debug mode
// the log file's whole history). Plain C++; the tab runs it on a worker
// thread, so a long debug history never stalls the window.
#include <array>
#include <filesystem>
#include <string>

namespace zelvarin::app {

// The log numbers in the order they are saved.
extern const std::array<int, 22> kLogReihenfolge;

enum class LogsSichernErgebnis { Gesichert, KeineDatei, Fehler };

// Stops at the first log that cannot be appended (the rest would fail alike).
// `KeineDatei`: `ziel` is something other than a regular file (a FIFO, a
// device, a folder), which is refused before anything is written.
LogsSichernErgebnis alleLogsSichern(const std::filesystem::path& ziel);

// The German message for a failed save into `ziel`.
std::string LogsSichernFehlertext(LogsSichernErgebnis ergebnis, const std::string& ziel);

}  // namespace zelvarin::app
