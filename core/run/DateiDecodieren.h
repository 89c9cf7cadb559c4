#pragma once
// Decoding a finished transfer-list row: find out how its cached articles are
// encoded, turn them into the posted file in the row's target folder (yEnc,
// UU, XX or MIME Base64), set the row's status and clean up the cache.
//
// A decode counts as a success only when the file came out whole: every
// article was in the cache and, for yEnc, every part arrived with a matching
// CRC. Otherwise the row becomes "Decodieren fehlgeschlagen", the main log
// says why, and the cached articles stay for another try.
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/base/Einstellungen.h"
#include "core/queue/TransferListeItem.h"

namespace zelvarin::core {

enum class Kodierung { Unbekannt = 0, YEnc = 1, UU = 2, Base64 = 3 };

// The first marker found in any line (letter case ignored) decides:
// "=ybegin" yEnc; "begin 644", "begin 664", "begin 666" UU; "begin-base64",
// then "base64" Base64.
Kodierung KodierungErmitteln(std::span<const std::string> zeilen);
Kodierung KodierungErmitteln(const std::filesystem::path& cacheDatei);

// The folder a row is decoded into: below `download`, the row folder, else
// the newsgroup's folder, else `download` itself; each cut so that the path
// stays within the old length limit, and never a path outside `download`.
std::filesystem::path ZielVerzeichnis(const std::filesystem::path& download, std::string_view zeilenOrdner,
                                      std::string_view gruppe);

// Decodes the first Base64 file of a collection (MIME parts with headers and
// boundaries, or a "begin-base64" block) into `zielOrdner`; returns the
// file's path. A file of that name already there stays: the new one takes the
// first free name ("name (2).ext"), and `gewuenscht` (when given) receives the
// path it was meant for. Throws std::runtime_error when no file or no data
// is found.
std::filesystem::path Base64Decodieren(const std::filesystem::path& sammeldatei,
                                       const std::filesystem::path& zielOrdner,
                                       std::filesystem::path* gewuenscht = nullptr);

// The folders a decode works in: those of a settings value (a run's), by
// default of the current settings.
struct DecodierOrdner {
  std::filesystem::path download;
  std::filesystem::path cache;
  static DecodierOrdner aus(const Einstellungen& e);
};

// The outcome of one decode, which the run reports and the row shows.
struct DecodierErgebnis {
  bool erfolgreich = false;
  Kodierung kodierung = Kodierung::Unbekannt;
  std::string grund;             // the failure as the log shows it; empty on success
  std::filesystem::path datei;   // the decoded file, when one was written
  explicit operator bool() const { return erfolgreich; }
};

class Direktausgabe;
class Laufzustand;

// Decodes the row from the cache into its target folder and sets its status
// to "Download erfolgreich" or "Decodieren fehlgeschlagen". A file already in
// the target folder is never replaced: the decoded one takes the first free
// name ("name (2).ext") and the main log says so. Runs in the
// caller's thread, one row at a time (the collection file of the UU and
// Base64 paths has one fixed name in the cache folder); nothing it meets on
// disk throws past it. A file it cannot write because the drive takes
// nothing more stops the run `lauf` (see SchreibfehlerMelden). `direkt` is
// the row's working file as the run holds it; none: the decode opens it from
// the cache folder.
DecodierErgebnis DateiDecodieren(TTransferListeItem& item, const DecodierOrdner& ordner, Laufzustand* lauf = nullptr,
                                 std::shared_ptr<Direktausgabe> direkt = nullptr);
inline DecodierErgebnis DateiDecodieren(TTransferListeItem& item) {
  return DateiDecodieren(item, DecodierOrdner::aus(*einstellungen()));
}

// Name of the collection file that the UU and Base64 paths build in the cache.
inline constexpr std::string_view kSammeldatei = "Decotmp.tmp";

}  // namespace zelvarin::core
