#include "core/run/Direktausgabe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/base/Hilfsfunktionen.h"
#include "core/codec/Crc32.h"
#include "core/codec/Schreibfehler.h"
#include "core/run/FestplattenWache.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace fs = std::filesystem;

namespace {

// ---- the index -----------------------------------------------------------
// One line a part: offset, length, CRC, file size, file CRC ("-" when not
// stated), name, message-ID (the rest of the line). Names are cleaned and hold
// no tab.

std::string hex8(std::uint32_t v) {
  // Eight digits and the terminating zero; 0x1a2b becomes "00001a2b".
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Accepts a field only if the number fills it completely: "12x" and an empty field both fail.
template <typename T>
bool zahl(std::string_view s, T& wert, int basis = 10) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), wert, basis);
  return ec == std::errc{} && p == s.data() + s.size();
}

// Splits at tabs into at most `anzahl` fields; the last one takes the rest, tabs included. With 2,
// "a\tb\tc" gives "a" and "b\tc". The views point into `zeile`, so its text must outlive them.
std::vector<std::string_view> felder(std::string_view zeile, std::size_t anzahl) {
  std::vector<std::string_view> f;
  while (f.size() + 1 < anzahl) {
    const std::size_t tab = zeile.find('\t');
    if (tab == std::string_view::npos) break;
    f.push_back(zeile.substr(0, tab));
    zeile.remove_prefix(tab + 1);
  }
  f.push_back(zeile);
  return f;
}

// Repeats pwrite until everything is written, since one call may take only part of the data. On
// false, errno holds the reason and some of the bytes may already be in the file. The explicit
// position leaves the descriptor's own offset alone, so threads can share it.
bool allesSchreiben(int fd, const void* daten, std::size_t laenge, std::int64_t pos) {
  const auto* p = static_cast<const std::uint8_t*>(daten);
  while (laenge > 0) {
    const ssize_t n = ::pwrite(fd, p, laenge, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // nothing taken: the disk is full
    if (n <= 0) return false;
    p += n;
    pos += n;
    laenge -= static_cast<std::size_t>(n);
  }
  return true;
}

// Must be called before anything else can change errno.
std::string systemFehler() { return std::strerror(errno); }

using AusgabeFehler = SchreibfehlerAls<std::runtime_error>;

// Copies `von` into a new file in `ordner` and gives it the name `ziel`, or
// the first free one beside it; returns the path it got.
fs::path kopieren(const fs::path& von, const fs::path& ordner, const fs::path& ziel) {
  const int ein = ::open(von.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) throw std::runtime_error("Could not read " + von.string() + ": " + systemFehler());
  fs::path temp;
  const int aus = platform::NeueTempDatei(ordner, temp);
  if (aus < 0) {
    const int fehler = errno;
    ::close(ein);
    throw AusgabeFehler("Could not create output file: " + ziel.string(), ziel, fehler);
  }
  int fehler = 0;  // errno of the failure
  bool leseFehler = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, 1 << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      // No in-kernel copy between these file systems: read and write.
      std::vector<char> puffer(1 << 20);
      std::int64_t pos = ::lseek(aus, 0, SEEK_CUR);
      ssize_t r = 0;
      while (fehler == 0 && (r = ::read(ein, puffer.data(), puffer.size())) > 0) {
        if (!allesSchreiben(aus, puffer.data(), static_cast<std::size_t>(r), pos)) fehler = errno;
        pos += r;
      }
      if (fehler == 0 && r < 0) fehler = errno, leseFehler = true;
      break;
    }
    if (n < 0) fehler = errno;
    if (n <= 0) break;
  }
  ::close(ein);
  if (::close(aus) != 0 && fehler == 0) fehler = errno;
  if (fehler == 0) {
    if (std::optional<fs::path> datei = platform::OhneErsetzenAblegen(temp, ziel)) return *datei;
    fehler = errno;
  }
  ::unlink(temp.c_str());
  const std::string text = "Could not write output file: " + ziel.string() + ": " + std::strerror(fehler);
  if (leseFehler) throw std::runtime_error(text);
  throw AusgabeFehler(text, ziel, fehler);
}

}  // namespace

// ---- the row's working file ------------------------------------------------

Direktausgabe::Direktausgabe(fs::path arbeitsdatei, fs::path indexdatei, std::shared_ptr<Laufzustand> lauf)
    : arbeitsdatei_(std::move(arbeitsdatei)), indexdatei_(std::move(indexdatei)), lauf_(std::move(lauf)) {}

// The descriptor closes with its last holder, so a thread still writing keeps a valid one even
// after the row was reset.
Direktausgabe::Offen::~Offen() {
  if (fd >= 0) ::close(fd);
}

Direktausgabe::~Direktausgabe() {
  if (indexFd_ >= 0) ::close(indexFd_);
}

std::vector<std::string> Direktausgabe::dateinamen(const TTransferListeItem& item) {
  if (item.GetArticleCount() == 0) return {};
  const std::string basis = "~" + HashHex(item.GetArticle(0), 32);
  return {basis + ".zvd", basis + ".zvi"};
}

std::shared_ptr<Direktausgabe> Direktausgabe::fuerZeile(const fs::path& cache, const TTransferListeItem& item,
                                                        std::shared_ptr<Laufzustand> lauf) {
  const std::vector<std::string> namen = dateinamen(item);
  if (namen.empty() || cache.empty()) return nullptr;
  std::shared_ptr<Direktausgabe> neu(new Direktausgabe(cache / namen[0], cache / namen[1], std::move(lauf)));
  neu->indexLaden();
  return neu;
}

void Direktausgabe::schreibfehler(const fs::path& datei, int fehler) const {
  if (lauf_) SchreibfehlerMelden(*lauf_, SchreibOrdner::Cache, datei, fehler);
}

// Rebuilds the parts and IDs from the index. Reading stops at the first line that does not fit,
// and the lines before it still count.
void Direktausgabe::indexLaden() {
  std::ifstream ein(indexdatei_, std::ios::binary);
  if (!ein) return;
  struct stat st {};
  // Without its working file an index describes nothing.
  if (::stat(arbeitsdatei_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::error_code ec;
    fs::remove(indexdatei_, ec);
    return;
  }
  const std::string text{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
  // Only whole lines count: a crash may have cut the last one short.
  for (std::size_t pos = 0, lf; (lf = text.find('\n', pos)) != std::string::npos; pos = lf + 1) {
    // Seven fields, so the message-ID comes last and whole.
    const auto f = felder(std::string_view(text).substr(pos, lf - pos), 7);
    std::int64_t anfang, groesse;
    Teil teil;
    if (f.size() != 7 || !zahl(f[0], anfang) || !zahl(f[1], teil.laenge) || !zahl(f[2], teil.crc, 16) ||
        !zahl(f[3], groesse) || f[6].empty())
      break;
    std::int64_t dateiCrc = -1;
    if (f[4] != "-" && !zahl(f[4], dateiCrc, 16)) break;
    if (anfang < 0 || teil.laenge < 0 || anfang + teil.laenge > groesse || anfang + teil.laenge > st.st_size)
      break;
    // The first line fixes name and size; each later line must agree with them.
    if (name_.empty()) name_ = f[5], groesse_ = groesse;
    if (f[5] != name_ || groesse != groesse_) break;
    if (dateiCrc >= 0) dateiCrc_ = dateiCrc;
    teil.fertig = true;
    // A repost has its own line with the same offset: emplace keeps the part already there, and
    // only the additional ID is new.
    teile_.emplace(anfang, teil);
    ids_.emplace(std::string(f[6]), anfang);
  }
}

void Direktausgabe::nochDa() {
  std::lock_guard lock(mutex_);
  if (weg()) zuruecksetzen();
}

// Without IDs nothing is on record that could be lost, and the files may not exist yet. Otherwise
// one missing file is enough, as neither is of use without the other.
bool Direktausgabe::weg() const {
  if (ids_.empty()) return false;
  std::error_code ec;
  return !fs::exists(indexdatei_, ec) || !fs::exists(arbeitsdatei_, ec);
}

bool Direktausgabe::dateienOeffnen() {
  if (!daten_) {
    // No O_TRUNC: after a restart the file already holds the parts that the index lists.
    const int fd = ::open(arbeitsdatei_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      schreibfehler(arbeitsdatei_, errno);
      return false;
    }
    daten_ = std::make_shared<Offen>();
    daten_->fd = fd;
  }
  if (indexFd_ < 0) {
    indexFd_ = ::open(indexdatei_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (indexFd_ < 0) schreibfehler(indexdatei_, errno);
  }
  return indexFd_ >= 0;
}

// Called with mutex_ held, after the part's bytes were written; the other order could leave an
// index line for bytes that never arrived.
void Direktausgabe::indexZeile(std::string_view messageId, std::int64_t anfang, const Teil& teil) {
  std::string zeile = std::to_string(anfang) + '\t' + std::to_string(teil.laenge) + '\t' + hex8(teil.crc) + '\t' +
                      std::to_string(groesse_) + '\t' +
                      (dateiCrc_ >= 0 ? hex8(static_cast<std::uint32_t>(dateiCrc_)) : std::string("-")) + '\t' +
                      name_ + '\t' + std::string(messageId) + '\n';
  // One write with O_APPEND: lines of several lines never interleave. A line
  // that could not be written would cost fetching that article again at the
  // next start, but a disk that takes no index line takes nothing else either.
  const ssize_t n = ::write(indexFd_, zeile.data(), zeile.size());
  if (n != static_cast<ssize_t>(zeile.size()))
    schreibfehler(indexdatei_, n < 0 ? errno : ENOSPC);
}

// Decides under mutex_ whether a part fits and reserves its range. Genommen obliges the caller to
// write the bytes and to count inArbeit_ down again.
Aufnahme Direktausgabe::einordnen(std::string_view messageId, const YencTeil& teil, std::string* grund) {
  const auto nein = [grund](const char* text) {
    if (grund) *grund = text;
    return Aufnahme::Fremd;
  };
  if (name_.empty()) {
    name_ = teil.name;
    groesse_ = teil.dateiGroesse;
  } else if (teil.name != name_ || teil.dateiGroesse != groesse_) {
    return nein("A part of another file");
  }
  // First part starting at or after this one; only it and its predecessor can overlap, as the
  // stored parts do not overlap each other.
  auto nach = teile_.lower_bound(teil.anfang);
  if (nach != teile_.end() && nach->first == teil.anfang && nach->second.laenge == teil.laenge) {
    // The same part again, from a repost: the bytes are there (or coming).
    ids_.emplace(std::string(messageId), teil.anfang);
    // While the first copy is still being written no line is due, since the index would promise
    // bytes that may not arrive.
    if (nach->second.fertig) indexZeile(messageId, teil.anfang, nach->second);
    return Aufnahme::Vorhanden;
  }
  const std::int64_t teilEnde = teil.anfang + teil.laenge;
  if (nach != teile_.end() && nach->first < teilEnde && teil.laenge > 0) return nein("Overlapping part");
  if (nach != teile_.begin()) {
    const auto vor = std::prev(nach);
    // With 0 to 100 stored, a part starting at 50 is refused because 100 > 50; one starting at 100
    // fits.
    if (vor->first + vor->second.laenge > teil.anfang) return nein("Overlapping part");
  }
  if (!dateienOeffnen()) return nein("The working file cannot be created");
  if (teil.dateiCrc >= 0) dateiCrc_ = teil.dateiCrc;
  teile_.emplace(teil.anfang, Teil{teil.laenge, teil.crc, false});
  ++inArbeit_;
  return Aufnahme::Genommen;
}

Aufnahme Direktausgabe::aufnehmen(std::string_view messageId, std::span<const std::uint8_t> artikel,
                                  std::string* grund) {
  // One buffer per thread, reused from article to article, so decoding needs no lock.
  thread_local Bytepuffer ausgabe;
  ArtikelDecodierung d = YencArtikelDecodieren(artikel, ausgabe);
  if (d.art != Aufnahme::Genommen) {
    if (grund) *grund = d.grund;
    return d.art;
  }
  std::shared_ptr<Offen> datei;
  {
    std::lock_guard lock(mutex_);
    if (ids_.contains(std::string(messageId))) {
      // Files removed behind the instance's back (the cache was cleared)
      // take their parts with them.
      if (!weg()) return Aufnahme::Vorhanden;
      zuruecksetzen();
    }
    const Aufnahme a = einordnen(messageId, d.teil, grund);
    if (a != Aufnahme::Genommen) return a;
    datei = daten_;
  }
  // The part's range is reserved: the bytes are written outside the lock.
  // Writes into one file take turns in the kernel anyway (the inode's lock,
  // on which waiting writers spin); taking turns here lets them sleep.
  bool geschrieben;
  int fehler = 0;
  {
    std::lock_guard reihe(datei->schreiben);
    geschrieben = allesSchreiben(datei->fd, ausgabe.data(), ausgabe.size(), d.teil.anfang);
    if (!geschrieben) fehler = errno;
  }
  if (!geschrieben) schreibfehler(arbeitsdatei_, fehler);
  // An unusually large article should not tie up its memory for the life of the thread.
  if (ausgabe.capacity() > (std::size_t{16} << 20)) ausgabe.release();
  std::lock_guard lock(mutex_);
  // The reset has already set inArbeit_ to 0, so this return must come before the count goes down.
  if (datei != daten_) return Aufnahme::Fremd;  // the row was removed meanwhile
  --inArbeit_;
  geschrieben_.notify_all();
  const auto it = teile_.find(d.teil.anfang);
  if (it == teile_.end()) return Aufnahme::Fremd;
  if (!geschrieben) {
    // Frees the range, so that another copy of the part can be taken later.
    teile_.erase(it);
    if (grund) *grund = "Could not write " + arbeitsdatei_.string() + ": " + std::strerror(fehler);
    return Aufnahme::Fremd;
  }
  it->second.fertig = true;
  ids_.emplace(std::string(messageId), d.teil.anfang);
  indexZeile(messageId, d.teil.anfang, it->second);
  return Aufnahme::Genommen;
}

bool Direktausgabe::enthaelt(std::string_view messageId) const {
  std::lock_guard lock(mutex_);
  return ids_.contains(std::string(messageId));
}

std::size_t Direktausgabe::anzahl() const {
  std::lock_guard lock(mutex_);
  return ids_.size();
}

Direktausgabe::Abschluss Direktausgabe::abschliessen(const fs::path& ziel) {
  std::unique_lock lock(mutex_);
  // A line of an earlier pass may still be writing a part that a later one
  // found there already; it takes milliseconds, unless the disk hangs.
  geschrieben_.wait_for(lock, std::chrono::seconds(60), [this] { return inArbeit_ == 0; });
  Abschluss ergebnis;
  const auto bereinigt = platform::NamensteilBereinigen(name_);
  if (!bereinigt) throw std::runtime_error("Could not create output file: " + (ziel / name_).string());
  ergebnis.gewuenscht = ergebnis.datei = ziel / *bereinigt;

  std::int64_t pos = 0;
  std::uint32_t crc = 0;
  for (const auto& [anfang, teil] : teile_) {
    if (!teil.fertig || anfang != pos) break;
    crc = CRC32Combine(crc, teil.crc, static_cast<std::uint64_t>(teil.laenge));
    pos += teil.laenge;
  }
  ergebnis.vollstaendig = pos == groesse_;
  ergebnis.crcFalsch = ergebnis.vollstaendig && dateiCrc_ >= 0 && dateiCrc_ != static_cast<std::int64_t>(crc);

  if (!ergebnis.vollstaendig || ergebnis.crcFalsch) {
    ergebnis.datei = kopieren(arbeitsdatei_, ziel, ergebnis.gewuenscht);
    return ergebnis;
  }
  // A file of nothing but empty parts was never created.
  if (!dateienOeffnen() || ::ftruncate(daten_->fd, groesse_) != 0) {
    const int fehler = errno;
    throw AusgabeFehler("Could not write output file: " + ergebnis.datei.string() + ": " + std::strerror(fehler),
                        arbeitsdatei_, fehler);
  }
  if (std::optional<fs::path> datei = platform::OhneErsetzenAblegen(arbeitsdatei_, ergebnis.gewuenscht)) {
    ergebnis.datei = *datei;
  } else {
    const int fehler = errno;
    if (fehler != EXDEV)
      throw AusgabeFehler("Could not create output file: " + ergebnis.datei.string(), ergebnis.datei, fehler);
    ergebnis.datei = kopieren(arbeitsdatei_, ziel, ergebnis.gewuenscht);  // the cache lies on another file system
  }
  zuruecksetzen();
  return ergebnis;
}

void Direktausgabe::entfernen() {
  std::lock_guard lock(mutex_);
  zuruecksetzen();
}

// Threads still writing hold their own reference to the old Offen and notice the reset because
// daten_ no longer matches it.
void Direktausgabe::zuruecksetzen() {
  daten_.reset();
  if (indexFd_ >= 0) ::close(indexFd_);
  indexFd_ = -1;
  std::error_code ec;
  fs::remove(arbeitsdatei_, ec);
  fs::remove(indexdatei_, ec);
  teile_.clear();
  ids_.clear();
  inArbeit_ = 0;
  name_.clear();
  groesse_ = dateiCrc_ = -1;
}

// An article counts as cached either as its own file or as a part in the row's index. The index is
// read anew on each call that finds no such file.
bool ArtikelImCache(const fs::path& cache, const TTransferListeItem& item, std::string_view messageId) {
  std::error_code ec;
  if (fs::exists(cache / CacheDateiname(messageId), ec)) return true;
  const auto direkt = Direktausgabe::fuerZeile(cache, item);  // from its index
  return direkt && direkt->enthaelt(messageId);
}

}  // namespace zelvarin::core
