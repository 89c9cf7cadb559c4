#pragma once
// Job files (".zvr"): the whole transfer list, every row with its display
// texts and message-IDs, as a component stream: "TPF0", the identifier
// "Zelvarin950", a list of row records, the list end. The reader also takes
// the older identifiers "Zelvarin932" (no second and third group) and
// "Zelvarin822" (seven strings, the articles in a ".zvx" companion file).
// Files are written to a temporary name and renamed into place, so a crash or
// a full disk never leaves a broken job file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/queue/TransferListe.h"

namespace zelvarin::core {

inline constexpr std::string_view kAuftragKennung = "Zelvarin950";
inline constexpr std::string_view kAuftragKennung932 = "Zelvarin932";
inline constexpr std::string_view kAuftragKennung822 = "Zelvarin822";
// A row holds at most this many articles in a job file (five-digit count).
inline constexpr int kMaxAuftragArtikel = 99999;

// One tagged string value as the stream writes it: 0x06 short ASCII, 0x0C
// long ASCII, 0x14 UTF-8, or 0x12 UTF-16LE, whichever the rule picks.
void AuftragTextAnhaengen(std::string& ziel, std::string_view utf8);

// The bytes of a job file of the current generation for the whole list.
std::string AuftragsdateiBytes(const TTransferListe& liste);

// Writes the list as a job file. Throws std::runtime_error with a German
// reason when the file cannot be written; an existing file then stays as it
// was.
void TransferlisteSpeichern(const TTransferListe& liste, const std::filesystem::path& datei);

struct AuftragLadeErgebnis {
  enum class Art { Ok, NichtGeoeffnet, VeraltetesFormat, Beschaedigt };
  Art art = Art::Ok;
  int neueZeilen = 0;     // rows appended (also those before a damage)
  int verworfeneIds = 0;  // message-IDs refused as malformed
  std::string fehler;     // German reason when not Ok
  bool ok() const { return art == Art::Ok; }
};

// Reads a job file of any accepted generation and appends its rows. A file
// that cannot be opened, an unknown identifier and a damaged file are
// reported to the user (status lines or the information box); the rows read
// before a damage stay in the list.
AuftragLadeErgebnis TransferlisteLaden(TTransferListe& liste, const std::filesystem::path& datei);

// The same from bytes in memory; `begleiter` gives the companion file of the
// oldest generation (no value when it cannot be read). `name` is used in
// messages.
AuftragLadeErgebnis AuftragsdateiLesen(
    TTransferListe& liste, std::string_view daten, std::string_view name,
    const std::function<std::optional<std::string>()>& begleiter);

// The companion file of `datei`: its last three characters replaced by "zvx".
std::filesystem::path AuftragBegleitdatei(const std::filesystem::path& datei);

// The program's load and save of a chosen job file: errors are reported, not
// thrown. A row the file holds as "Decodiere Download" (saved while a run
// decoded it, and that run never ended) is loaded as "Warte auf Download":
// its articles are in the cache, so the next run decodes it again.
AuftragLadeErgebnis DownloadauftragLaden(TTransferListe& liste, const std::filesystem::path& datei);
bool DownloadauftragSpeichern(const TTransferListe& liste, const std::filesystem::path& datei);

// The autosave "automatic.zvr" in the job folder: the periodic one writes only
// a list with rows; the closing one also creates the job folder and writes an
// empty list. Both need "Automatic" above 0 and a job folder, and delete a
// companion "automatic.zvx" left by the oldest generation. True when written.
bool AutomatischSpeichern(const TTransferListe& liste);
bool AutomatischSpeichernBeenden(const TTransferListe& liste);

}  // namespace zelvarin::core
