#include "Saetze.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>

#include "platform/text.h"

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;

const std::regex kParVolume(R"(^(.*)\.vol\d+\+\d+\.par2$)", std::regex::icase);
const std::regex kParIndex(R"(^(.*)\.par2$)", std::regex::icase);
const std::regex kNeuerTeil(R"(^(.*)\.part(\d+)\.rar$)", std::regex::icase);
const std::regex kAlterAnfang(R"(^(.*)\.rar$)", std::regex::icase);
const std::regex kAlterTeil(R"(^(.*)\.([r-z])(\d\d)$)", std::regex::icase);

bool beginntMit(const std::string& s, const std::string& anfang) {
  return s.size() >= anfang.size() && platform::gleichOhneGross(s.substr(0, anfang.size()), anfang);
}

}  // namespace

std::vector<fs::path> Satz::dateien() const {
  std::vector<fs::path> alle = par2Dateien;
  for (const auto& a : archive) alle.insert(alle.end(), a.volumes.begin(), a.volumes.end());
  return alle;
}

std::vector<Satz> SaetzeFinden(const fs::path& ordner) {
  std::vector<std::string> namen;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec))
    if (e.is_regular_file(ec)) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());

  std::map<std::string, Satz> parSaetze;  // by base name
  std::map<std::string, std::map<long, fs::path>> neueArchive;
  std::map<std::string, std::map<long, fs::path>> alteArchive;  // -1: the ".rar" itself
  std::smatch m;
  for (const auto& n : namen) {
    if (std::regex_match(n, m, kParVolume)) {
      parSaetze[m[1]].par2Dateien.push_back(ordner / n);
    } else if (std::regex_match(n, m, kParIndex)) {
      auto& s = parSaetze[m[1]];
      s.par2Index = ordner / n;
      s.par2Dateien.push_back(ordner / n);
    } else if (std::regex_match(n, m, kNeuerTeil)) {
      neueArchive[m[1]][std::stol(m[2])] = ordner / n;
    } else if (std::regex_match(n, m, kAlterAnfang)) {
      alteArchive[m[1]][-1] = ordner / n;
    } else if (std::regex_match(n, m, kAlterTeil)) {
      const long buchstabe = std::tolower(static_cast<unsigned char>(m.str(2)[0])) - 'r';
      alteArchive[m[1]][buchstabe * 100 + std::stol(m[3])] = ordner / n;
    }
  }

  std::vector<Archiv> archive;
  for (auto& [name, teile] : neueArchive) {
    if (teile.begin()->first != 1) continue;  // without its first volume it cannot be read
    Archiv a{name, {}};
    for (auto& [nr, pfad] : teile) a.volumes.push_back(pfad);
    archive.push_back(std::move(a));
  }
  for (auto& [name, teile] : alteArchive) {
    if (teile.begin()->first != -1) continue;
    Archiv a{name, {}};
    for (auto& [nr, pfad] : teile) a.volumes.push_back(pfad);
    archive.push_back(std::move(a));
  }

  // Par2 sets without an index file are not sets: par2 needs the index.
  std::vector<Satz> saetze;
  for (auto& [name, s] : parSaetze) {
    if (s.par2Index.empty()) continue;
    s.ordner = ordner;
    saetze.push_back(std::move(s));
  }
  for (auto& a : archive) {
    auto zu = std::find_if(saetze.begin(), saetze.end(), [&](const Satz& s) {
      const std::string basis = s.par2Index.stem().string();
      return !s.par2Index.empty() && (beginntMit(a.name, basis) || beginntMit(basis, a.name));
    });
    if (zu == saetze.end()) {
      Satz s;
      s.ordner = ordner;
      saetze.push_back(std::move(s));
      zu = saetze.end() - 1;
    }
    zu->archive.push_back(std::move(a));
  }
  return saetze;
}

}  // namespace zelvarin::parnrar
