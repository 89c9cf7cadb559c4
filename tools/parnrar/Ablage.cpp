#include "Ablage.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/system.h"

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;

int ohneErsetzenUmbenennen(const fs::path& von, const fs::path& nach) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), RENAME_NOREPLACE));
}

// Copies a regular file to `nach`, which must not exist yet; false with errno set.
bool kopieren(const fs::path& von, const fs::path& nach) {
  const int ein = ::open(von.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (ein < 0) return false;
  struct stat st{};
  const int aus = ::fstat(ein, &st) == 0 && S_ISREG(st.st_mode)
                      ? ::open(nach.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777)
                      : -1;
  bool ok = aus >= 0;
  while (ok) {
    const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, 1 << 30, 0);
    if (n == 0) break;
    ok = n > 0;
  }
  const int fehler = errno;
  if (aus >= 0 && (::close(aus) != 0 || !ok)) {
    ok = false;
    ::unlink(nach.c_str());
  }
  ::close(ein);
  errno = fehler;
  return ok;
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
  // The info file's name is the trashed name and ".trashinfo": a long name is cut to fit.
  const std::string basis = pfad.filename().string().substr(0, 200);
  std::string name = basis;
  for (int n = 2; fs::exists(fs::symlink_status(korb / "files" / name, ec)) ||
                  fs::exists(fs::symlink_status(korb / "info" / (name + ".trashinfo"), ec));
       ++n)
    name = basis + "." + std::to_string(n);
  const fs::path info = korb / "info" / (name + ".trashinfo");
  const std::string inhalt = "[Trash Info]\nPath=" + prozentKodiert(fs::absolute(pfad).string()) +
                             "\nDeletionDate=" + jetztIso() + "\n";
  if (!platform::dateiAtomarSchreiben(info, inhalt, nullptr, 0600)) return false;
  if (ohneErsetzenUmbenennen(pfad, korb / "files" / name) == 0) return true;
  fs::remove(info, ec);
  return false;
}

}  // namespace

std::string FreierName(const std::string& name, int n) {
  const fs::path p(name);
  const std::string nummer = " (" + std::to_string(n) + ")";
  // A hidden name without a further dot (".nfo") has no extension.
  if (!p.has_extension() || p.stem().empty()) return name + nummer;
  return p.stem().string() + nummer + p.extension().string();
}

std::optional<fs::path> OhneErsetzenVerschieben(const fs::path& von, const fs::path& zielOrdner, std::string& fehler) {
  const std::string name = von.filename().string();
  std::error_code ec;
  const bool datei = fs::symlink_status(von, ec).type() == fs::file_type::regular;
  for (int n = 1; n <= 999; ++n) {
    const fs::path nach = zielOrdner / (n == 1 ? name : FreierName(name, n));
    if (ohneErsetzenUmbenennen(von, nach) == 0) return nach;
    if (errno == EEXIST) continue;
    if (errno == EXDEV && datei) {
      if (kopieren(von, nach)) {
        ::unlink(von.c_str());
        return nach;
      }
      if (errno == EEXIST) continue;
    }
    fehler = std::strerror(errno);
    return std::nullopt;
  }
  fehler = "kein freier Name";
  return std::nullopt;
}

bool Entfernen(const fs::path& pfad, bool papierkorb) {
  std::error_code ec;
  return papierkorb ? inDenPapierkorb(pfad) : fs::remove_all(pfad, ec) > 0 && !ec;
}

void BaumLoeschen(const fs::path& pfad) {
  std::error_code ec;
  if (fs::symlink_status(pfad, ec).type() == fs::file_type::directory) {
    ::chmod(pfad.c_str(), 0700);
    std::vector<fs::path> inhalt;
    for (const auto& e : fs::directory_iterator(pfad, ec)) inhalt.push_back(e.path());
    for (const auto& p : inhalt) BaumLoeschen(p);
  }
  fs::remove(pfad, ec);
}

}  // namespace zelvarin::parnrar
