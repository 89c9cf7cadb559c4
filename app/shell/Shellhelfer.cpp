/*
 * Connects the program to the Linux desktop and its processes. File-type registration writes its
 * two files first and only then calls the desktop tools through a bounded child-process runner,
 * whose failures are tolerated. The process functions compare a pid with a program name before a
 * signal is sent. The cache clean-up resolves its paths first and refuses doubtful folders before
 * it deletes anything.
 */
#include "app/shell/Shellhelfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

// Runs a desktop tool (found on PATH) with an argument list, never through
// a shell; its standard output, or nothing when it is missing, fails or takes
// longer than 10 s (it is then killed by its pid).
std::optional<std::string> werkzeug(const std::string& programm, const std::vector<std::string>& argumente) {
  int rohr[2];
  // O_CLOEXEC keeps both pipe ends from leaking into the child; the dup2 action below gives it a
  // copy of the write end as standard output, without that flag.
  if (::pipe2(rohr, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
  posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
  // The array borrows the strings' buffers, which must outlive the spawn call, and it has to end
  // with a null pointer.
  std::vector<char*> argv{const_cast<char*>(programm.c_str())};
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(rohr[1]);
  // The parent's copy of the write end is closed by now; while it stayed open, read() could never
  // report end of file.
  if (rc != 0) {
    ::close(rohr[0]);
    return std::nullopt;
  }
  std::string ausgabe;
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool zeitUm = false;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
    if (rest.count() <= 0) {
      zeitUm = true;
      break;
    }
    pollfd p{rohr[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(rest.count())) < 0 && errno != EINTR) break;
    char puffer[4096];
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    // 0 means every write end is closed, a negative value a real read error; both end the reading,
    // and the exit status below decides on success.
    if (n <= 0) break;
    ausgabe.append(puffer, static_cast<std::size_t>(n));
  }
  ::close(rohr[0]);
  if (zeitUm) ::kill(pid, SIGKILL);
  int status = 0;
  // The child is reaped even after a kill, otherwise it would stay behind as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (zeitUm || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!ausgabe.empty() && std::isspace(static_cast<unsigned char>(ausgabe.back()))) ausgabe.pop_back();
  // An empty string means the tool succeeded without printing anything, which differs from
  // nullopt; DateitypRegistrieren depends on that distinction.
  return ausgabe;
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

}  // namespace

// ".ZVR" is lowered to ".zvr" and gives "application/x-zelvarin-zvr". The test for the common NZB
// type includes the dot.
std::string MimeTypVon(std::string_view endung) {
  const std::string e = klein(endung);
  if (e == ".nzb") return "application/x-nzb";
  std::string ohnePunkt = e.starts_with('.') ? e.substr(1) : e;
  return "application/x-zelvarin-" + ohnePunkt;
}

// "/opt/50%/zelvarin" becomes "\"/opt/50%%/zelvarin\" %F": a single "%" would start a field code,
// while the final %F stands for the list of files to open.
std::string DesktopExec(const fs::path& programm) {
  // Quoted as desktop entries want it; "%" doubled.
  std::string r = "\"";
  for (char c : programm.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
    if (c == '%') r += '%';
    r += c;
  }
  return r + "\" %F";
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
  // One desktop entry serves both file types and is rewritten whole by each registration, so it
  // has to list both MIME types whichever extension was passed.
  const std::string eintrag = "[Desktop Entry]\nType=Application\nName=Zelvarin\n"
                              "Comment=Usenet Downloader\nExec=" + DesktopExec(programm) + "\n"
                              "Terminal=false\nCategories=Network;FileTransfer;\n"
                              "MimeType=" + MimeTypVon(".nzb") + ";" + MimeTypVon(".zvr") + ";\n";
  std::error_code ec;
  // Errors from creating the folders are not examined here; the writes below then fail and return
  // false.
  fs::create_directories(daten / "mime" / "packages", ec);
  fs::create_directories(daten / "applications", ec);
  // ".nzb" gives "zelvarin-nzb.xml", so each extension has its own package and registrations do
  // not overwrite one another.
  const std::string stamm = "zelvarin-" + klein(endung.starts_with('.') ? endung.substr(1) : endung);
  if (!platform::dateiAtomarSchreiben(daten / "mime" / "packages" / (stamm + ".xml"), paket)) return false;
  if (!platform::dateiAtomarSchreiben(daten / "applications" / "zelvarin.desktop", eintrag)) return false;
  // The database is rebuilt from the packages folder, so this has to follow the write of the XML
  // file.
  werkzeug("update-mime-database", {(daten / "mime").string()});
  const auto standard = werkzeug("xdg-mime", {"query", "default", mime});
  // A failed query gives nullopt and changes nothing; only a successful, empty answer means that
  // no handler is set.
  if (standard && standard->empty()) werkzeug("xdg-mime", {"default", "zelvarin.desktop", mime});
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

CacheLeeren CacheOrdnerLeeren(const fs::path& cache, const fs::path& download, const fs::path& heim) {
  if (cache.empty()) return CacheLeeren::Verweigert;
  const fs::path c = kanonisch(cache);
  if (c.empty() || c == c.root_path() || c == kanonisch(heim)) return CacheLeeren::Verweigert;
  if (!download.empty()) {
    const fs::path d = kanonisch(download);
    // Both directions are tested, since either folder may contain the other; equal paths match as
    // well.
    if (!d.empty() && (darunter(c, d) || darunter(d, c))) return CacheLeeren::Verweigert;
  }
  std::error_code ec;
  for (fs::directory_iterator it(c, ec), ende; !ec && it != ende; it.increment(ec)) {
    std::error_code e2;
    // is_regular_file follows links, so the second test is needed to leave symbolic links alone.
    // Subfolders stay, and a file that cannot be removed is passed over.
    if (it->is_regular_file(e2) && !it->is_symlink(e2)) fs::remove(it->path(), e2);
  }
  return CacheLeeren::Geleert;
}

}  // namespace zelvarin::app
