#include "services/ParRarEinstellungen.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::services {
namespace {

// A folder element's value as it goes into the file; refused when the tool
// could not read it back (a tag character or a line break) or the code page
// cannot hold it.
std::optional<std::string> wertPruefen(std::string_view element, const std::string& wert, std::string& fehler) {
  if (wert.find_first_of("<>") != std::string::npos) {
    fehler = "Der Ordner \"" + wert + "\" (" + std::string(element) +
             ") enthält \"<\" oder \">\" und kann nicht in die Par und Rar Einstellungen geschrieben werden.";
    return std::nullopt;
  }
  bool verlustfrei = true;
  std::string cp1252 = platform::utf8ToCp1252(wert, &verlustfrei);
  // The length 3 is needed because a view built from the bare literal would end before the NUL
  // character and let it pass.
  if (!verlustfrei || wert.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    fehler = "Der Ordner \"" + wert + "\" (" + std::string(element) +
             ") enthält Zeichen, die in den Par und Rar Einstellungen nicht gespeichert werden können.";
    return std::nullopt;
  }
  return cp1252;
}

const char* wahr(bool b) { return b ? "true" : "false"; }

// Both writers fill this by position, so the order of the members counts. It differs from
// ParRarWerte, where papierkorb stands before restlicheKopieren; swapping two bools here would
// still compile.
struct Inhalt {
  std::string extractDir, nonRarDir, monitorDir;
  bool deleteWhenDone, moveNonRar, useRecycleBin, deleteDirsWhenDone, emptyDirsUseRecycleBin;
};

// The 56 lines, CR LF after each; the folders are CP1252 already.
std::string dateiText(const Inhalt& i) {
  std::string t;
  const auto zeile = [&t](std::string_view z) {
    t += z;
    t += "\r\n";
  };
  const auto element = [&zeile](std::string_view name, std::string_view wert) {
    zeile("<" + std::string(name) + ">" + std::string(wert) + "</" + std::string(name) + ">");
  };
  zeile("<ParNRar>");
  element("lstVerChkM", "8");
  element("lstVerChkD", "21");
  element("lstVerChkY", "2008");
  element("MainMax", "0");
  element("MainWidth", "625");
  element("MainHeight", "350");
  element("MainLeft", "24");
  element("MainTop", "397");
  element("MainColWidth0", "295");
  element("MainColWidth1", "176");
  element("MainColWidth2", "114");
  element("CheckForNewVersion", "Never");
  element("ExtractDir", i.extractDir);
  element("NonRarDir", i.nonRarDir);
  element("DeleteWhenDone", wahr(i.deleteWhenDone));
  element("RecurseMonitorDir", "true");
  element("MoveNonRar", wahr(i.moveNonRar));
  element("UseRecycleBin", wahr(i.useRecycleBin));
  element("DeleteDirsWhenDone", wahr(i.deleteDirsWhenDone));
  element("EmptyDirsUseRecycleBin", wahr(i.emptyDirsUseRecycleBin));
  element("RestartDelay", "900");
  element("Priority", "Normal");
  element("DoneScan", "Restart");
  element("MinSysTray", "true");
  element("CloseToTray", "false");
  element("KeepWorkItemInFocus", "true");
  // Writes LastMonitorDir0 to LastMonitorDir24, 25 empty elements. With the 29 written singly and
  // the two ParNRar tags they make up the 56 lines.
  for (int n = 0; n <= 24; ++n) element("LastMonitorDir" + std::to_string(n), "");
  element("AskVerifyOnly", "false");
  element("MonitorDir", i.monitorDir);
  element("ExtractFile", "");
  zeile("</ParNRar>");
  return t;
}

ParRarErgebnis schreiben(const std::filesystem::path& datei, const Inhalt& inhalt) {
  std::string grund;
  if (!platform::dateiAtomarSchreiben(datei, dateiText(inhalt), &grund))
    return {false, "Die Par und Rar Einstellungen (" + datei.string() + ") konnten nicht geschrieben werden: " + grund};
  return {true, {}};
}

// A file that cannot be opened gives no lines, the same as an empty one. Binary mode leaves the CR
// in place on every platform, so it is taken off by hand; a last line without a line break is
// still read.
std::vector<std::string> zeilenLesen(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::vector<std::string> zeilen;
  std::string z;
  while (std::getline(ein, z)) {
    if (!z.empty() && z.back() == '\r') z.pop_back();
    zeilen.push_back(platform::cp1252ToUtf8(z));
  }
  return zeilen;
}

// The comparison is exact, so "True" or a value with a blank leaves the box as it was.
void kastenLesen(const std::filesystem::path& datei, std::string_view tag, bool& kasten) {
  const std::string wert = ParRarWertLesen(datei, tag);
  if (wert == "true") kasten = true;
  if (wert == "false") kasten = false;
}

}  // namespace

std::filesystem::path ParRarEinstellungenDatei() {
  const auto ordner = platform::konfigOrdner() / "Zelvarin" / "Tools";
  std::error_code ec;
  std::filesystem::create_directories(ordner, ec);  // a failure shows when the file is written
  return ordner / "settings.dat";
}

ParRarErgebnis ParRarStandardEinstellungen(const std::string& downloadVerzeichnis, const std::filesystem::path& datei) {
  ParRarErgebnis e;
  const auto ordner = wertPruefen("Download", downloadVerzeichnis, e.fehler);
  // wertPruefen has already put its message into e, and ok is false by default, so e is a complete
  // failure result here.
  if (!ordner) return e;
  return schreiben(datei, {*ordner, *ordner, *ordner, true, true, true, true, true});
}

ParRarErgebnis ParRarEinstellungenSchreiben(const ParRarWerte& w, const std::filesystem::path& datei) {
  ParRarErgebnis e;
  // Must come before the separator is added, because back() on an empty string is undefined.
  if (w.pruefVerzeichnis.empty()) {
    e.fehler = "Bitte gültiges Par und Rar Verzeichnis, für die Überprüfung, angeben.";
    return e;
  }
  const auto entpack = wertPruefen("ExtractDir", w.entpackVerzeichnis, e.fehler);
  if (!entpack) return e;
  // "/data/in" becomes "/data/in/", while "/data/in/" stays as it is.
  const std::string mitTrenner = w.pruefVerzeichnis.back() == '/' ? w.pruefVerzeichnis : w.pruefVerzeichnis + "/";
  const auto pruef = wertPruefen("MonitorDir", mitTrenner, e.fehler);
  if (!pruef) return e;
  // One dialog box feeds two elements each: loeschen covers files and folders, papierkorb both
  // recycle bin settings. The extract folder also serves as the folder for other files.
  return schreiben(datei, {*entpack, *entpack, *pruef, w.loeschen, w.restlicheKopieren, w.papierkorb, w.loeschen,
                           w.papierkorb});
}

std::string ParRarWertLesen(const std::filesystem::path& datei, std::string_view tag, int ersteZeile) {
  // Without this return, substr(1) below would throw on an empty tag.
  if (tag.empty()) return {};
  const auto zeilen = zeilenLesen(datei);
  const std::string schluss = std::string(tag.substr(0, 1)) + "/" + std::string(tag.substr(1));
  for (std::size_t n = ersteZeile < 0 ? 0 : static_cast<std::size_t>(ersteZeile); n < zeilen.size(); ++n) {
    // The opening bracket in the tag keeps "<MonitorDir>" from matching inside
    // "<RecurseMonitorDir>" or "<LastMonitorDir0>". The first line with the tag decides, even when
    // its closing tag is missing.
    const auto pos = zeilen[n].find(tag);
    if (pos == std::string::npos) continue;
    const auto anfang = pos + tag.size();
    const auto ende = zeilen[n].find(schluss, anfang);
    // For "<ExtractDir>/data</ExtractDir>" the tag is 12 characters long, so anfang is 12, ende is
    // 17 and the result is the 5 characters "/data".
    return ende == std::string::npos ? std::string{} : zeilen[n].substr(anfang, ende - anfang);
  }
  return {};
}

void ParRarEinstellungenLesen(ParRarWerte& werte, const std::filesystem::path& datei) {
  werte.entpackVerzeichnis = ParRarWertLesen(datei, "<ExtractDir>");
  werte.pruefVerzeichnis = ParRarWertLesen(datei, "<MonitorDir>");
  kastenLesen(datei, "<DeleteWhenDone>", werte.loeschen);
  kastenLesen(datei, "<MoveNonRar>", werte.restlicheKopieren);
  kastenLesen(datei, "<UseRecycleBin>", werte.papierkorb);
}

}  // namespace zelvarin::services
