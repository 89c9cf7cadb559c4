#pragma once
// The newsreader's article tree: the overview lines of a group (XOVER) turned
// into records and threaded by their References. A reply goes below the
// article its last reference names when that article came earlier in the
// overview; otherwise, and without a reference, it stays at the top level.
// The lookup goes through an index of Message-IDs (the first node of an ID
// wins), so threading takes linear time.
//
// Plain functions and values: any thread (the newsreader builds the tree on
// its worker and hands it to the window's model).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::services {

struct TTreeData {
  std::string FBetreff;    // subject
  std::string FVon;        // sender (From)
  std::string FGesendet;   // date and time, "dd.MM.yyyy HH:mm:ss" in local time
  std::string FGroesse;    // size in bytes, decimal
  std::string FIndex;      // article number in the group, decimal (64-bit)
  std::string FMsgId;      // Message-ID with its angle brackets
  std::string FReference;  // References header
  bool operator==(const TTreeData&) const = default;
};

// One overview line: number, subject, from, date, Message-ID, References,
// bytes, lines, separated by TABs. No value without a valid number.
std::optional<TTreeData> OverviewZeileLesen(std::string_view zeile);

// An RFC 5322 date ("Fri, 1 Jan 2027 19:00:00 +0100", weekday and seconds
// optional, zone as offset or name) as "dd.MM.yyyy HH:mm:ss" in local time;
// a date it cannot read is given back as it came.
std::string DatumLokal(std::string_view rfcDatum);

// The parent key of a References header: from its last "<" to its end; empty
// when it holds no "<".
std::string_view ElternSchluessel(std::string_view references);

struct ArtikelBaum {
  std::vector<TTreeData> knoten;   // every article, in overview order
  std::vector<int> eltern;         // per node: its parent's index, -1 at the top level
  std::vector<int> zeile;          // per node: its row among its siblings
  std::vector<std::vector<int>> kinder;  // per node: its children in order
  std::vector<int> oben;           // the top-level nodes in order
};

// The tree of an overview reply (lines ending with CR LF or LF); lines that
// are no overview line are skipped.
ArtikelBaum ArtikelbaumFuellen(std::string_view overviewText);

}  // namespace zelvarin::services
