/*
 * Wraps the operating system for the rest of the program: it finds per-user folders, writes and
 * names files without damaging existing ones, and asks logind to power off. File operations build
 * a result under a temporary name and move it into place with a single rename or link.
 * NeueTempDatei supplies such a name, and OhneErsetzenAblegen later gives a finished file its
 * final one, counting upward through FreierName while names are taken. Failures come back as an
 * empty value, false or -1, with the reason in errno or in an optional German text. The bus
 * address is the one setting shared between threads and has its own mutex.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

namespace zelvarin::platform {
namespace {

namespace fs = std::filesystem;

// The PowerOff call alone may block its caller for this long, 25 seconds.
constexpr int kDbusZeitLimitMs = 25000;

std::optional<fs::path> absoluteVariable(const char* name) {
  const char* wert = std::getenv(name);
  if (!wert || !*wert) return std::nullopt;
  fs::path p(wert);
  if (!p.is_absolute()) return std::nullopt;  // relative XDG paths are to be ignored
  return p;
}

// Guards the string in busAdresse. Herunterfahren copies the address under this lock and releases
// it before any D-Bus work, so setzeSystembusAdresse never waits for the bus.
std::mutex busMutex;
std::string& busAdresse() {
  static std::string adresse;
  return adresse;
}

// Owns the GError that a GLib call stores in e and frees it at scope end. GLib expects e to be
// null when its address is passed, so a second call may use it only if the first set no error.
struct GFehler {
  GError* e = nullptr;
  ~GFehler() {
    if (e) g_error_free(e);
  }
  std::string text() const { return e ? e->message : "unbekannter Fehler"; }
};

}  // namespace

fs::path heimOrdner() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // The strings of the account entry lie in this buffer, so pw_dir is valid only while it lives;
  // the returned path is built from it before the function ends.
  std::vector<char> puffer(16384);
  passwd eintrag{};
  passwd* ergebnis = nullptr;
  if (getpwuid_r(getuid(), &eintrag, puffer.data(), puffer.size(), &ergebnis) == 0 && ergebnis &&
      ergebnis->pw_dir)
    return ergebnis->pw_dir;
  return "/";
}

fs::path konfigOrdner() { return absoluteVariable("XDG_CONFIG_HOME").value_or(heimOrdner() / ".config"); }

fs::path datenOrdner() { return absoluteVariable("XDG_DATA_HOME").value_or(heimOrdner() / ".local" / "share"); }

fs::path programmOrdner() {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

namespace {

// Opens `ordner` without following a symlink and checks that it is ours and
// closed to everyone else.
bool privatenOrdnerPruefen(const fs::path& ordner, std::string* fehler) {
  auto ablehnen = [&](const std::string& grund) {
    if (fehler) *fehler = "Der Ordner \"" + ordner.string() + "\" " + grund + ".";
    return false;
  };
  // O_NOFOLLOW refuses a symlink as the last path component, and O_DIRECTORY refuses anything but
  // a folder. Owner and mode are then read through the descriptor, so they belong to the folder
  // that was opened even if the path changes meanwhile.
  const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return ablehnen("ist kein Ordner, sondern ein Verweis oder eine Datei");
    return ablehnen(std::string("kann nicht geöffnet werden: ") + std::strerror(errno));
  }
  struct stat info{};
  const bool gelesen = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!gelesen) return ablehnen(std::string("kann nicht geprüft werden: ") + std::strerror(errno));
  if (info.st_uid != ::geteuid()) return ablehnen("gehört einem anderen Benutzer");
  // The mask covers all group and other bits: 0700 passes, 0750 is refused.
  if ((info.st_mode & 077) != 0) return ablehnen("ist auch für andere Benutzer zugänglich");
  return true;
}

}  // namespace

std::optional<fs::path> laufzeitOrdner(std::string* fehler) {
  fs::path ordner;
  if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) {
    ordner = *runtime / "Zelvarin";
  } else {
    const fs::path temp = absoluteVariable("TMPDIR").value_or("/tmp");
    ordner = temp / ("zelvarin-" + std::to_string(::geteuid()));
  }
  // mkdir applies the umask, which can only take bits away from 0700; a
  // folder that exists already keeps its mode and is checked below.
  if (::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST) {
    if (fehler)
      *fehler = "Der Ordner \"" + ordner.string() + "\" kann nicht angelegt werden: " + std::strerror(errno) + ".";
    return std::nullopt;
  }
  if (!privatenOrdnerPruefen(ordner, fehler)) return std::nullopt;
  return ordner;
}

std::optional<std::uint64_t> freierPlatz(const fs::path& pfad) {
  std::error_code ec;
  fs::path p = fs::absolute(pfad, ec);
  if (ec) return std::nullopt;
  for (;;) {
    struct statvfs info{};
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize. The cast
    // comes first so that the product is computed in 64 bits.
    if (statvfs(p.c_str(), &info) == 0) return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    // Any statvfs error leads one level up: for a missing "/a/b/c" the loop tries "/a/b", then
    // "/a", then "/". The root has no relative part, which ends the loop.
    if (!p.has_relative_path()) return std::nullopt;  // the root itself failed
    p = p.parent_path();
  }
}

bool dateiAtomarSchreiben(const fs::path& datei, std::string_view inhalt, std::string* fehler, mode_t neuerModus) {
  const fs::path ordner = datei.has_parent_path() ? datei.parent_path() : fs::path(".");
  std::string vorlage = (ordner / ("." + datei.filename().string() + ".XXXXXX")).string();
  auto fehlschlag = [&](int fd) {
    // The cleanup below may change errno, so the cause is saved first.
    const int nummer = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(vorlage.c_str());
    if (fehler) *fehler = std::strerror(nummer);
    return false;
  };
  // mkostemp replaces the X characters inside vorlage itself. From here on it holds the real name,
  // which fehlschlag and the rename use.
  const int fd = ::mkostemp(vorlage.data(), O_CLOEXEC);
  if (fd < 0) {
    if (fehler) *fehler = std::strerror(errno);
    return false;
  }
  struct stat alt{};
  // mkostemp creates the file with mode 0600, so the wanted mode has to be determined here and set
  // explicitly before the rename.
  const mode_t modus = ::stat(datei.c_str(), &alt) == 0 ? (alt.st_mode & 07777) : neuerModus;
  // write may accept only part of the data; the loop continues with the remainder and repeats a
  // call that a signal interrupted.
  for (std::string_view rest = inhalt; !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fehlschlag(fd);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fchmod(fd, modus) != 0 || ::fsync(fd) != 0) return fehlschlag(fd);
  // The descriptor must not be closed a second time after a failed close, hence -1 from here on.
  if (::close(fd) != 0) return fehlschlag(-1);
  if (::rename(vorlage.c_str(), datei.c_str()) != 0) return fehlschlag(-1);
  // The rename itself lasts only once the folder is on disk too.
  if (const int d = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

void SchreibresteLoeschen(const fs::path& datei) {
  const fs::path ordner = datei.has_parent_path() ? datei.parent_path() : fs::path(".");
  // The names mkostemp makes of the template of dateiAtomarSchreiben.
  const std::string anfang = "." + datei.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    // Six characters stand for the X part of the template. For "a.txt" the prefix ".a.txt." has 7
    // characters, so only names of exactly 13 match. is_regular_file follows symlinks, which is
    // why links are excluded separately.
    if (name.size() == anfang.size() + 6 && name.starts_with(anfang) && it->is_regular_file(e2) &&
        !it->is_symlink(e2))
      fs::remove(it->path(), e2);
  }
}

void setzeSystembusAdresse(std::string adresse) {
  std::lock_guard lock(busMutex);
  busAdresse() = std::move(adresse);
}

bool Herunterfahren(std::string* fehler) {
  std::string adresse;
  {
    std::lock_guard lock(busMutex);
    adresse = busAdresse();
  }
  // The GLib calls below can share f: each runs only if the one before it succeeded, so e is still
  // null when it is passed on.
  GFehler f;
  if (adresse.empty()) {
    gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &f.e);
    if (system) adresse = system;
    g_free(system);
  }
  // A connection of our own: closing it cannot end the program, as the
  // shared system-bus connection would.
  GDBusConnection* bus =
      adresse.empty() ? nullptr
                      : g_dbus_connection_new_for_address_sync(
                            adresse.c_str(),
                            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                            nullptr, nullptr, &f.e);
  bool angenommen = false;
  if (bus) {
    // FALSE tells logind not to ask the user interactively. The call consumes the floating
    // parameter variant, so only the reply needs an unref.
    GVariant* antwort = g_dbus_connection_call_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff",
        g_variant_new("(b)", FALSE), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kDbusZeitLimitMs, nullptr, &f.e);
    if (antwort) {
      angenommen = true;
      g_variant_unref(antwort);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  if (!angenommen && fehler) *fehler = f.text();
  return angenommen;
}

int NeueTempDatei(const std::filesystem::path& ordner, std::filesystem::path& pfad) {
  // The process id separates processes and the counter separates calls within one; the random
  // number makes leftovers of an earlier process with the same id unlikely to collide. O_EXCL
  // decides in the end, and a taken name leads to another attempt.
  static std::atomic<unsigned> zaehler{0};
  std::random_device zufall;
  for (int versuch = 0; versuch < 100; ++versuch) {
    char name[64];
    std::snprintf(name, sizeof name, ".zelvarin-%d-%u-%08x.part", static_cast<int>(::getpid()),
                  zaehler.fetch_add(1), zufall());
    pfad = ordner / name;
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

fs::path FreierName(const fs::path& ziel, int n) {
  const std::string zusatz = " (" + std::to_string(n) + ")";
  const fs::path name = ziel.filename();
  // A name that begins with its only dot (".profile") has no extension.
  std::string stamm = name.stem().string(), endung = name.extension().string();
  // The name must stay within the file system's limit: the stem gives way,
  // never inside a UTF-8 character.
  const std::size_t grenze = NAME_MAX;
  // An extension that would fill the whole limit together with the number is dropped, so the
  // subtraction below cannot wrap around.
  if (endung.size() + zusatz.size() >= grenze) endung.clear();
  if (stamm.size() + zusatz.size() + endung.size() > grenze) {
    // With a stem of 251 bytes, ".txt" and " (2)", the total is 259, so the stem is cut to 255 - 4
    // - 4 = 247 bytes, or slightly fewer at a multi-byte character.
    std::size_t schnitt = grenze - zusatz.size() - endung.size();
    while (schnitt > 0 && (static_cast<unsigned char>(stamm[schnitt]) & 0xC0) == 0x80) --schnitt;
    stamm.resize(schnitt);
  }
  return ziel.parent_path() / (stamm + zusatz + endung);
}

namespace {

enum class Ablage { Genommen, Belegt, Fehler };

// Takes the name `ziel` for `quelle` in one step, or says that it is taken.
Ablage nameNehmen(const fs::path& quelle, const fs::path& ziel) {
  if (::renameat2(AT_FDCWD, quelle.c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return Ablage::Genommen;
  if (errno == EEXIST) return Ablage::Belegt;
  // These codes mean that the kernel or file system does not offer the flag, so another way is
  // tried. Others, such as EXDEV, are final and stay in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Ablage::Fehler;
  // A file system without the refusing rename: a hard link fails on a taken
  // name just as well.
  if (::link(quelle.c_str(), ziel.c_str()) == 0) {
    ::unlink(quelle.c_str());
    return Ablage::Genommen;
  }
  if (errno == EEXIST) return Ablage::Belegt;
  if (errno != EPERM && errno != EOPNOTSUPP) return Ablage::Fehler;
  // Nor hard links (FAT, say): the name is reserved by an empty file of our
  // own, which the rename then replaces.
  const int fd = ::open(ziel.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno == EEXIST ? Ablage::Belegt : Ablage::Fehler;
  ::close(fd);
  if (::rename(quelle.c_str(), ziel.c_str()) == 0) return Ablage::Genommen;
  // Removing the reserved name may overwrite errno, and callers rely on the error of the rename.
  const int fehler = errno;
  ::unlink(ziel.c_str());
  errno = fehler;
  return Ablage::Fehler;
}

}  // namespace

std::optional<fs::path> OhneErsetzenAblegen(const fs::path& quelle, const fs::path& ziel) {
  constexpr int kHoechstens = 10000;
  for (int n = 1; n <= kHoechstens; ++n) {
    // The first attempt uses the wanted name unchanged; numbering starts at 2.
    const fs::path name = n == 1 ? ziel : FreierName(ziel, n);
    switch (nameNehmen(quelle, name)) {
      case Ablage::Genommen: return name;
      case Ablage::Fehler: return std::nullopt;
      case Ablage::Belegt: break;
    }
  }
  // Reached only when every candidate was taken; errno is set explicitly so that the caller sees
  // that reason.
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace zelvarin::platform
