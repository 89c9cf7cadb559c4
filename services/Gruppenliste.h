#pragma once
// The newsreader's group list: the LIST lines of a server turned into the
// rows of the group tree, and the per-server cache file that keeps them.
//
// Cache file: "ZVRGRUPPEN" (10 bytes), a 32-bit little-endian format version
// (1) and row count, then per row the three fields in the order group,
// posts, status, each as a 32-bit signed little-endian count of UTF-16 code
// units followed by that many UTF-16LE units. Written to a temporary name
// and renamed into place; a file that is cut, too long in any field or of
// another version is refused whole.
//
// Plain functions, no state: any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::services {

struct TServerData {
  std::string FGruppe;  // group name
  std::string FPosts;   // estimated article count in decimal, or "None"
  std::string FStatus;  // "R/W", "RO", "MOD"
  bool operator==(const TServerData&) const = default;
};

// One line of a LIST (ACTIVE) reply: "group high low status".
struct ListZeile {
  std::string_view gruppe;
  std::int64_t hoch = 0;
  std::int64_t niedrig = 0;
  std::string_view status;
};
std::optional<ListZeile> ListZeileLesen(std::string_view zeile);

// The row of one LIST line: posts high - low + 1 when low is below high, else
// "None"; status "R/W" for "y", "RO" for "n", "MOD" for "m", any other
// status letter as the server sent it.
TServerData ServerDatenAus(const ListZeile& z);

// The rows of a LIST reply (data lines ending with CR LF or LF) in the
// server's order, keeping only the groups whose name holds `filter` (exact
// substring, letter case counts; empty keeps all). Lines that are no LIST
// line are skipped.
std::vector<TServerData> GruppenbaumFuellen(std::string_view listText, std::string_view filter = {});

// Longest field the cache file holds, in UTF-16 code units.
inline constexpr std::int32_t GruppenFeldGrenze = 4096;

// The cache file of a server: `ordner` / the host made a file name.
std::optional<std::filesystem::path> GruppenCacheDatei(const std::filesystem::path& ordner,
                                                       std::string_view host);
// False with `fehler` set when the file could not be written.
bool GruppenlisteSpeichern(const std::filesystem::path& datei, const std::vector<TServerData>& gruppen,
                           std::string* fehler = nullptr);
// No value when the file is missing or not a whole cache file of ours.
std::optional<std::vector<TServerData>> GruppenlisteLaden(const std::filesystem::path& datei);

}  // namespace zelvarin::services
