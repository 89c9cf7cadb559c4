#pragma once
// Helpers of the program that talk to the desktop and the process list:
// file-type registration the freedesktop way, the log clean-up at start, the
// MD5 of a text, the process test and end by process id, the cache clean-up
// at the close. Plain routines, GUI thread.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::app {

// Registers `endung` (".nzb", ".zvr") for the program in the user's data
// folder: a MIME package under mime/packages (type `typName` described as
// `beschreibung`) and the desktop entry applications/zelvarin.desktop that
// opens such files with `programm`; the MIME database is refreshed, and the
// program becomes the type's default handler only when the type has none.
// Every outside tool gets an argument list, never a shell line. False when a
// file could not be written or the path cannot stand in a desktop entry;
// missing desktop tools are not a failure. When both files hold what they
// would be given already, nothing is written and no tool runs.
bool DateitypRegistrieren(std::string_view endung, std::string_view typName, std::string_view beschreibung,
                          const std::filesystem::path& programm);
// The MIME type the program registers for an extension.
std::string MimeTypVon(std::string_view endung);
// The value a desktop entry's Exec key needs for `programm` followed by %F,
// escaped as the Desktop Entry Specification says; none for a path with a
// line break, which no entry can hold safely.
std::optional<std::string> DesktopExec(const std::filesystem::path& programm);

// Runs a desktop tool (found on PATH) with an argument list, never through a
// shell, in a process group of its own; its standard output without trailing
// white space, or none when it is missing, fails or is not done within
// `zeitlimit` (it and its helpers are then killed).
std::optional<std::string> WerkzeugAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                                              std::chrono::milliseconds zeitlimit = std::chrono::seconds(10));

// Deletes the 22 log files of the previous run in `ordner`, where they exist.
void LogsLoeschen(const std::filesystem::path& ordner);

// The MD5 (RFC 1321) of the text's UTF-8 bytes as 32 lower-case hex digits.
std::string MD5Text(std::string_view text);

// True while process `pid` runs and its program file is named `name` (letter
// case ignored): a pid the program noted when it started the tool, so no
// other process of that name is ever touched.
bool ProzessLaeuft(pid_t pid, std::string_view name);
// Ends that process (SIGTERM); true when it was asked to end.
bool ProzessBeenden(pid_t pid, std::string_view name);

enum class CacheLeeren { Geleert, Verweigert };
// Deletes the regular files directly inside the canonical `cache` folder,
// but those named in `behalten`. Refuses (and deletes nothing) when the
// folder is empty, "/", the home folder, or equal to, above or inside the
// download folder.
CacheLeeren CacheOrdnerLeeren(const std::filesystem::path& cache, const std::filesystem::path& download,
                              const std::filesystem::path& heim, const std::set<std::string>& behalten = {});

}  // namespace zelvarin::app
