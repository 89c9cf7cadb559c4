#pragma once
// The sets the tool works on, found in one folder: a par2 set (its index
// file "X.par2" and its recovery volumes "X.volNN+MM.par2") with the RAR
// archives whose base name begins with X, or a RAR archive alone. An archive
// is its volumes in order: "X.part1.rar", "X.part2.rar", ... (any number of
// digits), or "X.rar", "X.r00", "X.r01", ..., "X.s00", ...
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::parnrar {

struct Archiv {
  std::string name;                               // base name, e.g. "film"
  std::vector<std::filesystem::path> volumes;     // in reading order
};

struct Satz {
  std::filesystem::path ordner;
  std::filesystem::path par2Index;                // empty: an archive without par2 data
  std::vector<std::filesystem::path> par2Dateien;  // the index and its recovery volumes
  std::vector<Archiv> archive;
  // Every file of the set (par2 and RAR), for the quiet test and the removal.
  std::vector<std::filesystem::path> dateien() const;
};

// The sets of the files directly in `ordner`, in name order.
std::vector<Satz> SaetzeFinden(const std::filesystem::path& ordner);

}  // namespace zelvarin::parnrar
