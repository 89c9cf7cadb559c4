// parnrar: our stand-in for the outside par/rar tool that the program starts
// with "/min /go". It reads "settings.dat" beside its program file, watches
// the folder MonitorDir (with its subfolders when RecurseMonitorDir is
// "true"), waits until a set's files have stopped changing, verifies and
// repairs the set with Debian's par2, extracts its RAR archives with
// libarchive into ExtractDir (beside the archives when empty), moves the
// other files into NonRarDir when MoveNonRar is "true", and after success
// removes the par2 and RAR files (DeleteWhenDone; into the freedesktop trash
// with UseRecycleBin) and the emptied folder (DeleteDirsWhenDone). It ends on
// SIGTERM or SIGINT. Every step goes to "parnrar.log" in the log folder.
//
// What it does not do: it has no window ("/min" changes nothing), reads no
// other element of the file, cannot extract encrypted archives (they are
// reported and left as they are) and does not look into other archive types.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Entpacken.h"
#include "Saetze.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/ParRarEinstellungen.h"

extern char** environ;

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;

struct Optionen {
  bool go = false;
  bool einmal = false;  // one pass over what is there now, without the quiet wait
  fs::path einstellungen = platform::programmOrdner() / "settings.dat";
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

// Runs par2 with `argumente` and waits for it; its exit code, or nullopt
// when it could not run or the tool was asked to end meanwhile (par2 is then
// ended first).
std::optional<int> par2(const std::vector<std::string>& argumente) {
  // par2 0.8.1 with its default of one thread per core was seen to hang on
  // machines with many cores; four threads were found to work. Its OpenMP
  // threads wait passively, so a busy machine does not starve them.
  const std::string threads = "-t" + std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  std::vector<char*> argv{const_cast<char*>("par2"), const_cast<char*>(argumente.front().c_str()),
                          const_cast<char*>(threads.c_str())};
  bool erstes = true;
  for (const auto& a : argumente) {
    if (!std::exchange(erstes, false)) argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&aktionen, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t leer;
  sigemptyset(&leer);
  posix_spawnattr_setsigmask(&attr, &leer);  // par2 must not inherit our blocked SIGTERM
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "par2", &aktionen, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    log("par2 kann nicht gestartet werden: " + std::string(std::strerror(rc)));
    return std::nullopt;
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd p[2] = {{pidfd, POLLIN, 0}, {signalFd, POLLIN, 0}};
  while (::poll(p, 2, -1) < 0 && errno == EINTR) {
  }
  if (p[1].revents & POLLIN) {
    beendet = true;
    ::kill(pid, SIGTERM);  // our own child, not yet reaped: the id is still its
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pidfd);
  if (beendet) return std::nullopt;
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

// Verifies, and when needed repairs, the par2 set; true when its files are whole.
bool pruefenUndReparieren(const Satz& s) {
  const std::string index = s.par2Index.string();
  log("Prüfe " + index);
  const auto geprueft = par2({"verify", "-q", "--", index});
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
  const auto repariert = par2({"repair", "-q", "--", index});
  if (repariert && *repariert == 0) {
    log("Der Satz " + index + " wurde repariert.");
    return true;
  }
  log("Die Reparatur von " + index + " ist fehlgeschlagen.");
  return false;
}

std::string jetztIso() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char puffer[32];
  std::strftime(puffer, sizeof puffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return puffer;
}

std::string prozentKodiert(const std::string& pfad) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : pfad) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) out += static_cast<char>(c);
    else out += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  return out;
}

// Moves a file or folder into the freedesktop trash of the user's data
// folder (same file system only).
bool inDenPapierkorb(const fs::path& pfad) {
  const fs::path korb = platform::datenOrdner() / "Trash";
  std::error_code ec;
  fs::create_directories(korb / "files", ec);
  fs::create_directories(korb / "info", ec);
  std::string name = pfad.filename().string();
  for (int n = 2; fs::exists(korb / "files" / name, ec) || fs::exists(korb / "info" / (name + ".trashinfo"), ec); ++n)
    name = pfad.filename().string() + "." + std::to_string(n);
  const fs::path info = korb / "info" / (name + ".trashinfo");
  const std::string inhalt = "[Trash Info]\nPath=" + prozentKodiert(fs::absolute(pfad).string()) +
                             "\nDeletionDate=" + jetztIso() + "\n";
  if (!platform::dateiAtomarSchreiben(info, inhalt, nullptr, 0600)) return false;
  fs::rename(pfad, korb / "files" / name, ec);
  if (ec) fs::remove(info, ec);
  return !ec;
}

void entfernen(const fs::path& pfad, bool papierkorb) {
  std::error_code ec;
  if (papierkorb ? inDenPapierkorb(pfad) : fs::remove_all(pfad, ec) > 0)
    log((papierkorb ? "In den Papierkorb: " : "Gelöscht: ") + pfad.string());
  else
    log("Kann nicht entfernt werden: " + pfad.string());
}

bool istSatzDatei(const fs::path& p, const std::vector<Satz>& saetze) {
  for (const auto& s : saetze)
    for (const auto& d : s.dateien())
      if (d == p || p.string() == d.string() + ".1") return true;
  return false;
}

// One set, start to end; true when it succeeded.
bool verarbeiten(const Satz& s, const std::vector<Satz>& imOrdner, const Konfiguration& k) {
  if (!s.par2Index.empty() && !pruefenUndReparieren(s)) {
    log("Aus " + s.ordner.string() + " wird nichts entpackt.");
    return false;
  }
  const fs::path ziel = k.extractDir.empty() ? s.ordner : k.extractDir;
  for (const auto& a : s.archive) {
    log("Entpacke " + a.volumes.front().string() + " (" + std::to_string(a.volumes.size()) + " Volumes) nach " +
        ziel.string());
    const auto e = Entpacken(a, ziel);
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
    for (const auto& e : fs::directory_iterator(s.ordner, ec)) {
      if (!e.is_regular_file(ec) || istSatzDatei(e.path(), imOrdner)) continue;
      fs::create_directories(andere, ec);
      fs::rename(e.path(), andere / e.path().filename(), ec);
      log((ec ? "Kann nicht verschoben werden: " : "Verschoben: ") + e.path().string());
    }
  }
  if (k.loeschen) {
    for (const auto& d : s.dateien()) {
      entfernen(d, k.papierkorb);
      if (fs::exists(d.string() + ".1", ec)) entfernen(d.string() + ".1", k.papierkorb);
    }
  }
  return true;
}

using Kennung = std::vector<std::tuple<std::string, std::uintmax_t, std::int64_t>>;
Kennung kennungVon(const Satz& s) {
  Kennung k;
  for (const auto& d : s.dateien()) {
    struct stat st{};
    if (::stat(d.c_str(), &st) != 0) continue;
    k.emplace_back(d.string(), st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  }
  return k;
}

struct Beobachtung {
  Kennung kennung;
  std::chrono::steady_clock::time_point seit;
  bool erledigt = false;
};

std::vector<fs::path> ordnerListe(const Konfiguration& k) {
  std::vector<fs::path> ordner{k.monitorDir};
  if (!k.rekursiv) return ordner;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(k.monitorDir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename().string().rfind(".parnrar-", 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(ec)) ordner.push_back(it->path());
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
      if (!verarbeiten(s, saetze, k)) alleErfolgreich = false;
    }
    std::error_code ec;
    if (alleErfolgreich && k.loeschen && k.ordnerLoeschen && ordner != k.monitorDir && fs::is_empty(ordner, ec))
      entfernen(ordner, k.ordnerPapierkorb);
  }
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
  if (!fs::exists(o.einstellungen, ec)) {
    log("Die Einstellungen " + o.einstellungen.string() + " fehlen.");
    return 1;
  }
  const Konfiguration k = lesen(o.einstellungen);
  if (k.monitorDir.empty() || k.monitorDir == k.monitorDir.root_path() || !fs::is_directory(k.monitorDir, ec)) {
    log("Der überwachte Ordner \"" + k.monitorDir.string() + "\" ist kein brauchbarer Ordner.");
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
