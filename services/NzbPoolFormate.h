#pragma once
// The NZB pool's formats: the pool index (a ";" table of seven columns), the
// listing of a day folder, the search words, result rows with their sort
// keys, the day folders of a search, rating files and the web search
// address. Plain functions, any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Struckturdaten.h"
#include "platform/ftp.h"
#include "platform/text.h"

namespace zelvarin::services {

// The folder and file of the pool index on the index server.
inline constexpr const char* kPoolIndexOrdner = "NZBPoolIndex";
inline constexpr const char* kPoolIndexDatei = "NZBPoolIndex";

// One row of the pool index. The password is for the FTP login only: it is
// never logged or shown.
struct PoolEintrag {
  std::string name, host, port, verzeichnis, benutzer, passwort, beschreibung;
  bool operator==(const PoolEintrag&) const = default;
};

std::vector<PoolEintrag> PoolIndexLesen(std::string_view cp1252);
core::Tabelle PoolIndexTabelle(const std::vector<PoolEintrag>& index);
// The FTP account of a pool; a port that is not a number from 1 to 65535 gives 0, which never connects.
platform::FtpKonto PoolKonto(const PoolEintrag& pool);
// The first pool whose name equals `name` in upper case (letters a to z only).
const PoolEintrag* PoolSuchen(const std::vector<PoolEintrag>& index, std::string_view name);
// True when no field holds ";" or a line break, which the table could not hold.
bool PoolFelderZulaessig(const PoolEintrag& pool);
inline constexpr const char* kFeldUnzulaessig =
    "Die Angaben dürfen kein \";\" und keinen Zeilenumbruch enthalten.";

// One entry of a listed day folder.
struct TNZBPool {
  std::string TDatum;     // "dd.MM.yyyy", empty when the listing gave no date
  std::string TZeit;      // "HH:mm"
  std::string TSize;      // "#.##0 Bytes"
  std::string TFilename;  // as listed
  std::int64_t bytes = 0;
  std::int64_t minuten = 0;  // minutes since 1970 as listed; 0 without a date
};
using TNZBPoolGesamt = std::vector<TNZBPool>;

TNZBPool PoolDateiAus(const platform::FtpEintrag& eintrag);
// The index of the first entry whose file name holds `text` (letter case
// counts), or -1.
int NZBPoolIndexSuchen(const TNZBPoolGesamt& dateien, std::string_view text);

// The search words: the text trimmed and split at every blank; an empty text
// lets everything pass, an empty word (two blanks) matches nothing.
class PoolSuchworte {
 public:
  explicit PoolSuchworte(std::string_view text);
  // True when some word occurs in the test text (both in upper case).
  bool passt(std::string_view testText) const;

 private:
  bool alle_ = false;
  std::vector<std::string> worte_;
};

// One row of the results, with the keys its columns sort by.
struct PoolErgebnis {
  std::string pfad;         // "Dateiname": day folder, "/", file name
  std::string anlagedatum;  // "dd.MM.yyyy HH:mm"
  std::string groesse;      // "#.##0 Bytes"
  bool bewertung = false;   // "Ja" / "Nein"
  std::string server;       // the pool's name
  std::int64_t bytes = 0;
  std::int64_t minuten = 0;
};

// The result rows of one folder's listing: the entries that pass the words
// and end in ".NZB" (any case), in listing order. Stops after the entry at
// which `abbruch` is found set.
std::vector<PoolErgebnis> PoolErgebnisse(const TNZBPoolGesamt& dateien, std::string_view ordner,
                                         const PoolSuchworte& worte, std::string_view poolName,
                                         const std::atomic<bool>* abbruch = nullptr);

// A day folder's name, "dd.MM.yyyy".
std::string PoolOrdnerName(std::chrono::sys_days tag);
// The folders of a search over `tage` days back: tage + 1 calendar days from
// the oldest to `heute`.
std::vector<std::string> PoolGesamtOrdner(std::chrono::sys_days heute, int tage);
// Today in local time as a calendar day.
std::chrono::sys_days PoolHeute();

// The rating file of a row path: without its last four characters, then ".txt".
std::string BewertungDateiname(std::string_view pfad);
// A rating block, CR LF after every line (UTF-8; the file is CP1252).
std::string BewertungBlock(std::string_view pfad, std::string_view text, const platform::Datum& datum,
                           const platform::Uhrzeit& zeit);
// The lines of a text with CR LF, LF or CR, each followed by CR LF.
std::string MitCrLf(std::string_view text);

// The size text of a row as a number ("." removed, "Bytes" dropped); 0 when it is none.
std::int64_t GroesseAusText(std::string_view text);

// The web search for a row: its path after the first "_" without the last
// four characters, percent-encoded, after `basis` + "/search?q=".
std::string WebSucheAdresse(std::string_view basis, std::string_view pfad);

}  // namespace zelvarin::services
