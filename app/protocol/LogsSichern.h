#pragma once
// Saving all logs into one file, in the protocol tab's order: the main log,
// the line logs 1 to 20, the error log, each appended to what the file holds
// (core::LogsSpeichern decides what a log gives: the memo, or in debug mode
// the log file's whole history). Plain C++; the tab runs it on a worker
// thread, so a long debug history never stalls the window.
#include <array>
#include <filesystem>

namespace zelvarin::app {

// The log numbers in the order they are saved.
extern const std::array<int, 22> kLogReihenfolge;

// False as soon as one log cannot be appended (the rest would fail alike).
bool alleLogsSichern(const std::filesystem::path& ziel);

}  // namespace zelvarin::app
