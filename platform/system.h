#pragma once
// The per-user folders, the program's own folder, free disk space and the
// shutdown of the computer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zelvarin::platform {

// $HOME, else the home folder of the user's account.
std::filesystem::path heimOrdner();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path konfigOrdner();
// The per-user application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share. The program's own folders lie below it
// in "Zelvarin".
std::filesystem::path datenOrdner();
// The folder of the running program file.
std::filesystem::path programmOrdner();

// The user's private folder for pid files, sockets and locks:
// "$XDG_RUNTIME_DIR/Zelvarin" when XDG_RUNTIME_DIR is an absolute path, else
// "zelvarin-<uid>" in the temporary folder ($TMPDIR, else /tmp). It is created
// with mode 0700 when missing. What is found there is used only when it is a
// real folder (no symlink) of this user with no bits for group or others;
// anything else is refused, since another user could then read, plant or
// remove what we keep there: no value, with the reason (German) in `fehler`.
// Any thread may call it.
std::optional<std::filesystem::path> laufzeitOrdner(std::string* fehler = nullptr);

// Bytes free for this user on the file system of `pfad`, or of its nearest
// existing parent folder when `pfad` does not exist yet; no value when not
// even that can be examined.
std::optional<std::uint64_t> freierPlatz(const std::filesystem::path& pfad);

// Replaces `datei` with `inhalt` so that a reader, and a crash, see the old or
// the new file whole: a temporary file in the same folder is written, flushed
// to disk and renamed into place. A file that exists keeps its mode; a new
// one gets `neuerModus`. False on failure, with the reason in `fehler` when
// given; the old file is then untouched.
bool dateiAtomarSchreiben(const std::filesystem::path& datei, std::string_view inhalt,
                          std::string* fehler = nullptr, mode_t neuerModus = 0644);

// Removes the temporary files a `dateiAtomarSchreiben` of `datei` leaves
// beside it when the process is killed during the write. Only for a file no
// other process is writing at the same time.
void SchreibresteLoeschen(const std::filesystem::path& datei);

// Asks the login manager on the system bus to power the computer off, without
// asking the user for permission. True when the request was accepted; else
// false, with the reason in `fehler` when given.
bool Herunterfahren(std::string* fehler = nullptr);
// The D-Bus address the shutdown uses instead of the system bus; empty for
// the system bus. Tests point it at a private bus with a fake login manager.
void setzeSystembusAdresse(std::string adresse);

// Creates a new file of a unique hidden name (".zelvarin-...part") in
// `ordner`, open for writing; its path goes to `pfad`. -1 when none could be
// created (errno says why).
int NeueTempDatei(const std::filesystem::path& ordner, std::filesystem::path& pfad);

// Gives the finished file `quelle` the path `ziel` without ever replacing a
// file there: when that name is taken, the file gets the first free one of
// "name (2).ext", "name (3).ext", ... in the same folder. Each name is taken
// in one step of the file system (a rename that refuses to replace, or where
// the file system has none, a hard link), never by a test before the rename,
// so a file that appears meanwhile stays as it is. Returns the path the file
// got; none on failure, with errno set (EXDEV: `quelle` lies on another file
// system; `quelle` is then left where it is).
std::optional<std::filesystem::path> OhneErsetzenAblegen(const std::filesystem::path& quelle,
                                                         const std::filesystem::path& ziel);
// The n-th name OhneErsetzenAblegen tries for `ziel` (n >= 2): "name (n).ext",
// cut within the name so that it stays a valid file name.
std::filesystem::path FreierName(const std::filesystem::path& ziel, int n);

}  // namespace zelvarin::platform
