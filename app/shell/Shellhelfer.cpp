#include "app/shell/Shellhelfer.h"

#include <signal.h>

#include <QCryptographicHash>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/system.h"

namespace zelvarin::app {

namespace fs = std::filesystem;

namespace {

std::string klein(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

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

// Runs a desktop tool with an argument list; its standard output, or nothing
// when it is missing or fails.
std::optional<std::string> werkzeug(const QString& programm, const QStringList& argumente) {
  QProcess p;
  p.start(programm, argumente);
  if (!p.waitForStarted(2000)) return std::nullopt;
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return p.readAllStandardOutput().trimmed().toStdString();
}

fs::path kanonisch(const fs::path& p) {
  std::error_code ec;
  auto k = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::path() : k;
}

// True when `innen` is `aussen` or lies below it.
bool darunter(const fs::path& aussen, const fs::path& innen) {
  auto a = aussen.begin(), i = innen.begin();
  for (; a != aussen.end(); ++a, ++i) {
    if (a->empty()) continue;  // trailing separator
    if (i == innen.end() || *a != *i) return false;
  }
  return true;
}

}  // namespace

std::string MimeTypVon(std::string_view endung) {
  const std::string e = klein(endung);
  if (e == ".nzb") return "application/x-nzb";
  std::string ohnePunkt = e.starts_with('.') ? e.substr(1) : e;
  return "application/x-zelvarin-" + ohnePunkt;
}

std::string DesktopExec(const fs::path& programm) {
  // Quoted as the desktop entry specification asks; "%" doubled.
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
  const std::string eintrag = "[Desktop Entry]\nType=Application\nName=Zelvarin\n"
                              "Comment=Usenet Downloader\nExec=" + DesktopExec(programm) + "\n"
                              "Terminal=false\nCategories=Network;FileTransfer;\n"
                              "MimeType=" + MimeTypVon(".nzb") + ";" + MimeTypVon(".zvr") + ";\n";
  std::error_code ec;
  fs::create_directories(daten / "mime" / "packages", ec);
  fs::create_directories(daten / "applications", ec);
  const std::string stamm = "zelvarin-" + klein(endung.starts_with('.') ? endung.substr(1) : endung);
  if (!platform::dateiAtomarSchreiben(daten / "mime" / "packages" / (stamm + ".xml"), paket)) return false;
  if (!platform::dateiAtomarSchreiben(daten / "applications" / "zelvarin.desktop", eintrag)) return false;
  werkzeug("update-mime-database", {QString::fromStdString((daten / "mime").string())});
  const QString typ = QString::fromStdString(mime);
  const auto standard = werkzeug("xdg-mime", {"query", "default", typ});
  if (standard && standard->empty()) werkzeug("xdg-mime", {"default", "zelvarin.desktop", typ});
  return true;
}

void LogsLoeschen(const fs::path& ordner) {
  std::vector<std::string> namen{"HauptLog.log", "FehlerLog.log"};
  for (int n = 1; n <= 20; ++n) namen.push_back("LeitungsLog" + std::to_string(n) + ".log");
  for (const auto& name : namen) {
    std::error_code ec;
    fs::remove(ordner / name, ec);  // a file that cannot be deleted stays
  }
}

std::string MD5Text(std::string_view text) {
  const QByteArray roh(text.data(), static_cast<qsizetype>(text.size()));
  return QCryptographicHash::hash(roh, QCryptographicHash::Md5).toHex().toStdString();
}

bool ProzessLaeuft(pid_t pid, std::string_view name) {
  if (pid <= 0) return false;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  std::string programm = ec ? std::string() : exe.filename().string();
  if (programm.ends_with(" (deleted)")) programm.resize(programm.size() - 10);
  if (programm.empty()) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, programm);
  }
  return !programm.empty() && klein(programm) == klein(name);
}

bool ProzessBeenden(pid_t pid, std::string_view name) {
  return ProzessLaeuft(pid, name) && ::kill(pid, SIGTERM) == 0;
}

CacheLeeren CacheOrdnerLeeren(const fs::path& cache, const fs::path& download, const fs::path& heim) {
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
    if (it->is_regular_file(e2) && !it->is_symlink(e2)) fs::remove(it->path(), e2);
  }
  return CacheLeeren::Geleert;
}

}  // namespace zelvarin::app
