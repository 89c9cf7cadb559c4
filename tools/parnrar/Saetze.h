#pragma once
// The sets the tool works on, found in one folder: a par2 set (its index
// file "X.par2" and its recovery volumes "X.volNN+MM.par2") with the RAR
// archives of the same base name X, or a RAR archive alone. An archive is its
// volumes in order: "X.part1.rar", "X.part2.rar", ... (any number of
// digits), or "X.rar", "X.r00", "X.r01", ..., "X.s00", ... Only regular
// files count: a symlink is never taken for a set's file.
#include <filesystem>
#include <string>
#include <vector>

namespace zelvarin::parnrar {

struct Archiv {
  std::string name;                               // base name, e.g. "film"
  std::vector<std::filesystem::path> volumes;     // in reading order
  std::string luecke;                             // German: a volume missing by its number; empty: none
};

struct Satz {
  std::filesystem::path ordner;
  std::string name;                               // base name of the par2 set or of the archive alone
  std::filesystem::path par2Index;                // empty: an archive without par2 data
  std::vector<std::filesystem::path> par2Dateien;  // the index and its recovery volumes
  std::vector<Archiv> archive;
  // Every file of the set (par2 and RAR), for the quiet test and the removal.
  std::vector<std::filesystem::path> dateien() const;
};

// The sets of the files directly in `ordner`, in name order.
std::vector<Satz> SaetzeFinden(const std::filesystem::path& ordner);

// Why the archive cannot be complete yet (German): a volume missing by its
// number, or the last volume saying that another follows. Empty: complete as
// far as its names and headers tell.
std::string Unvollstaendig(const Archiv& archiv);

// True when `p` is a regular file (no symlink followed).
bool IstDatei(const std::filesystem::path& p);

}  // namespace zelvarin::parnrar
