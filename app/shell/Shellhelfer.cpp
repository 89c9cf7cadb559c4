#include "app/shell/Shellhelfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/system.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string klein(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// Each input character is replaced once, so the "&" of an inserted entity is not escaped again:
// "a&b" becomes "a&amp;b".
std::string xmlText(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

// Resolves symbolic links and ".." as far as the path exists, so that two spellings of one folder
// compare equal. An error gives an empty path, which callers have to test for.
fs::path kanonisch(const fs::path& p) {
  std::error_code ec;
  auto k = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::path() : k;
}

// True when `innen` is `aussen` or lies below it.
bool darunter(const fs::path& aussen, const fs::path& innen) {
  // The comparison goes by whole path components, not characters: "/a/b" contains "/a/b/c" but not
  // "/a/bc".
  auto a = aussen.begin(), i = innen.begin();
  for (; a != aussen.end(); ++a, ++i) {
    if (a->empty()) continue;  // trailing separator
    if (i == innen.end() || *a != *i) return false;
  }
  return true;
}

// Writes `inhalt` to `datei` unless the file holds exactly that already; true
// in `geaendert` when it was written.
bool schreibenWennAnders(const fs::path& datei, const std::string& inhalt, bool& geaendert) {
  std::ifstream alt(datei, std::ios::binary);
  if (alt && std::string(std::istreambuf_iterator<char>(alt), {}) == inhalt) return true;
  geaendert = true;
  return platform::dateiAtomarSchreiben(datei, inhalt);
}

}  // namespace

std::optional<std::string> WerkzeugAusfuehren(const std::string& programm, const std::vector<std::string>& argumente,
                                              std::chrono::milliseconds zeitlimit) {
  int rohr[2];
  if (::pipe2(rohr, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
  // A group of its own, so that the end of the time ends the tool's helpers
  // too (the desktop tools are shell scripts).
  posix_spawnattr_t attribute;
  posix_spawnattr_init(&attribute);
  posix_spawnattr_setflags(&attribute, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attribute, 0);
  std::vector<char*> argv{const_cast<char*>(programm.c_str())};
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, programm.c_str(), &aktionen, &attribute, argv.data(), environ);
  posix_spawnattr_destroy(&attribute);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  if (rc != 0) {
    ::close(rohr[0]);
    return std::nullopt;
  }
  // The end of the tool is watched through a pidfd beside its output, so one
  // poll waits for both and for the time.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::string ausgabe;
  const auto ende = std::chrono::steady_clock::now() + zeitlimit;
  bool zeitUm = false, ausgabeOffen = true, beendet = false;
  auto lesen = [&] {
    char puffer[4096];
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n > 0) ausgabe.append(puffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) ausgabeOffen = false;
  };
  // Until the tool has ended (without a pidfd: until its output is closed).
  while (pidfd >= 0 ? !beendet : ausgabeOffen) {
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) {
      zeitUm = true;
      break;
    }
    pollfd p[2] = {{ausgabeOffen ? rohr[0] : -1, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int bereit = ::poll(p, 2, static_cast<int>(rest.count()));
    if (bereit < 0 && errno != EINTR) {
      zeitUm = true;  // cannot wait any longer: treat the tool as hanging
      break;
    }
    if (bereit <= 0) continue;  // the time is checked above; nothing is read blindly
    if (p[0].revents) lesen();
    if (p[1].revents) beendet = true;
  }
  // What the tool wrote before it ended; a helper that keeps the output open
  // is not waited for.
  for (pollfd p{rohr[0], POLLIN, 0};
       !zeitUm && ausgabeOffen && std::chrono::steady_clock::now() < ende && ::poll(&p, 1, 0) > 0;)
    lesen();
  ::close(rohr[0]);
  if (pidfd >= 0) ::close(pidfd);
  if (zeitUm) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (zeitUm || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!ausgabe.empty() && std::isspace(static_cast<unsigned char>(ausgabe.back()))) ausgabe.pop_back();
  return ausgabe;
}

// ".ZVR" is lowered to ".zvr" and gives "application/x-zelvarin-zvr". The test for the common NZB
// type includes the dot.
std::string MimeTypVon(std::string_view endung) {
  const std::string e = klein(endung);
  if (e == ".nzb") return "application/x-nzb";
  std::string ohnePunkt = e.starts_with('.') ? e.substr(1) : e;
  return "application/x-zelvarin-" + ohnePunkt;
}

std::optional<std::string> DesktopExec(const fs::path& programm) {
  // Two levels: the Exec rules first (the path as one quoted argument, with
  // '"', '`', '$' and '\\' behind a backslash, a literal '%' doubled), then
  // the string rules of every value ('\\' doubled, tab and CR as escapes).
  std::string argument = "\"";
  for (char c : programm.string()) {
    if (c == '\n') return std::nullopt;  // a line break would end the value
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    if (c == '%') argument += '%';
    argument += c;
  }
  argument += "\" %F";
  std::string wert;
  for (char c : argument) {
    switch (c) {
      case '\\': wert += "\\\\"; break;
      case '\t': wert += "\\t"; break;
      case '\r': wert += "\\r"; break;
      default: wert += c;
    }
  }
  return wert;
}

bool DateitypRegistrieren(std::string_view endung, std::string_view typName, std::string_view beschreibung,
                          const fs::path& programm) {
  const fs::path daten = platform::datenOrdner();
  const std::string mime = MimeTypVon(endung);
  const std::string muster = "*" + klein(endung);
  const std::string paket = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"" + xmlText(mime) + "\">\n"
                            "    <comment>" + xmlText(beschreibung) + "</comment>\n"
                            "    <comment xml:lang=\"de\">" + xmlText(typName) + "</comment>\n"
                            "    <glob pattern=\"" + xmlText(muster) + "\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n";
  const auto exec = DesktopExec(programm);
  if (!exec) return false;
  const std::string eintrag = "[Desktop Entry]\nType=Application\nName=Zelvarin\n"
                              "Comment=Usenet Downloader\nExec=" + *exec + "\n"
                              "Terminal=false\nCategories=Network;FileTransfer;\n"
                              "MimeType=" + MimeTypVon(".nzb") + ";" + MimeTypVon(".zvr") + ";\n";
  std::error_code ec;
  fs::create_directories(daten / "mime" / "packages", ec);
  fs::create_directories(daten / "applications", ec);
  const std::string stamm = "zelvarin-" + klein(endung.starts_with('.') ? endung.substr(1) : endung);
  bool geaendert = false;
  if (!schreibenWennAnders(daten / "mime" / "packages" / (stamm + ".xml"), paket, geaendert)) return false;
  if (!schreibenWennAnders(daten / "applications" / "zelvarin.desktop", eintrag, geaendert)) return false;
  // The desktop tools are slow and may hang: only a change asks them again.
  if (!geaendert) return true;
  WerkzeugAusfuehren("update-mime-database", {(daten / "mime").string()});
  const auto standard = WerkzeugAusfuehren("xdg-mime", {"query", "default", mime});
  if (standard && standard->empty()) WerkzeugAusfuehren("xdg-mime", {"default", "zelvarin.desktop", mime});
  return true;
}

void LogsLoeschen(const fs::path& ordner) {
  std::vector<std::string> namen{"HauptLog.log", "FehlerLog.log"};
  for (int n = 1; n <= 20; ++n) namen.push_back("LeitungsLog" + std::to_string(n) + ".log");
  for (const auto& name : namen) {
    // Each file has its own error code, so one that fails does not stop the rest.
    std::error_code ec;
    fs::remove(ordner / name, ec);  // a file that cannot be deleted stays
  }
}

std::string MD5Text(std::string_view text) {
  // The length is passed explicitly, so embedded zero bytes are hashed too.
  const QByteArray roh(text.data(), static_cast<qsizetype>(text.size()));
  return QCryptographicHash::hash(roh, QCryptographicHash::Md5).toHex().toStdString();
}

bool ProzessLaeuft(pid_t pid, std::string_view name) {
  // Zero and negative pids address process groups in kill(), so they have to be turned away before
  // ProzessBeenden gets that far.
  if (pid <= 0) return false;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  std::string programm = ec ? std::string() : exe.filename().string();
  // Linux appends this 10-character suffix when the running program file was removed or replaced,
  // as an update does.
  if (programm.ends_with(" (deleted)")) programm.resize(programm.size() - 10);
  // The exe link may be unreadable, for instance for another user's process. The comm file then
  // supplies the name, which the kernel cuts to 15 characters.
  if (programm.empty()) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, programm);
  }
  return !programm.empty() && klein(programm) == klein(name);
}

bool ProzessBeenden(pid_t pid, std::string_view name) {
  // The signal is sent only after the name has matched. True means it was sent, not that the
  // process has already ended.
  return ProzessLaeuft(pid, name) && ::kill(pid, SIGTERM) == 0;
}

CacheLeeren CacheOrdnerLeeren(const fs::path& cache, const fs::path& download, const fs::path& heim,
                              const std::set<std::string>& behalten) {
  if (cache.empty()) return CacheLeeren::Verweigert;
  const fs::path c = kanonisch(cache);
  if (c.empty() || c == c.root_path() || c == kanonisch(heim)) return CacheLeeren::Verweigert;
  if (!download.empty()) {
    const fs::path d = kanonisch(download);
    if (!d.empty() && (darunter(c, d) || darunter(d, c))) return CacheLeeren::Verweigert;
  }
  std::error_code ec;
  for (fs::directory_iterator it(c, ec), ende; !ec && it != ende; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2) && !it->is_symlink(e2) && !behalten.contains(it->path().filename().string()))
      fs::remove(it->path(), e2);
  }
  return CacheLeeren::Geleert;
}

}  // namespace zelvarin::app
