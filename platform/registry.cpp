/*
 * Keeps named text values under backslash-separated key paths in one file that several processes
 * may share. RegistryInhalt holds the parsed content and turns it into text and back, while
 * Registry ties one such content to a folder and caches it with the identity of the file it came
 * from. Reads are answered from the cache as long as that identity matches. Every change goes
 * through aendern(), which locks, reads the file again, edits a copy and replaces the file whole.
 * Messages collected on the way are delivered only after the locks are released.
 */
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <utility>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system.h"

namespace zelvarin::platform {
namespace {

// File format: a header line, then "[key path]" lines each followed by its
// "name=value" lines. Names, values and key paths are percent-escaped: "%",
// control characters and DEL always, "=" and a leading "[" in names too, so
// every byte round-trips and a line break never ends up inside a line.
constexpr std::string_view kKopf = "Zelvarin-Registry 1";

// A "[" is escaped only as the first character of a name, because only there would ausText() take
// the line for a key path. The name "a=b" becomes "a%3Db", while a value keeps its "=" since the
// parser splits at the first one.
std::string escapen(std::string_view s, bool istName) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const bool escape = c == '%' || c < 0x20 || c == 0x7F ||
                        (istName && (c == '=' || (i == 0 && c == '[')));
    if (escape) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Takes both cases of hex digits, although escapen() writes upper case only; -1 marks any other
// character.
int hexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> entescapen(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: "%41" passes with 2 < 3 and gives "A", while the
    // cut-off "%4" fails with 2 >= 2 and rejects the whole string.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hexWert(s[i + 1]), lo = hexWert(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Case folding as the registry compares names: ASCII and the Latin-1 letters
// (so "Priorität" and "PRIORITÄT" are one value).
std::string falten(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const auto d = static_cast<unsigned char>(out[i + 1]);
      // In UTF-8 these letters are 0xC3 plus a second byte, and lower case lies 32 higher: "Ä" is
      // C3 84, "ä" is C3 A4. 0x97 is the multiplication sign and 0x9F is "ß", so both stay as they
      // are.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 32);
      // Steps over the second byte so that it is not examined as a character of its own.
      ++i;
    }
  }
  return out;
}

// The result is a view into the caller's string and lives no longer than that. Both lookup and
// insertion trim this way, so "A\B\" and "A\B" name the same key.
std::string_view ohneSchraegstrich(std::string_view pfad) {
  while (!pfad.empty() && pfad.back() == '\\') pfad.remove_suffix(1);
  return pfad;
}

bool gleich(std::string_view a, std::string_view b) { return falten(a) == falten(b); }

// Reads errno, so it has to run before any further system call can overwrite the cause.
std::string fehlerText() { return std::strerror(errno); }

// Closes a descriptor at the end of the scope.
struct Fd {
  // Negative means nothing to close, which lets the result of a failed open() be stored here
  // directly. A copy would close the same descriptor twice, so keep one owner.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Guards meldungZiel(). Both are function-local statics, so they are built on first use and shared
// by all Registry objects of the process.
std::mutex& meldungMutex() {
  static std::mutex m;
  return m;
}
Registry::Meldung& meldungZiel() {
  static Registry::Meldung ziel;
  return ziel;
}

void melden(const std::vector<std::string>& meldungen) {
  if (meldungen.empty()) return;
  // The callback is copied under the lock and called outside it, so it may itself call
  // setzeMeldung() without blocking on this mutex.
  Registry::Meldung ziel;
  {
    std::lock_guard lock(meldungMutex());
    ziel = meldungZiel();
  }
  if (!ziel) return;
  for (const auto& m : meldungen) ziel(m);
}

std::string zeitstempel() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm tm{};
  localtime_r(&jetzt, &tm);
  char puffer[32];
  std::strftime(puffer, sizeof puffer, "%Y%m%d-%H%M%S", &tm);
  return puffer;
}

// write() may accept only part of the data, so the rest is offered again until nothing is left; an
// interrupted call is repeated. On false, errno still holds the cause for the caller's message.
bool allesSchreiben(int fd, std::string_view daten) {
  while (!daten.empty()) {
    const ssize_t n = ::write(fd, daten.data(), daten.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    daten.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// --- content -----------------------------------------------------------------

RegistryInhalt::Schluessel* RegistryInhalt::finde(std::string_view pfad) {
  // as_const selects the const overload, without which this would call itself forever. Casting
  // const away is allowed because this object is not const here.
  return const_cast<Schluessel*>(std::as_const(*this).finde(pfad));
}

// The pointer refers to an element of schluessel_ and should not be kept across the insertion of
// another key.
const RegistryInhalt::Schluessel* RegistryInhalt::finde(std::string_view pfad) const {
  pfad = ohneSchraegstrich(pfad);
  for (const auto& s : schluessel_)
    if (gleich(s.pfad, pfad)) return &s;
  return nullptr;
}

std::optional<std::string> RegistryInhalt::lesen(std::string_view schluessel, std::string_view name) const {
  if (const Schluessel* s = finde(schluessel))
    for (const auto& w : s->werte)
      if (gleich(w.name, name)) return w.wert;
  return std::nullopt;
}

// An existing entry keeps the spelling of its name and only its value is replaced. Values are
// compared byte for byte, and an equal one leaves geaendert_ alone, which lets aendern() skip
// writing the file.
void RegistryInhalt::schreiben(std::string_view schluessel, std::string_view name, std::string_view wert) {
  Schluessel* s = finde(schluessel);
  if (!s) {
    schluessel_.push_back({std::string(ohneSchraegstrich(schluessel)), {}});
    s = &schluessel_.back();
  }
  for (auto& w : s->werte) {
    if (gleich(w.name, name)) {
      if (w.wert != wert) {
        w.wert = wert;
        geaendert_ = true;
      }
      return;
    }
  }
  s->werte.push_back({std::string(name), std::string(wert)});
  geaendert_ = true;
}

std::string RegistryInhalt::lesenOderAnlegen(std::string_view schluessel, std::string_view name,
                                             std::string_view standard) {
  if (auto w = lesen(schluessel, name)) return *w;
  schreiben(schluessel, name, standard);
  return std::string(standard);
}

// Keys and values come out in the order they were added, and a key without values still gets its
// line. ausText() reads this form back.
std::string RegistryInhalt::alsText() const {
  std::string out(kKopf);
  out += '\n';
  for (const auto& s : schluessel_) {
    out += '[';
    out += escapen(s.pfad, false);
    out += "]\n";
    for (const auto& w : s.werte) {
      out += escapen(w.name, true);
      out += '=';
      out += escapen(w.wert, false);
      out += '\n';
    }
  }
  return out;
}

// Parsing is strict: a wrong header, a value before the first key path, a line without "=" or a
// bad escape rejects the whole text. Empty text is rejected too, for lack of a header. Blank lines
// after the header are skipped, and the last line may lack its line break.
std::optional<RegistryInhalt> RegistryInhalt::ausText(std::string_view text) {
  RegistryInhalt inhalt;
  std::size_t pos = 0;
  bool kopf = false;
  Schluessel* aktuell = nullptr;
  while (pos < text.size()) {
    std::size_t ende = text.find('\n', pos);
    if (ende == std::string_view::npos) ende = text.size();
    const std::string_view zeile = text.substr(pos, ende - pos);
    pos = ende + 1;
    if (!kopf) {
      if (zeile != kKopf) return std::nullopt;
      kopf = true;
      continue;
    }
    if (zeile.empty()) continue;
    if (zeile.front() == '[') {
      if (zeile.size() < 2 || zeile.back() != ']') return std::nullopt;
      auto pfad = entescapen(zeile.substr(1, zeile.size() - 2));
      if (!pfad) return std::nullopt;
      // A key path that occurs twice, even in different case, continues the first entry instead of
      // creating a second.
      aktuell = inhalt.finde(*pfad);
      if (!aktuell) {
        inhalt.schluessel_.push_back({std::string(ohneSchraegstrich(*pfad)), {}});
        aktuell = &inhalt.schluessel_.back();
      }
      continue;
    }
    // The first "=" is the separator, since one inside a name is stored as "%3D": "a=b=c" gives
    // the name "a" and the value "b=c".
    const std::size_t gleichheit = zeile.find('=');
    if (!aktuell || gleichheit == std::string_view::npos) return std::nullopt;
    auto name = entescapen(zeile.substr(0, gleichheit));
    auto wert = entescapen(zeile.substr(gleichheit + 1));
    if (!name || !wert) return std::nullopt;
    // The key already exists, so this adds nothing to schluessel_ and aktuell stays valid. If a
    // name repeats, the last value wins.
    inhalt.schreiben(aktuell->pfad, *name, *wert);
  }
  if (!kopf) return std::nullopt;
  // The schreiben() calls above set the flag; without this reset, every aendern() on a filled
  // store would rewrite the file.
  inhalt.geaendert_ = false;
  return inhalt;
}

// --- the store file ----------------------------------------------------------

bool Registry::Kennung::operator==(const Kennung& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

// Captures what tells one state of the file from another: a replacement by rename brings another
// inode, and an edit in place shows in the size or the times.
Registry::Kennung Registry::kennungVon(const struct stat& st) {
  Kennung k;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.size = st.st_size;
  k.mtime = st.st_mtim;
  k.ctime = st.st_ctim;
  return k;
}

Registry::Registry(std::filesystem::path ordner) : ordner_(std::move(ordner)) {}

void Registry::setzeMeldung(Meldung meldung) {
  std::lock_guard lock(meldungMutex());
  meldungZiel() = std::move(meldung);
}

bool Registry::ordnerAnlegen(std::vector<std::string>& meldungen) {
  std::error_code ec;
  if (!std::filesystem::exists(ordner_.parent_path(), ec)) {
    std::filesystem::create_directories(ordner_.parent_path(), ec);
    ::chmod(ordner_.parent_path().c_str(), 0700);
  }
  // An existing entry is accepted here whatever it is; the stat() below then makes sure that it is
  // a directory.
  if (::mkdir(ordner_.c_str(), 0700) != 0 && errno != EEXIST) {
    meldungen.push_back("Der Ordner der Einstellungen " + ordner_.string() +
                        " kann nicht angelegt werden: " + fehlerText());
    return false;
  }
  struct stat st {};
  if (::stat(ordner_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    meldungen.push_back("Der Ordner der Einstellungen " + ordner_.string() + " ist nicht verwendbar.");
    return false;
  }
  // Withdraws group and other permissions, but only from a folder of the current user: mode 0755
  // leaves 055 under the mask and is set to 0700.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(ordner_.c_str(), 0700);
  return true;
}

// Loads the file into the cache. Runs under the store's lock. A file that is not a store is moved aside
// under a dated name and the defaults apply from then on.
bool Registry::neuLesen(std::vector<std::string>& meldungen) {
  const std::filesystem::path pfad = datei();
  Fd f{::open(pfad.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) {
    if (errno != ENOENT) {
      meldungen.push_back("Die Einstellungen " + pfad.string() + " können nicht gelesen werden: " + fehlerText());
      return false;
    }
    // No file is a valid state, namely an empty store. An empty gelesen_ together with geladen_
    // records it, and inhalt() relies on that pair.
    inhalt_ = RegistryInhalt{};
    gelesen_.reset();
    geladen_ = true;
    return true;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return false;
  // Taken from the open descriptor and before reading, so it belongs to the file actually read. A
  // change during the read then shows up as a different identity at the next check.
  const auto kennung = kennungVon(st);

  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t gelesen = 0;
  while (true) {
    // Keeps room for at least one byte, because a read of length 0 would also return 0 and look
    // like the end of the file. It also covers a file that grew after fstat().
    if (gelesen == text.size()) text.resize(text.size() + 4096);
    const ssize_t n = ::read(f.fd, text.data() + gelesen, text.size() - gelesen);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      meldungen.push_back("Die Einstellungen " + pfad.string() + " können nicht gelesen werden: " + fehlerText());
      return false;
    }
    if (n == 0) break;
    gelesen += static_cast<std::size_t>(n);
  }
  text.resize(gelesen);

  if (auto inhalt = RegistryInhalt::ausText(text)) {
    inhalt_ = std::move(*inhalt);
    gelesen_ = kennung;
    geladen_ = true;
    return true;
  }
  std::filesystem::path beiseite = pfad;
  beiseite += ".defekt-" + zeitstempel();
  // Avoids replacing an earlier damaged file set aside within the same second: the suffixes "-2",
  // "-3" and so on are tried until a name is free.
  for (int n = 2; std::filesystem::exists(beiseite); ++n) {
    beiseite = pfad;
    beiseite += ".defekt-" + zeitstempel() + "-" + std::to_string(n);
  }
  if (::rename(pfad.c_str(), beiseite.c_str()) != 0) {
    meldungen.push_back("Die Einstellungen " + pfad.string() +
                        " sind beschädigt und können nicht beiseite gelegt werden: " + fehlerText());
    // Giving up here keeps aendern() from writing a new store over the damaged file.
    return false;
  }
  meldungen.push_back("Die Einstellungen " + pfad.string() + " waren beschädigt und wurden nach " +
                      beiseite.string() + " verschoben. Es gelten die Standardwerte.");
  inhalt_ = RegistryInhalt{};
  gelesen_.reset();
  geladen_ = true;
  return true;
}

// Writes the content to a temporary file beside the store, makes it durable
// and renames it into place, so a reader sees the old or the new file whole.
bool Registry::festschreiben(const RegistryInhalt& neu, std::vector<std::string>& meldungen) {
  const std::filesystem::path pfad = datei();
  // The temporary file lies in the same folder because rename() replaces atomically only within
  // one file system. mkstemp() fills in the X characters in place, so vorlage then holds the real
  // name.
  std::string vorlage = pfad.string() + ".XXXXXX";
  Fd f{::mkstemp(vorlage.data())};
  const auto fehlschlag = [&] {
    // The message is built before unlink(), which could change errno.
    meldungen.push_back("Die Einstellungen " + pfad.string() + " können nicht geschrieben werden: " + fehlerText());
    ::unlink(vorlage.c_str());
    return false;
  };
  if (f.fd < 0) {
    meldungen.push_back("Die Einstellungen " + pfad.string() + " können nicht geschrieben werden: " + fehlerText());
    return false;
  }
  // The data must be on disk before the rename; otherwise a crash could leave the final name
  // pointing at an incomplete file.
  if (::fchmod(f.fd, 0600) != 0 || !allesSchreiben(f.fd, neu.alsText()) || ::fsync(f.fd) != 0) return fehlschlag();
  if (::rename(vorlage.c_str(), pfad.c_str()) != 0) return fehlschlag();
  // Syncing the folder makes the rename itself durable. A failure here is not reported, as the new
  // file is already in place.
  if (Fd d{::open(ordner_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; d.fd >= 0) ::fsync(d.fd);
  struct stat st {};
  // The descriptor still refers to the renamed file. Its identity is taken after the rename, which
  // may alter the ctime; if that fails, the empty gelesen_ makes inhalt() read the file again.
  if (::fstat(f.fd, &st) == 0) gelesen_ = kennungVon(st);
  else gelesen_.reset();
  inhalt_ = neu;
  geladen_ = true;
  return true;
}

// The mutex orders the threads using this object, and flock() orders processes and other Registry
// objects on the same folder. The callback runs with both held and must not call aendern() for
// this store, since the second lock would wait for the first. True also covers the case that
// nothing needed writing.
bool Registry::aendern(const std::function<void(RegistryInhalt&)>& aenderung) {
  std::vector<std::string> meldungen;
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    [&] {
      if (!ordnerAnlegen(meldungen)) return;
      // A separate lock file is needed because the store is replaced by rename, and a lock on it
      // would stay with the old inode. Leaving the lambda closes the descriptor and so releases
      // the lock.
      Fd sperre{::open((ordner_ / "Einstellungen.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
      if (sperre.fd < 0) {
        meldungen.push_back("Die Einstellungen in " + ordner_.string() +
                            " können nicht gesperrt werden: " + fehlerText());
        return;
      }
      while (::flock(sperre.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          meldungen.push_back("Die Einstellungen in " + ordner_.string() +
                              " können nicht gesperrt werden: " + fehlerText());
          return;
        }
      }
      // Always the file as it stands now: another process may have
      // committed within the resolution of the file times.
      if (!neuLesen(meldungen)) return;
      // The change is made on a copy, so if writing fails the cache still matches the file just
      // read.
      RegistryInhalt neu = inhalt_;
      aenderung(neu);
      ok = !neu.geaendert() || festschreiben(neu, meldungen);
    }();
  }
  melden(meldungen);
  return ok;
}

std::optional<RegistryInhalt> Registry::inhalt() {
  std::optional<RegistryInhalt> ergebnis;
  {
    std::lock_guard lock(mutex_);
    struct stat st {};
    const bool vorhanden = ::stat(datei().c_str(), &st) == 0;
    // The cache is current if the file exists and has the recorded identity, or if it is absent
    // and was absent at the last load.
    const bool aktuell = geladen_ && (vorhanden ? gelesen_ && *gelesen_ == kennungVon(st) : !gelesen_);
    if (aktuell) {
      ergebnis = inhalt_;
    }
  }
  if (ergebnis) return ergebnis;
  // Changed (or never read): read it under the lock, where a broken file
  // can be moved aside without racing a writer.
  if (aendern([&](RegistryInhalt& i) { ergebnis = i; })) return ergebnis;
  return std::nullopt;
}

// An empty result means either that the value does not exist or that the store could not be read.
std::optional<std::string> Registry::lesen(std::string_view schluessel, std::string_view name) {
  auto i = inhalt();
  if (!i) return std::nullopt;
  return i->lesen(schluessel, name);
}

// --- the current user's store -------------------------------------------------

std::filesystem::path registryOrdner() { return konfigOrdner() / "Zelvarin"; }

// One object, and so one cache, serves the whole process until the configuration folder changes.
// Callers still holding the previous object keep it alive through their shared_ptr.
std::shared_ptr<Registry> benutzerRegistry() {
  static std::mutex m;
  static std::shared_ptr<Registry> registry;
  std::lock_guard lock(m);
  const auto ordner = registryOrdner();
  if (!registry || registry->ordner() != ordner) registry = std::make_shared<Registry>(ordner);
  return registry;
}

std::string RegLesen(std::string_view schluessel, std::string_view name, std::string_view standard) {
  const auto r = benutzerRegistry();
  if (auto wert = r->lesen(schluessel, name)) return *wert;
  std::string ergebnis;
  // Looks again under the lock, so a value that another process stored since the first lookup is
  // returned and not overwritten by the default.
  r->aendern([&](RegistryInhalt& i) { ergebnis = i.lesenOderAnlegen(schluessel, name, standard); });
  return ergebnis;
}

void RegSchreiben(std::string_view schluessel, std::string_view name, std::string_view wert) {
  // Writing the value already stored leaves the file untouched, although aendern() still locks and
  // reads it.
  benutzerRegistry()->aendern([&](RegistryInhalt& i) { i.schreiben(schluessel, name, wert); });
}

}  // namespace zelvarin::platform
