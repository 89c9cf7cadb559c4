#include "core/base/Logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/base/Einstellungen.h"
#include "core/base/LogZiel.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

// Lines a memo may hold before the next line empties it.
constexpr std::size_t kGrenzeKlein = 500;
constexpr std::size_t kGrenzeGross = 1000;
// A configured password shorter than this is not searched for in log texts:
// masking every "1" of a log would make the log useless.
constexpr std::size_t kKuerzestesGeheimnis = 4;

// One writer at a time, as the GUI thread's synchronisation gave before. The
// interface is called under the lock too, so every memo sees its lines in the
// order they were written.
struct LogZustand {
  std::mutex mutex;
  std::string letzteMeldung;
  std::filesystem::path ordner;
  std::array<std::vector<std::string>, kFehlerLog + 1> memos;  // index = memo number
  bool dateiFehlerGemeldet = false;
};

// The installed user, apart from the writers' lock: a dialog must not be
// shown under it.
std::mutex zielMutex;
std::shared_ptr<LogZiel>& installierte() {
  static std::shared_ptr<LogZiel> ziel = std::make_shared<LogZiel>();
  return ziel;
}

LogZustand& zustand() {
  static LogZustand z;
  return z;
}

std::filesystem::path dateiVon(const std::filesystem::path& ordner, int memo) {
  if (memo == kHauptLog) return ordner / "HauptLog.log";
  if (memo == kFehlerLog) return ordner / "FehlerLog.log";
  return ordner / ("LeitungsLog" + std::to_string(memo) + ".log");
}

// Opens for appending (creating the file when missing) and writes all bytes;
// the file is never kept open. `exklusiv` keeps other processes' writers out
// while the bytes go in. False when the file cannot be written, and for
// anything but a regular file: the open does not wait (a FIFO without a
// reader would block it for good, a device the writes), and what it opened
// is checked before a byte goes in.
bool anhaengen(const std::filesystem::path& datei, std::string_view bytes, bool exklusiv) {
  const int fd = ::open(datei.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return false;
  struct stat art {};
  if (::fstat(fd, &art) != 0 || !S_ISREG(art.st_mode)) {
    ::close(fd);
    return false;
  }
  // O_NONBLOCK means nothing for a regular file's writes.
  bool gut = !exklusiv || ::flock(fd, LOCK_EX) == 0;
  while (gut && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    gut = n > 0;
    if (gut) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0 && gut;
}

std::string alsDateizeile(std::string_view zeile) { return platform::utf8ToCp1252(zeile) + "\r\n"; }

// Empties the memo when it holds more than `grenze` lines, then (when asked)
// adds the line.
void inMemo(LogZustand& z, int memo, std::size_t grenze, std::string_view zeile, bool hinzufuegen) {
  auto& lines = z.memos[memo];
  auto ui = logZiel();
  if (lines.size() > grenze) {
    lines.clear();
    ui->memoLeeren(memo);
  }
  if (hinzufuegen) {
    lines.emplace_back(zeile);
    ui->memoZeile(memo, std::string(zeile));
  }
}

// Appends one line to the log file of `memo`. A file that cannot be written
// is reported once, in the main log the user always sees, and never breaks
// the operation that logged. Before the start-up has named the log folder
// there is nowhere to write, and nothing to report.
void anDateiAnhaengen(LogZustand& z, int memo, std::string_view zeile) {
  if (z.ordner.empty()) return;
  const auto datei = dateiVon(z.ordner, memo);
  if (anhaengen(datei, alsDateizeile(zeile), false) || z.dateiFehlerGemeldet) return;
  z.dateiFehlerGemeldet = true;
  inMemo(z, kHauptLog, kGrenzeGross,
         LogZeileBilden("Die Logdatei " + datei.string() +
                        " kann nicht geschrieben werden. Weitere Zeilen gehen nur in die Anzeige."),
         true);
}

bool debugModus() { return einstellungen()->DebugModus; }

void hauptLogUnterSperre(LogZustand& z, std::string_view zeile) {
  if (debugModus()) {
    anDateiAnhaengen(z, kHauptLog, zeile);
    inMemo(z, kHauptLog, kGrenzeGross, zeile, true);
  } else {
    inMemo(z, kHauptLog, kGrenzeKlein, zeile, true);
  }
}

bool istLeerraum(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void setzeLogZiel(std::shared_ptr<LogZiel> ziel) {
  std::lock_guard lock(zielMutex);
  installierte() = ziel ? std::move(ziel) : std::make_shared<LogZiel>();
}

std::shared_ptr<LogZiel> logZiel() {
  std::lock_guard lock(zielMutex);
  return installierte();
}

std::string ohnePasswort(std::string_view text) {
  const std::string gross = platform::asciiUpper(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (auto pos = gross.find("AUTHINFO"); pos != std::string::npos; pos = gross.find("AUTHINFO", i)) {
    std::size_t k = pos + 8;
    while (k < gross.size() && istLeerraum(gross[k])) ++k;
    if (k == pos + 8 || gross.compare(k, 4, "PASS") != 0) {
      out.append(text.substr(i, pos + 8 - i));
      i = pos + 8;
      continue;
    }
    // Everything after PASS up to the line end is the secret.
    const std::size_t argument = k + 4;
    const std::size_t ende = std::min(gross.find_first_of("\r\n", argument), gross.size());
    out.append(text.substr(i, argument - i));
    if (ende > argument) out += " ****";
    i = ende;
  }
  out.append(text.substr(i));

  // The snapshot is held while its password is used: another thread may
  // replace the settings meanwhile.
  const auto e = einstellungen();
  const std::string& geheim = e->Password;
  if (geheim.size() >= kKuerzestesGeheimnis)
    for (auto pos = out.find(geheim); pos != std::string::npos; pos = out.find(geheim, pos + 4))
      out.replace(pos, geheim.size(), "****");
  return out;
}

std::string LogZeileBilden(std::string_view text) {
  const std::time_t jetzt = std::time(nullptr);
  return platform::formatDatum(platform::datumAus(jetzt)) + " " + platform::formatUhrzeit(platform::uhrzeitAus(jetzt)) + " " +
         ohnePasswort(text);
}

void StatusMelden(std::string_view text) {
  auto& z = zustand();
  const std::string sicher = ohnePasswort(text);
  std::lock_guard lock(z.mutex);
  logZiel()->statusSetzen(sicher);
  if (!sicher.empty()) hauptLogUnterSperre(z, LogZeileBilden(sicher));
  z.letzteMeldung = sicher;
}

void FehlerMelden(std::string_view text) {
  const std::string sicher = ohnePasswort(text);
  {
    auto& z = zustand();
    std::lock_guard lock(z.mutex);
    logZiel()->statusSetzen(sicher);
    z.letzteMeldung = sicher;
  }
  if (!sicher.empty()) FehlerLogZeile(sicher);
}

std::string LetzteMeldung() {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.letzteMeldung;
}

void LetzteMeldungSetzen(std::string_view text) {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  z.letzteMeldung = std::string(text);
}

void HauptLogZeile(std::string_view text) {
  if (!text.empty()) HauptLogSchreiben(LogZeileBilden(text));
}

void HauptLogSchreiben(std::string_view zeile) {
  auto& z = zustand();
  const std::string sicher = ohnePasswort(zeile);
  std::lock_guard lock(z.mutex);
  hauptLogUnterSperre(z, sicher);
}

void FehlerLogZeile(std::string_view text) {
  if (!text.empty()) FehlerLogSchreiben(LogZeileBilden(text));
}

void FehlerLogSchreiben(std::string_view zeile) {
  if (!debugModus()) return;
  auto& z = zustand();
  const std::string sicher = ohnePasswort(zeile);
  std::lock_guard lock(z.mutex);
  anDateiAnhaengen(z, kFehlerLog, sicher);
  inMemo(z, kFehlerLog, kGrenzeGross, sicher, true);
}

void LeitungsLogSchreiben(int leitung, std::string_view zeile) {
  if (leitung < 1 || leitung > 20) return;
  const auto e = einstellungen();
  auto& z = zustand();
  const std::string sicher = ohnePasswort(zeile);
  const bool zeigen = e->Logs;
  std::lock_guard lock(z.mutex);
  if (e->DebugModus) {
    anDateiAnhaengen(z, leitung, sicher);
    inMemo(z, leitung, kGrenzeKlein, sicher, zeigen);
  } else {
    inMemo(z, leitung, kGrenzeGross, sicher, zeigen);
  }
}

void ThreadLogMelden(Logkanal kanal, std::string_view text) {
  if (text.empty()) return;
  const int nummer = static_cast<int>(kanal);
  if (kanal == Logkanal::FehlerLog) FehlerLogSchreiben(LogZeileBilden(text));
  else if (nummer >= 1 && nummer <= 20) LeitungsLogSchreiben(nummer, LogZeileBilden(text));
}

void ThreadLogMelden(std::string_view nachricht) {
  if (nachricht.size() < 2) return;
  const auto ziel = platform::parseInt(nachricht.substr(0, 2));
  if (!ziel) return;
  ThreadLogMelden(*ziel == 0 ? Logkanal::FehlerLog : LeitungsKanal(static_cast<int>(*ziel)), nachricht.substr(2));
}

bool LogsSpeichern(const std::filesystem::path& ziel, int nummer) {
  if (nummer < 1 || nummer > kFehlerLog) return false;
  auto& z = zustand();
  std::string inhalt;
  {
    std::lock_guard lock(z.mutex);
    if (debugModus()) {
      // The whole history of the run; a missing log file adds nothing.
      if (!z.ordner.empty()) {
        const int fd = ::open(dateiVon(z.ordner, nummer).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
          char puffer[65536];
          for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            inhalt.append(puffer, static_cast<std::size_t>(n));
          }
          ::close(fd);
        }
      }
    } else {
      for (const auto& zeile : z.memos[nummer]) inhalt += alsDateizeile(zeile);
    }
  }
  return anhaengen(ziel, inhalt, true);
}

void setzeLogVerzeichnis(const std::filesystem::path& ordner) {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  z.ordner = ordner;
  z.dateiFehlerGemeldet = false;
}

std::filesystem::path LogVerzeichnis() {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.ordner;
}

std::size_t memoZeilenAnzahl(int memo) {
  if (memo < 1 || memo > kFehlerLog) return 0;
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  return z.memos[memo].size();
}

void LogsZuruecksetzen() {
  auto& z = zustand();
  std::lock_guard lock(z.mutex);
  for (auto& m : z.memos) m.clear();
  z.letzteMeldung.clear();
  z.dateiFehlerGemeldet = false;
}

}  // namespace zelvarin::core
