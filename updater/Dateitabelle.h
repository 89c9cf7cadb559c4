#pragma once
// The file layout of the update server and the local target of every file,
// as data. Server paths are below the server root, folders joined with "/";
// local paths are below the program folder (the updater's own folder).
// Files marked `nurWindows` belong to the Windows build (its browser
// runtime, TLS libraries, par/rar tool and installer); on Linux the system
// and the package supply them, so the flows neither fetch nor delete them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::updater {

struct UpdateDatei {
  std::string server;  // path on the server
  std::string lokal;   // path below the program folder
  bool ausfuehrbar = false;
  bool nurWindows = false;
};

// Server folders of the grouped files.
inline constexpr std::string_view kOrdnerLocales = "locales";
inline constexpr std::string_view kOrdnerHilfe = "Hilfe";
inline constexpr std::string_view kOrdnerSkins = "Skins";

const UpdateDatei& programmDatei();      // "zelvarin" -> "zelvarin"
const UpdateDatei& alteVersionDatei();   // "zelvarin.alt" -> "zelvarin"
const UpdateDatei& installerDatei();     // "Brova_Zelvarin.exe" (Windows only)
const UpdateDatei& parRarDatei();        // "ParNRar.exe" -> "Tools/parnrar.exe" (Windows only)
std::span<const UpdateDatei> bibliotheken();    // the two TLS libraries (Windows only)
std::span<const UpdateDatei> texte();           // "Histrorie.txt", "Lizenz.txt" -> "Daten/"
std::span<const UpdateDatei> browserLaufzeit(); // the 14 runtime files (Windows only)
std::span<const UpdateDatei> localePakete();    // the 55 locale packs in "locales" (Windows only)
std::span<const UpdateDatei> hilfeDateien();    // the nine help files of "Hilfe" -> "Help/"
std::span<const UpdateDatei> skinDateien();     // the 123 skins of "Skins" (SkinDateien)

// The deletion groups (local paths).
std::span<const UpdateDatei> laufzeitLoeschgruppe();  // libraries, runtime, locales, texts
std::span<const UpdateDatei> hilfeLoeschgruppe();     // twelve help files, three never fetched
std::span<const UpdateDatei> parRarLoeschgruppe();    // the five files of the Windows par/rar tool

}  // namespace zelvarin::updater
