/*
 * Turns one folder's file names into sets in three stages: names are sorted and classified by
 * pattern, numbered volumes become archives, and archives are joined to the par2 set of the same
 * base name. An archive that finds no such set becomes one of its own. Gaps are judged from the
 * numbers in the names alone; only the later completeness check opens a volume and reads its
 * headers.
 */
#include "Saetze.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>

#include "RarKoepfe.h"
#include "platform/text.h"

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;

const std::regex kParVolume(R"(^(.*)\.vol\d+\+\d+\.par2$)", std::regex::icase);
const std::regex kParIndex(R"(^(.*)\.par2$)", std::regex::icase);
const std::regex kNeuerTeil(R"(^(.*)\.part(\d+)\.rar$)", std::regex::icase);
const std::regex kAlterAnfang(R"(^(.*)\.rar$)", std::regex::icase);
const std::regex kAlterTeil(R"(^(.*)\.([r-z])(\d\d)$)", std::regex::icase);

// Volumes by number; the first expected number, the rest must follow without a gap.
Archiv archivAus(const std::string& name, const std::map<long, fs::path>& teile, long erstes) {
  Archiv a{name, {}, {}};
  long erwartet = erstes;
  for (const auto& [nr, pfad] : teile) {
    // Only the first gap is kept: with parts 1, 2 and 4, 3 is expected when 4 comes, so the text
    // names part 4's file.
    if (nr != erwartet && a.luecke.empty()) a.luecke = "das Volume vor " + pfad.filename().string() + " fehlt";
    erwartet = nr + 1;
    a.volumes.push_back(pfad);
  }
  return a;
}

}  // namespace

bool IstDatei(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

std::vector<fs::path> Satz::dateien() const {
  // The order must be repeatable: `durchgang` uses the first path as the set's key and compares
  // the files in sequence.
  std::vector<fs::path> alle = par2Dateien;
  for (const auto& a : archive) alle.insert(alle.end(), a.volumes.begin(), a.volumes.end());
  return alle;
}

std::vector<Satz> SaetzeFinden(const fs::path& ordner) {
  std::vector<std::string> namen;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec))
    if (e.symlink_status(ec).type() == fs::file_type::regular) namen.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(namen.begin(), namen.end());

  std::map<std::string, Satz> parSaetze;  // by base name
  std::map<std::string, std::map<long, fs::path>> neueArchive;
  std::map<std::string, std::map<long, fs::path>> alteArchive;  // -1: the ".rar" itself
  std::smatch m;
  for (const auto& n : namen) {
    // The order of the tests matters: the index pattern also matches recovery volumes, and the
    // plain ".rar" pattern also matches ".part1.rar".
    if (std::regex_match(n, m, kParVolume)) {
      parSaetze[m[1]].par2Dateien.push_back(ordner / n);
    } else if (std::regex_match(n, m, kParIndex)) {
      auto& s = parSaetze[m[1]];
      s.par2Index = ordner / n;
      s.par2Dateien.push_back(ordner / n);
    } else if (std::regex_match(n, m, kNeuerTeil)) {
      // At most six digits, so `std::stol` cannot overflow; longer numbers are ignored.
      if (m[2].length() <= 6) neueArchive[m[1]][std::stol(m[2])] = ordner / n;
    } else if (std::regex_match(n, m, kAlterAnfang)) {
      alteArchive[m[1]][-1] = ordner / n;
    } else if (std::regex_match(n, m, kAlterTeil)) {
      // Each letter spans 100 numbers: "r99" gives 99 and "s00" gives 100, so the sequence runs on
      // without a gap.
      const long buchstabe = std::tolower(static_cast<unsigned char>(m.str(2)[0])) - 'r';
      alteArchive[m[1]][buchstabe * 100 + std::stol(m[3])] = ordner / n;
    }
  }

  std::vector<Archiv> archive;
  for (auto& [name, teile] : neueArchive) {
    if (teile.begin()->first != 1) continue;  // without its first volume it cannot be read
    archive.push_back(archivAus(name, teile, 1));
  }
  for (auto& [name, teile] : alteArchive) {
    if (teile.begin()->first != -1) continue;
    archive.push_back(archivAus(name, teile, -1));
  }

  // Par2 sets without an index file are not sets: par2 needs the index.
  std::vector<Satz> saetze;
  for (auto& [name, s] : parSaetze) {
    if (s.par2Index.empty()) continue;
    s.ordner = ordner;
    s.name = name;
    saetze.push_back(std::move(s));
  }
  for (auto& a : archive) {
    auto zu = std::find_if(saetze.begin(), saetze.end(),
                           [&](const Satz& s) { return !s.par2Index.empty() && platform::gleichOhneGross(s.name, a.name); });
    if (zu == saetze.end()) {
      Satz s;
      s.ordner = ordner;
      s.name = a.name;
      saetze.push_back(std::move(s));
      // `push_back` may have reallocated the vector, so the iterator is taken anew.
      zu = saetze.end() - 1;
    }
    zu->archive.push_back(std::move(a));
  }
  return saetze;
}

std::string Unvollstaendig(const Archiv& a) {
  if (!a.luecke.empty()) return a.luecke;
  // Missing volumes at the end leave no gap in the numbers, so the last one's headers are asked.
  // Needs at least one volume.
  const RarKoepfe k = RarKoepfeLesen(a.volumes.back());
  if (k.weiteresVolume) return a.volumes.back().filename().string() + " sagt, dass ein weiteres Volume folgt";
  return {};
}

}  // namespace zelvarin::parnrar
