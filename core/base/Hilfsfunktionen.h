#pragma once
// Small file, name and list helpers shared by the runs, the decoders, the
// job files and the pool.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvarin::core {

// The text without every "/", "\", "<", ">", "*", "?", '"', "|", ":" and "~";
// everything else stays in its order.
std::string DateinameBereinigen(std::string_view text);

// The name of an article's file in the cache folder. A message-ID that
// cleaning leaves as it is, and that is a usable name of at most 255 bytes,
// is its own name. Any other ID (cleaning removed something, or left nothing,
// ".", ".." or an over-long name) gets the cleaned text, shortened, followed
// by "~" and a hash of the whole ID: stable across runs, and never equal to
// the name of another ID, since a plain name cannot hold "~".
std::string CacheDateiname(std::string_view messageId);

// The first `zeichen` hex digits of the SHA-256 of the text.
std::string HashHex(std::string_view text, std::size_t zeichen);

// True when `pfad` lies strictly inside `ordner`, after resolving "." and "..",
// and the symbolic links of the parts that exist.
bool liegtInnerhalb(const std::filesystem::path& ordner, const std::filesystem::path& pfad);

// True when the path exists and is a folder (or a link to one).
bool VerzeichnisVorhanden(const std::filesystem::path& pfad);

// The text up to and including its last "/" or "\"; empty without either.
std::string PfadErmitteln(std::string_view dateiname);

// The size in bytes of a regular file, read without opening it; no value when
// the file is missing, not a regular file or cannot be examined.
std::optional<std::int64_t> DateiGroesse(const std::filesystem::path& datei);

// True at the first line that holds `text`; with `grossKlein` off, ASCII
// letters match regardless of case. An empty list or an empty text gives false.
bool ListeDurchsuchen(std::span<const std::string> liste, std::string_view text, bool grossKlein);
inline bool ListeEnthaelt(std::span<const std::string> liste, std::string_view text) {
  return ListeDurchsuchen(liste, text, false);
}

// Shuts the computer down after a run; true when the system accepted the
// request. `force` keeps the old signature: the system's power-off always
// ends the sessions of other programs itself.
bool WindowsBeenden(bool force);

}  // namespace zelvarin::core
