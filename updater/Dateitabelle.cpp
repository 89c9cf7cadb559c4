/*
 * Holds the tables that pair a path on the update server with a path below the program folder, and
 * hands them out as references or spans. Each table is a function-local static: it is built on the
 * first call, once even when several threads call, and then stays unchanged until the program
 * ends, so a returned span can be kept. Tables for one folder come from imOrdner. The runtime and
 * help deletion groups copy whole fetch tables, so a new entry in one of those tables reaches its
 * deletion group as well.
 */
#include "updater/Dateitabelle.h"

#include <array>

namespace zelvarin::updater {
namespace {

// Expands bare names into entries of one folder, keeping their order. With "Hilfe", "Help", "Hilfe
// Support" and ".pdf" the entry maps "Hilfe/Hilfe Support.pdf" to "Help/Hilfe Support.pdf". The
// server and local folder are separate arguments because they can differ, as they do here.
std::vector<UpdateDatei> imOrdner(std::string_view serverOrdner, std::string_view lokalerOrdner,
                                  std::initializer_list<std::string_view> namen, std::string_view endung,
                                  bool nurWindows) {
  std::vector<UpdateDatei> v;
  for (auto n : namen) {
    const std::string name = std::string(n) + std::string(endung);
    // The literal false is ausfuehrbar: no file listed through this helper is marked executable.
    v.push_back({std::string(serverOrdner) + "/" + name, std::string(lokalerOrdner) + "/" + name, false, nurWindows});
  }
  return v;
}

// Copies the entries, so the joined table does not depend on the spans it was given. Order follows
// the argument list, and duplicates are kept.
std::vector<UpdateDatei> verbinden(std::initializer_list<std::span<const UpdateDatei>> teile) {
  std::vector<UpdateDatei> v;
  for (auto t : teile) v.insert(v.end(), t.begin(), t.end());
  return v;
}

}  // namespace

const UpdateDatei& programmDatei() {
  static const UpdateDatei d{"zelvarin", "zelvarin", true, false};
  return d;
}
// Has the same local path as programmDatei, so both entries stand for one installed file, and
// fetching this one puts the older program in its place.
const UpdateDatei& alteVersionDatei() {
  static const UpdateDatei d{"zelvarin.alt", "zelvarin", true, false};
  return d;
}
const UpdateDatei& installerDatei() {
  static const UpdateDatei d{"Brova_Zelvarin.exe", "Brova_Zelvarin.exe", true, true};
  return d;
}
const UpdateDatei& parRarDatei() {
  static const UpdateDatei d{"ParNRar.exe", "Tools/parnrar.exe", true, true};
  return d;
}

// The server names carry a suffix that the local names lack, so neither path can be derived from
// the other.
std::span<const UpdateDatei> bibliotheken() {
  static const std::vector<UpdateDatei> v{{"libcrypto-3.1100", "libcrypto-3.dll", false, true},
                                          {"libssl-3.1100", "libssl-3.dll", false, true}};
  return v;
}

std::span<const UpdateDatei> texte() {
  static const std::vector<UpdateDatei> v{{"Histrorie.txt", "Daten/Histrorie.txt", false, false},
                                          {"Lizenz.txt", "Daten/Lizenz.txt", false, false}};
  return v;
}

// The lambda fills the vector inside the initializer, which lets the table be const and be built
// only once.
std::span<const UpdateDatei> browserLaufzeit() {
  static const std::vector<UpdateDatei> v = [] {
    std::vector<UpdateDatei> r;
    for (const char* n : {"chrome_100_percent.pak", "chrome_200_percent.pak", "chrome_elf.dll", "d3dcompiler_47.dll",
                          "icudtl.dat", "libcef.dll", "libEGL.dll", "libGLESv2.dll", "resources.pak",
                          "snapshot_blob.bin", "v8_context_snapshot.bin", "vk_swiftshader.dll",
                          "vk_swiftshader_icd.json", "vulkan-1.dll"})
      r.push_back({n, n, false, true});
    return r;
  }();
  return v;
}

// Both folders are called "locales", so server and local path are equal, as in
// "locales/en-GB.pak".
std::span<const UpdateDatei> localePakete() {
  static const std::vector<UpdateDatei> v = imOrdner(
      kOrdnerLocales, "locales",
      {"af", "am", "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en-GB", "en-US", "es", "es-419",
       "et", "fa", "fi", "fil", "fr", "gu", "he", "hi", "hr", "hu", "id", "it", "ja", "kn",
       "ko", "lt", "lv", "ml", "mr", "ms", "nb", "nl", "pl", "pt-BR", "pt-PT", "ro", "ru", "sk",
       "sl", "sr", "sv", "sw", "ta", "te", "th", "tr", "uk", "ur", "vi", "zh-CN", "zh-TW"},
      ".pak", true);
  return v;
}

// The order matters: hilfeLoeschgruppe picks entries by position (0, then 1 and 2, then 3 to the
// end) and needs at least three of them.
std::span<const UpdateDatei> hilfeDateien() {
  static const std::vector<UpdateDatei> v =
      imOrdner(kOrdnerHilfe, "Help",
               {"Hilfe NZB-Pool", "Hilfe Community", "Hilfe Suchmaschine", "Hilfe Schnelldownload",
                "Hilfe InstallationsAnleitung", "Hilfe Linkliste", "Hilfe Protokoll", "Hilfe Support",
                "Hilfe Transferliste"},
               ".pdf", false);
  return v;
}

// Names go into the paths unchanged, spaces included: "Black Box" becomes "Skins/Black Box.asz".
std::span<const UpdateDatei> skinDateien() {
  static const std::vector<UpdateDatei> v = imOrdner(
      kOrdnerSkins, "Skins",
      {"Acryl", "Afterburner", "Air", "AlterMetro 2016", "AlterMetro 2017", "AlterMetro", "Aluminium",
       "Android OS", "Anime Pink", "AutumnSky", "Beijing Ext", "Beijing", "Black Box", "Blue Shadows",
       "BlueGauze", "BlueGlass", "BlueIce", "BluePlastic", "Calcium", "Cappuccino", "Clean card", "Cold",
       "DarkGlass", "DarkMetro", "Deep", "DeepPurple", "Desert", "Elegant", "Emerald", "FalloutStyle",
       "Flat Box", "Flatline", "Fluent Night", "Fluent White", "FM", "Garnet II", "Golden", "GPlus",
       "Graphite", "GrayPlastic", "HeroesStyle", "iOS dark", "iOS4", "Jeans", "KaraKum", "Ledenets",
       "Light Board", "LikeOperaStyle", "LongHorn", "Lucky", "Lunar Base", "MacMetal", "MacOS2",
       "Material Dark", "Material Light", "Material Paper", "Matrix", "MetroUI", "Mint", "Moonlight",
       "Nautilus", "NeonNight", "Neutral", "Neutral2", "Neutral3", "Neutral4", "NextAlpha", "NextAlpha2",
       "Notes Leather", "Notes Plastic", "Notes Sport", "Notes Wood", "Office12Style", "Office2003",
       "Office2007 Black", "Office2007 Blue", "Office2010 Blue", "Office2013 Blue", "Office2013 Green",
       "Office2013 Red", "Opus", "Pulsar", "Retro", "Rhombus", "Sand", "Sapphire", "Shine", "SketchPad",
       "Smoky", "Snow Leopard", "SoapSky - Blue", "SoapSky - Lime", "Spring Willow", "Steam", "Steam2",
       "Subway", "Terminal4bit", "TheFrog", "Topaz 2017", "Topaz", "Toxic", "TV-b", "Ubuntu", "UnderWater",
       "Vienna Ext", "Vienna", "Vista", "WEB2", "Windows 10 dark", "Windows 10", "Windows 11 dark",
       "Windows 11 light", "Windows 8", "Winter2003", "Winter2011", "WLM", "WMP 2008", "WMP11", "Wood",
       "WOT", "XPLuna", "XPSilver", "Zest"},
      ".asz", false);
  return v;
}

// Calling the four functions builds their tables first if need be. The result has 2 + 14 + 55 + 2
// = 73 entries, and the two texts are not nurWindows, so the flag has to be read per entry.
std::span<const UpdateDatei> laufzeitLoeschgruppe() {
  static const std::vector<UpdateDatei> v = verbinden({bibliotheken(), browserLaufzeit(), localePakete(), texte()});
  return v;
}

// Weaves three extra files into the fetched ones: 1 + 1 + 1 + 2 + 1 + 6 = 12 entries.
std::span<const UpdateDatei> hilfeLoeschgruppe() {
  static const std::vector<UpdateDatei> v = [] {
    std::vector<UpdateDatei> r = imOrdner(kOrdnerHilfe, "Help", {"ZelvarinHilfe"}, ".pdf", false);
    auto f = hilfeDateien();
    r.push_back(f[0]);
    r.push_back({"", "Help/Hilfe Downloadcenter.pdf", false, false});
    // Adds entries 1 and 2 (Community and Suchmaschine); the end iterator is exclusive, so entry 3
    // is left for the last insert.
    r.insert(r.end(), f.begin() + 1, f.begin() + 3);
    r.push_back({"", "Help/Hilfe Ticketsystem.pdf", false, false});
    r.insert(r.end(), f.begin() + 3, f.end());
    return r;
  }();
  return v;
}

// Written out by hand, not derived from parRarDatei, whose local target "Tools/parnrar.exe" is the
// fourth entry. A change of that path has to be made in both places.
std::span<const UpdateDatei> parRarLoeschgruppe() {
  static const std::vector<UpdateDatei> v{{"", "Tools/par2.exe", false, true},
                                          {"", "Tools/UnRAR.exe", false, true},
                                          {"", "Tools/rarslave.exe", false, true},
                                          {"", "Tools/parnrar.exe", false, true},
                                          {"", "Tools/rarslave.ini", false, true}};
  return v;
}

}  // namespace zelvarin::updater
