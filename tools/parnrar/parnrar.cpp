// parnrar: our stand-in for the outside par/rar tool that the program starts
// with "/min /go". It reads "Zelvarin/Tools/settings.dat" in the user's
// configuration folder, watches the folder MonitorDir (with its subfolders
// when RecurseMonitorDir is "true"), waits until a set's files have stopped
// changing, verifies and repairs the set with Debian's par2, extracts its RAR
// archives into ExtractDir (beside the archives when empty), moves the set's
// other files into NonRarDir when MoveNonRar is "true", and after success
// removes the par2 and RAR files (DeleteWhenDone; into the freedesktop trash
// with UseRecycleBin) and the emptied folder (DeleteDirsWhenDone). It ends on
// SIGTERM or SIGINT. Every step goes to "parnrar.log" in the log folder.
//
// Everything it finds is outside input: it follows no symlink, hands par2
// only names of plain files in the set's folder, replaces no file, and
// touches nothing outside the set's folder and its target folders. Only one
// copy runs at a time (a lock in the user's private runtime folder).
//
// What it does not do: it has no window ("/min" changes nothing), reads no
// other element of the file, cannot extract encrypted archives (they are
// reported and left as they are) and does not look into other archive types.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Ablage.h"
#include "Entpacken.h"
#include "Par2Index.h"
#include "Prozess.h"
#include "Saetze.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/ParRarEinstellungen.h"

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;

struct Optionen {
  bool go = false;
  bool einmal = false;  // one pass over what is there now, without the quiet wait
  fs::path einstellungen = platform::konfigOrdner() / "Zelvarin" / "Tools" / "settings.dat";
  fs::path log = platform::datenOrdner() / "Zelvarin" / "LogDaten" / "parnrar.log";
  std::chrono::milliseconds ruhe{10000};
  std::chrono::milliseconds intervall{5000};
};

struct Konfiguration {
  fs::path monitorDir, extractDir, nonRarDir;
  bool rekursiv = true, loeschen = true, ordnerLoeschen = true, papierkorb = true, ordnerPapierkorb = true,
       verschieben = true;
};

int signalFd = -1;
bool beendet = false;
std::ofstream logDatei;

void log(const std::string& text) {
  const std::time_t t = std::time(nullptr);
  const std::string zeile = platform::formatDatum(platform::datumAus(t)) + " " + platform::formatUhrzeit(platform::uhrzeitAus(t)) +
                            " " + text;
  std::cerr << zeile << "\n";
  logDatei << platform::utf8ToCp1252(zeile) << "\r\n" << std::flush;
}

Konfiguration lesen(const fs::path& datei) {
  const auto wert = [&](const char* tag) { return services::ParRarWertLesen(datei, tag); };
  const auto wahr = [&](const char* tag) { return wert(tag) == "true"; };
  Konfiguration k;
  k.monitorDir = wert("<MonitorDir>");
  k.extractDir = wert("<ExtractDir>");
  k.nonRarDir = wert("<NonRarDir>");
  k.rekursiv = wahr("<RecurseMonitorDir>");
  k.loeschen = wahr("<DeleteWhenDone>");
  k.ordnerLoeschen = wahr("<DeleteDirsWhenDone>");
  k.papierkorb = wahr("<UseRecycleBin>");
  k.ordnerPapierkorb = wahr("<EmptyDirsUseRecycleBin>");
  k.verschieben = wahr("<MoveNonRar>");
  return k;
}

// The folders must be absolute: the tool's working folder is the user's home.
// The watched folder is taken by its canonical path, and never "/".
std::string konfigurationFehler(Konfiguration& k) {
  if (k.monitorDir.empty() || !k.monitorDir.is_absolute())
    return "Der überwachte Ordner \"" + k.monitorDir.string() + "\" ist kein absoluter Pfad.";
  std::error_code ec;
  const fs::path kanonisch = fs::canonical(k.monitorDir, ec);
  if (ec || kanonisch == kanonisch.root_path() || !fs::is_directory(kanonisch, ec))
    return "Der überwachte Ordner \"" + k.monitorDir.string() + "\" ist kein brauchbarer Ordner.";
  k.monitorDir = kanonisch;
  for (const auto* ordner : {&k.extractDir, &k.nonRarDir})
    if (!ordner->empty() && !ordner->is_absolute())
      return "Der Ordner \"" + ordner->string() + "\" ist kein absoluter Pfad.";
  return {};
}

// Runs par2; its exit code, or nullopt when it could not run or the tool
// was asked to end meanwhile.
std::optional<int> par2(const std::string& befehl, const fs::path& index) {
  // par2 0.8.1 with its default of one thread per core was seen to hang on
  // machines with many cores; four threads were found to work. Its OpenMP
  // threads wait passively (OMP_WAIT_POLICY), so a busy machine does not
  // starve them.
  const std::string threads = "-t" + std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  const auto e = ProzessAusfuehren({"par2", befehl, threads, "-q", "--", index.string()}, signalFd);
  if (e.abgebrochen) beendet = true;
  if (!e.fehler.empty()) log("par2 kann nicht gestartet werden: " + e.fehler);
  return e.code;
}

// par2 writes every file its set names on repair: each must be a plain name
// in the set's folder and, where it exists, a regular file. par2 also reads
// every "X*.par2" it finds beside the index: none may be anything else but a
// regular file either. Empty when so.
std::string par2NamenFehler(const Satz& s, const std::vector<std::string>& namen) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.ordner, ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() >= s.name.size() + 5 && platform::gleichOhneGross(n.substr(0, s.name.size()), s.name) &&
        platform::gleichOhneGross(n.substr(n.size() - 5), ".par2") &&
        e.symlink_status(ec).type() != fs::file_type::regular)
      return "liegt neben " + n + ", das keine gewöhnliche Datei ist";
  }
  for (const auto& n : namen) {
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\\') != std::string::npos)
      return "nennt eine Datei außerhalb seines Ordners: " + n;
    std::error_code ec;
    const auto typ = fs::symlink_status(s.ordner / n, ec).type();
    if (typ != fs::file_type::not_found && typ != fs::file_type::regular)
      return "nennt " + n + ", das keine gewöhnliche Datei ist";
  }
  return {};
}

// Verifies, and when needed repairs, the par2 set; true when its files are whole.
bool pruefenUndReparieren(const Satz& s) {
  const std::string index = s.par2Index.string();
  log("Prüfe " + index);
  const auto geprueft = par2("verify", s.par2Index);
  if (!geprueft) return false;
  if (*geprueft == 0) {
    log("Alle Dateien von " + index + " sind in Ordnung.");
    return true;
  }
  if (*geprueft != 1) {
    log("Der Satz " + index + " ist beschädigt und kann nicht repariert werden (par2: " + std::to_string(*geprueft) + ").");
    return false;
  }
  log("Repariere " + index);
  const auto repariert = par2("repair", s.par2Index);
  if (repariert && *repariert == 0) {
    log("Der Satz " + index + " wurde repariert.");
    return true;
  }
  log("Die Reparatur von " + index + " ist fehlgeschlagen.");
  return false;
}

std::set<std::string> dateinamen(const fs::path& ordner) {
  std::set<std::string> namen;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec))
    if (e.symlink_status(ec).type() == fs::file_type::regular) namen.insert(e.path().filename().string());
  return namen;
}

void entfernen(const fs::path& pfad, bool papierkorb) {
  if (Entfernen(pfad, papierkorb)) log((papierkorb ? "In den Papierkorb: " : "Gelöscht: ") + pfad.string());
  else log("Kann nicht entfernt werden: " + pfad.string());
}

// The set's files that are neither par2 nor RAR: those its par2 data names,
// and those of its base name with another extension ("film.nfo"). No file of
// any set in the folder is among them, even when this set's par2 data names it.
std::vector<fs::path> andereDateien(const Satz& s, const std::vector<std::string>& par2Namen,
                                    const std::set<std::string>& backups) {
  std::set<fs::path> eigene;
  for (const auto& t : SaetzeFinden(s.ordner))
    for (const auto& d : t.dateien()) eigene.insert(d);
  for (const auto& d : s.dateien()) eigene.insert(d);
  std::set<std::string> namen(par2Namen.begin(), par2Namen.end());
  for (const auto& n : dateinamen(s.ordner))
    if (platform::gleichOhneGross(fs::path(n).stem().string(), s.name)) namen.insert(n);
  std::vector<fs::path> andere;
  for (const auto& n : namen) {
    const fs::path p = s.ordner / n;
    if (!eigene.count(p) && !backups.count(n) && IstDatei(p)) andere.push_back(p);
  }
  return andere;
}

// Logs the first archive of the set that cannot be complete yet; true when there is one.
bool meldetUnvollstaendig(const Satz& s) {
  for (const auto& a : s.archive) {
    if (const std::string grund = Unvollstaendig(a); !grund.empty()) {
      log("Das Archiv " + a.volumes.front().string() + " ist unvollständig (" + grund +
          "); es wird nichts entpackt und nichts gelöscht.");
      return true;
    }
  }
  return false;
}

// One set, start to end; true when it succeeded.
bool verarbeiten(Satz s, const Konfiguration& k) {
  std::vector<std::string> par2Namen;
  std::set<std::string> backups;
  if (!s.par2Index.empty()) {
    const auto namen = Par2Namen(s.par2Index);
    const std::string fehler = namen ? par2NamenFehler(s, *namen) : "ist nicht lesbar";
    if (!fehler.empty()) {
      log("Der par2-Satz " + s.par2Index.string() + " " + fehler + "; er wird nicht geprüft.");
      return false;
    }
    par2Namen = *namen;
    const auto vorher = dateinamen(s.ordner);
    if (!pruefenUndReparieren(s)) {
      meldetUnvollstaendig(s);  // par2 could not restore what has not come yet
      log("Aus " + s.ordner.string() + " wird nichts entpackt.");
      return false;
    }
    // par2 keeps a repaired file's damaged copy as "name.1" (".2", ... when taken).
    static const std::regex kBackup(R"(^(.*)\.\d+$)");
    std::smatch m;
    for (const auto& n : dateinamen(s.ordner))
      if (!vorher.count(n) && std::regex_match(n, m, kBackup) &&
          std::find(par2Namen.begin(), par2Namen.end(), m.str(1)) != par2Namen.end())
        backups.insert(n);
    // A repair may have restored missing volumes.
    for (auto& neu : SaetzeFinden(s.ordner))
      if (neu.par2Index == s.par2Index) s = std::move(neu);
  }
  if (meldetUnvollstaendig(s)) return false;
  const fs::path ziel = k.extractDir.empty() ? s.ordner : k.extractDir;
  for (const auto& a : s.archive) {
    log("Entpacke " + a.volumes.front().string() + " (" + std::to_string(a.volumes.size()) + " Volumes) nach " +
        ziel.string());
    const auto e = Entpacken(a, ziel, signalFd);
    for (const auto& m : e.meldungen) log(m);
    if (e.art == EntpackErgebnis::Art::Verschluesselt) {
      log("Das Archiv " + a.volumes.front().string() + " ist verschlüsselt und bleibt, wie es ist." +
          (e.text.empty() ? "" : " (" + e.text + ")"));
      return false;
    }
    if (e.art == EntpackErgebnis::Art::Fehler) {
      log("Entpacken von " + a.volumes.front().string() + " fehlgeschlagen: " + e.text);
      return false;
    }
    log(e.text + ".");
  }
  std::error_code ec;
  const fs::path andere = k.nonRarDir.empty() ? ziel : k.nonRarDir;
  if (k.verschieben && !k.extractDir.empty() && fs::weakly_canonical(andere, ec) != fs::weakly_canonical(s.ordner, ec)) {
    for (const auto& d : andereDateien(s, par2Namen, backups)) {
      fs::create_directories(andere, ec);
      std::string fehler;
      const auto nach = OhneErsetzenVerschieben(d, andere, fehler);
      if (!nach) log("Kann nicht verschoben werden: " + d.string() + " (" + fehler + ")");
      else if (nach->filename() != d.filename())
        log("Verschoben: " + d.string() + "; " + (andere / d.filename()).string() + " gibt es schon, daher nach " +
            nach->string());
      else log("Verschoben: " + d.string());
    }
  }
  if (k.loeschen) {
    for (const auto& d : s.dateien()) entfernen(d, k.papierkorb);
    for (const auto& b : backups) entfernen(s.ordner / b, k.papierkorb);
  }
  return true;
}

using Kennung = std::vector<std::tuple<std::string, std::uintmax_t, std::int64_t>>;
Kennung kennungVon(const Satz& s) {
  Kennung k;
  for (const auto& d : s.dateien()) {
    struct stat st{};
    if (::lstat(d.c_str(), &st) != 0) continue;
    k.emplace_back(d.string(), st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  }
  return k;
}

struct Beobachtung {
  Kennung kennung;
  std::chrono::steady_clock::time_point seit;
  bool erledigt = false;
};

// The watched folder and, when recursive, every real folder below it: a
// symlink is never taken for a folder, and the tool's hidden folders are left out.
std::vector<fs::path> ordnerListe(const Konfiguration& k) {
  std::vector<fs::path> ordner{k.monitorDir};
  if (!k.rekursiv) return ordner;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(k.monitorDir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->symlink_status(ec).type() != fs::file_type::directory) continue;
    if (it->path().filename().string().rfind(".parnrar-", 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    ordner.push_back(it->path());
  }
  return ordner;
}

void durchgang(const Konfiguration& k, const Optionen& o, std::map<std::string, Beobachtung>& beobachtet) {
  const auto jetzt = std::chrono::steady_clock::now();
  for (const auto& ordner : ordnerListe(k)) {
    const auto saetze = SaetzeFinden(ordner);
    bool alleErfolgreich = !saetze.empty();
    for (const auto& s : saetze) {
      if (beendet) return;
      const std::string schluessel = s.dateien().front().string();
      auto& b = beobachtet[schluessel];
      const Kennung kennung = kennungVon(s);
      if (kennung != b.kennung) {
        b = {kennung, jetzt, false};
        if (!o.einmal) {
          alleErfolgreich = false;
          continue;
        }
      }
      if (b.erledigt || (!o.einmal && jetzt - b.seit < o.ruhe)) {
        alleErfolgreich = false;
        continue;
      }
      b.erledigt = true;  // until its files change again
      if (!verarbeiten(s, k)) alleErfolgreich = false;
    }
    std::error_code ec;
    if (alleErfolgreich && k.loeschen && k.ordnerLoeschen && ordner != k.monitorDir && fs::is_empty(ordner, ec))
      entfernen(ordner, k.ordnerPapierkorb);
  }
}

// Holds the lock of the one running copy until the process ends; false when
// another copy holds it or the runtime folder cannot be used.
bool alleinigeKopie() {
  std::string fehler;
  const auto ordner = platform::laufzeitOrdner(&fehler);
  if (!ordner) {
    log("Kein privater Laufzeitordner für die Sperre: " + fehler);
    return false;
  }
  const fs::path sperre = *ordner / "parnrar.lock";
  const int fd = ::open(sperre.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("Die Sperre " + sperre.string() + " kann nicht geöffnet werden: " + std::strerror(errno));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    log("parnrar läuft schon; diese Kopie endet.");
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open: the lock lasts as long as the process
}

int hauptprogramm(int argc, char** argv) {
  Optionen o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto naechstes = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (platform::gleichOhneGross(a, "/min")) continue;
    if (platform::gleichOhneGross(a, "/go")) o.go = true;
    else if (a == "--einmal") o.einmal = o.go = true;
    else if (a == "--einstellungen") o.einstellungen = naechstes();
    else if (a == "--log") o.log = naechstes();
    else if (a == "--ruhe-ms") o.ruhe = std::chrono::milliseconds(std::stol(naechstes()));
    else if (a == "--intervall-ms") o.intervall = std::chrono::milliseconds(std::stol(naechstes()));
    else {
      std::cerr << "parnrar: unbekanntes Argument \"" << a << "\"\n"
                << "Aufruf: parnrar /min /go [--einstellungen DATEI] [--log DATEI] [--ruhe-ms N] [--intervall-ms N]"
                   " [--einmal]\n";
      return 2;
    }
  }
  std::error_code ec;
  fs::create_directories(o.log.parent_path(), ec);
  logDatei.open(o.log, std::ios::app | std::ios::binary);
  ::chmod(o.log.c_str(), 0600);
  if (!o.go) {
    log("Ohne /go gibt es nichts zu tun: dieses Programm hat kein Fenster, in dem man es starten könnte.");
    return 0;
  }
  if (!alleinigeKopie()) return 1;
  if (!fs::exists(o.einstellungen, ec)) {
    log("Die Einstellungen " + o.einstellungen.string() + " fehlen.");
    return 1;
  }
  Konfiguration k = lesen(o.einstellungen);
  if (const std::string fehler = konfigurationFehler(k); !fehler.empty()) {
    log(fehler);
    return 1;
  }
  sigset_t menge;
  sigemptyset(&menge);
  sigaddset(&menge, SIGTERM);
  sigaddset(&menge, SIGINT);
  sigprocmask(SIG_BLOCK, &menge, nullptr);
  signalFd = signalfd(-1, &menge, SFD_CLOEXEC);
  log("parnrar überwacht " + k.monitorDir.string() + (k.rekursiv ? " mit Unterordnern." : "."));

  std::map<std::string, Beobachtung> beobachtet;
  while (!beendet) {
    durchgang(k, o, beobachtet);
    if (o.einmal) break;
    pollfd p{signalFd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(o.intervall.count())) > 0) beendet = true;
  }
  log("parnrar endet.");
  return 0;
}

}  // namespace
}  // namespace zelvarin::parnrar

int main(int argc, char** argv) {
  ::setenv("OMP_WAIT_POLICY", "PASSIVE", 0);  // inherited by par2
  return zelvarin::parnrar::hauptprogramm(argc, argv);
}
