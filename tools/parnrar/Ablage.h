#pragma once
// Putting files in place without ever replacing one, and taking them away:
// a name that is taken gets the first free "name (2).ext", "name (3).ext",
// ...; removal deletes or moves into the freedesktop trash. No symlink is
// followed: a link is never moved, removed through, or taken for a folder.
//
// Plain functions, called from the tool's one thread.
#include <filesystem>
#include <optional>
#include <string>

namespace zelvarin::parnrar {

// "name (n).ext" for n >= 2: "film.mkv" -> "film (2).mkv", "Ordner" -> "Ordner (2)".
std::string FreierName(const std::string& name, int n);

// Moves the file or folder `von` into the folder `zielOrdner` under its own
// name, or the first free one; never replaces what is there. A regular file
// on another file system is copied and then removed. The path it now has, or
// no value with the reason (German) in `fehler`.
std::optional<std::filesystem::path> OhneErsetzenVerschieben(const std::filesystem::path& von,
                                                             const std::filesystem::path& zielOrdner,
                                                             std::string& fehler);

// Deletes `pfad` (a folder with what is in it, links themselves, never their
// targets) or moves it into the trash; true on success.
bool Entfernen(const std::filesystem::path& pfad, bool papierkorb);

// Deletes a tree this tool made, also where its folders have no write or
// search bit.
void BaumLoeschen(const std::filesystem::path& pfad);

}  // namespace zelvarin::parnrar
