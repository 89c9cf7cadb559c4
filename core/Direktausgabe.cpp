#include "core/Direktausgabe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/Crc32.h"
#include "core/Hilfsfunktionen.h"
#include "core/YDecoder.h"
#include "core/YencKern.h"

namespace zelvarin::core {
namespace fs = std::filesystem;

namespace {

// ---- one article --------------------------------------------------------

// The line at `pos` without its line end; `weiter` is where the next begins.
std::string_view zeileAb(std::span<const std::uint8_t> b, std::size_t pos, std::size_t& weiter) {
  const auto* anfang = b.data() + pos;
  const void* lf = std::memchr(anfang, '\n', b.size() - pos);
  std::size_t ende = lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - b.data()) : b.size();
  weiter = lf ? ende + 1 : ende;
  if (ende > pos && b[ende - 1] == '\r') --ende;
  return {reinterpret_cast<const char*>(anfang), ende - pos};
}

// Where the first line starting with "=ybegin " begins; npos without one.
std::size_t ybeginSuchen(std::span<const std::uint8_t> b) {
  static constexpr std::string_view kMarke = "=ybegin ";
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text.compare(pos, kMarke.size(), kMarke) == 0) return pos;
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return std::string_view::npos;
}

ArtikelDecodierung beschaedigt(YencTeil teil, std::string grund) {
  return {Aufnahme::Beschaedigt, std::move(teil), std::move(grund)};
}

ArtikelDecodierung fremd(std::string grund) { return {Aufnahme::Fremd, {}, std::move(grund)}; }

// ---- the index -----------------------------------------------------------
// One line a part: offset, length, CRC, file size, file CRC ("-" when not
// stated), name, message-ID (the rest of the line). Names are cleaned and hold
// no tab.

std::string hex8(std::uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

template <typename T>
bool zahl(std::string_view s, T& wert, int basis = 10) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), wert, basis);
  return ec == std::errc{} && p == s.data() + s.size();
}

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

bool allesSchreiben(int fd, const void* daten, std::size_t laenge, std::int64_t pos) {
  const auto* p = static_cast<const std::uint8_t*>(daten);
  while (laenge > 0) {
    const ssize_t n = ::pwrite(fd, p, laenge, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    pos += n;
    laenge -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string systemFehler() { return std::strerror(errno); }

// Copies `von` into a new file in `ordner` and renames it to `ziel`.
void kopieren(const fs::path& von, const fs::path& ordner, const fs::path& ziel) {
  const int ein = ::open(von.c_str(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) throw std::runtime_error("Could not read " + von.string() + ": " + systemFehler());
  fs::path temp;
  const int aus = NeueTempDatei(ordner, temp);
  if (aus < 0) {
    ::close(ein);
    throw std::runtime_error("Could not create output file: " + ziel.string());
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, 1 << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      // No in-kernel copy between these file systems: read and write.
      std::vector<char> puffer(1 << 20);
      ssize_t r;
      while ((r = ::read(ein, puffer.data(), puffer.size())) > 0)
        if (::write(aus, puffer.data(), static_cast<std::size_t>(r)) != r) { ok = false; break; }
      ok = ok && r == 0;
      break;
    }
    if (n <= 0) {
      ok = n == 0;
      break;
    }
  }
  const std::string fehler = ok ? "" : systemFehler();
  ::close(ein);
  ok = ::close(aus) == 0 && ok;
  if (ok && ::rename(temp.c_str(), ziel.c_str()) == 0) return;
  ::unlink(temp.c_str());
  throw std::runtime_error("Could not write output file: " + ziel.string() + (fehler.empty() ? "" : ": " + fehler));
}

std::mutex gInstanzenMutex;
std::map<fs::path, std::weak_ptr<Direktausgabe>>& instanzen() {
  static std::map<fs::path, std::weak_ptr<Direktausgabe>> m;
  return m;
}

}  // namespace

std::uint8_t* Bytepuffer::reserve(std::size_t n) {
  if (n <= kapazitaet_) return daten_.get();
  const std::size_t neu = std::max(n, kapazitaet_ + kapazitaet_ / 2);
  auto groesser = std::make_unique_for_overwrite<std::uint8_t[]>(neu);
  if (groesse_ > 0) std::memcpy(groesser.get(), daten_.get(), groesse_);
  daten_ = std::move(groesser);
  kapazitaet_ = neu;
  return daten_.get();
}

void Bytepuffer::append(const void* daten, std::size_t laenge) {
  reserve(groesse_ + laenge);
  std::memcpy(daten_.get() + groesse_, daten, laenge);
  groesse_ += laenge;
}

ArtikelDecodierung YencArtikelDecodieren(std::span<const std::uint8_t> b, Bytepuffer& ausgabe) {
  std::size_t pos = ybeginSuchen(b);
  if (pos == std::string_view::npos) return fremd("No yEncoded data found");
  // The file decoder takes every "=y" as a keyword, also before the begin
  // line: such a line may report this file damaged.
  if (::memmem(b.data(), pos, "=y", 2) != nullptr) return fremd("yEnc keyword before the begin line");
  std::size_t weiter;
  const TKeyword beginn = ParseKeyword(zeileAb(b, pos, weiter).substr(1));
  if (beginn.KeywordType != TKeywordType::kwdBegin) return fremd("Invalid ybegin line");
  YencTeil teil;
  teil.name = beginn.Filename;
  teil.dateiGroesse = beginn.Size;
  teil.teilNr = beginn.PartNo;
  if (teil.name.empty() || !NamensteilBereinigen(teil.name)) return fremd("No usable file name");
  if (teil.dateiGroesse < 0) return fremd("No file size");
  // The file decoder grows its output file to a begin offset on this line
  // (and fails at one beyond what a file may hold).
  if (beginn.PartBegin > 1) return fremd("Part offset on the begin line");
  const bool mehrteilig = beginn.PartNo >= 0 || beginn.TotalParts >= 0;
  pos = weiter;

  // The part line; without one the article carries the whole file.
  std::int64_t von = 1, bis = teil.dateiGroesse;
  const bool partZeile = b.size() - pos > 6 && std::memcmp(b.data() + pos, "=ypart ", 7) == 0;
  TKeyword part;
  if (partZeile) {
    part = ParseKeyword(zeileAb(b, pos, weiter).substr(1));
    von = part.PartBegin;
    bis = part.PartEnd;
    pos = weiter;
  } else if (mehrteilig) {
    // The file decoder puts such a part at the file's start without checking
    // its length: left to the cache file.
    return fremd("No part line");
  }
  if (von < 1 || bis < von) {
    if (teil.dateiGroesse == 0 && !partZeile) von = 1, bis = 0;  // an empty file
    else return beschaedigt(teil, "Invalid part length");
  }
  if (bis > teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
  teil.anfang = von - 1;

  // The data up to the end line; other "=y" lines within are skipped.
  ausgabe.clear();
  ausgabe.reserve(b.size() - pos + yenc::kAusgabeReserve);
  const yenc::DecodeFn kern = yenc::kernFunktion(yenc::schnellsterKern());
  bool escaped = false;
  std::size_t erzeugt = 0;
  std::optional<TKeyword> ende;
  while (pos < b.size()) {
    const yenc::Schritt s = kern(b.data() + pos, b.size() - pos, ausgabe.data() + erzeugt, escaped);
    erzeugt += s.erzeugt;
    pos += s.gelesen;
    if (!s.keyword) break;
    // An escaped "y" after a line end stops the decoding at that line end; the
    // file decoder then goes on at the next "=y", and so does this.
    const void* marke = ::memmem(b.data() + pos, b.size() - pos, "=y", 2);
    if (!marke) break;
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(marke) - b.data());
    const std::string_view zeile = zeileAb(b, pos, weiter);
    const TKeyword kw = ParseKeyword(zeile.substr(1));
    pos = weiter;
    escaped = false;
    if (kw.KeywordType == TKeywordType::kwdEnd) {
      ende = kw;
      break;
    }
    if (kw.KeywordType != TKeywordType::kwdUnknown) return beschaedigt(teil, "Missing end-of-encoded-data marker");
    // The file decoder would write the rest into the file of that name, or
    // at the offset of a begin line it refused (and check that line's CRCs).
    if (!kw.Filename.empty() && kw.Filename != teil.name) return fremd("Another file name in the part");
    if (zeile.starts_with("=ybegin ")) return fremd("Invalid ybegin line in the part");
  }
  ausgabe.setSize(erzeugt);
  teil.laenge = static_cast<std::int64_t>(erzeugt);
  teil.crc = CRC32Chain(0, ausgabe.data(), erzeugt);
  if (!ende) return beschaedigt(teil, "Missing end-of-encoded-data marker");

  // The file decoder checks every keyword line of the part against the
  // others and against the bytes; so does this, a little stricter.
  const std::string teilText = std::to_string(teil.teilNr);
  const TKeyword* zeilen[] = {&beginn, partZeile ? &part : nullptr, &*ende};
  bool nummer = false, mehr = mehrteilig;
  for (const TKeyword* k : zeilen)
    if (k) {
      nummer = nummer || k->PartNo >= 0;
      mehr = mehr || k->PartNo >= 0 || k->TotalParts >= 0;
      if (!k->Filename.empty() && k->Filename != teil.name) return fremd("Another file name in the part");
    }
  // A part number or total only on a later line, or a total without a part
  // number, makes the file decoder read the lines another way.
  if (mehr != mehrteilig || mehr != nummer) return fremd("Inconsistent part numbering");
  if (teil.laenge != bis - von + 1)
    return beschaedigt(teil, mehrteilig ? "Invalid part length" : "Invalid file size");
  if (!mehrteilig && teil.laenge != teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
  for (const TKeyword* k : zeilen) {
    if (!k) continue;
    if (k->PartBegin >= 0 && k->PartEnd >= 0 && k->PartEnd - k->PartBegin + 1 != teil.laenge)
      return beschaedigt(teil, "Invalid part length");
    if (!mehrteilig && k->Size >= 0 && k->Size != teil.dateiGroesse) return beschaedigt(teil, "Invalid file size");
    if (k->PartCRC32 >= 0 && k->PartCRC32 != static_cast<std::int64_t>(teil.crc))
      return beschaedigt(teil, (k == &*ende && teil.teilNr >= 0 ? "Bad CRC in part " : "Inconsistent CRC in part ") + teilText);
    if (!mehrteilig && k->CRC32 >= 0 && k->CRC32 != static_cast<std::int64_t>(teil.crc))
      return beschaedigt(teil, "Bad CRC");
  }
  const std::int64_t dateiCrc = ende->CRC32 >= 0 ? ende->CRC32 : beginn.CRC32;
  // And past the end line: a further keyword there may start another part or
  // report this one damaged.
  if (::memmem(b.data() + pos, b.size() - pos, "=y", 2) != nullptr) return fremd("yEnc data after the end line");
  teil.dateiCrc = dateiCrc;
  return {Aufnahme::Genommen, std::move(teil), {}};
}

// ---- the row's working file ------------------------------------------------

Direktausgabe::Direktausgabe(fs::path arbeitsdatei, fs::path indexdatei)
    : arbeitsdatei_(std::move(arbeitsdatei)), indexdatei_(std::move(indexdatei)) {}

Direktausgabe::Offen::~Offen() {
  if (fd >= 0) ::close(fd);
}

Direktausgabe::~Direktausgabe() {
  if (indexFd_ >= 0) ::close(indexFd_);
}

std::shared_ptr<Direktausgabe> Direktausgabe::fuerZeile(const fs::path& cache, const TTransferListeItem& item) {
  if (item.GetArticleCount() == 0 || cache.empty()) return nullptr;
  const std::string basis = "~" + HashHex(item.GetArticle(0), 32);
  fs::path index = cache / (basis + ".zvi");
  std::lock_guard lock(gInstanzenMutex);
  auto& alle = instanzen();
  if (auto da = alle[index].lock()) {
    da->nochDa();
    return da;
  }
  // Entries of rows no longer held go as new ones come.
  std::erase_if(alle, [](const auto& e) { return e.second.expired(); });
  std::shared_ptr<Direktausgabe> neu(new Direktausgabe(cache / (basis + ".zvd"), index));
  neu->indexLaden();
  alle[index] = neu;
  return neu;
}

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
    if (name_.empty()) name_ = f[5], groesse_ = groesse;
    if (f[5] != name_ || groesse != groesse_) break;
    if (dateiCrc >= 0) dateiCrc_ = dateiCrc;
    teil.fertig = true;
    teile_.emplace(anfang, teil);
    ids_.emplace(std::string(f[6]), anfang);
  }
}

void Direktausgabe::nochDa() {
  std::lock_guard lock(mutex_);
  if (ids_.empty()) return;
  // Files removed behind the instance's back (the cache was cleared) take
  // their parts with them.
  std::error_code ec;
  if (!fs::exists(indexdatei_, ec) || !fs::exists(arbeitsdatei_, ec)) zuruecksetzen();
}

bool Direktausgabe::dateienOeffnen() {
  if (!daten_) {
    const int fd = ::open(arbeitsdatei_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    daten_ = std::make_shared<Offen>();
    daten_->fd = fd;
  }
  if (indexFd_ < 0)
    indexFd_ = ::open(indexdatei_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  return indexFd_ >= 0;
}

void Direktausgabe::indexZeile(std::string_view messageId, std::int64_t anfang, const Teil& teil) {
  std::string zeile = std::to_string(anfang) + '\t' + std::to_string(teil.laenge) + '\t' + hex8(teil.crc) + '\t' +
                      std::to_string(groesse_) + '\t' +
                      (dateiCrc_ >= 0 ? hex8(static_cast<std::uint32_t>(dateiCrc_)) : std::string("-")) + '\t' +
                      name_ + '\t' + std::string(messageId) + '\n';
  // One write with O_APPEND: lines of several lines never interleave. A line
  // that could not be written only costs fetching that article again.
  [[maybe_unused]] const ssize_t n = ::write(indexFd_, zeile.data(), zeile.size());
}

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
  auto nach = teile_.lower_bound(teil.anfang);
  if (nach != teile_.end() && nach->first == teil.anfang && nach->second.laenge == teil.laenge) {
    // The same part again, from a repost: the bytes are there (or coming).
    ids_.emplace(std::string(messageId), teil.anfang);
    if (nach->second.fertig) indexZeile(messageId, teil.anfang, nach->second);
    return Aufnahme::Vorhanden;
  }
  const std::int64_t teilEnde = teil.anfang + teil.laenge;
  if (nach != teile_.end() && nach->first < teilEnde && teil.laenge > 0) return nein("Overlapping part");
  if (nach != teile_.begin()) {
    const auto vor = std::prev(nach);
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
  thread_local Bytepuffer ausgabe;
  ArtikelDecodierung d = YencArtikelDecodieren(artikel, ausgabe);
  if (d.art != Aufnahme::Genommen) {
    if (grund) *grund = d.grund;
    return d.art;
  }
  std::shared_ptr<Offen> datei;
  {
    std::lock_guard lock(mutex_);
    if (ids_.contains(std::string(messageId))) return Aufnahme::Vorhanden;
    const Aufnahme a = einordnen(messageId, d.teil, grund);
    if (a != Aufnahme::Genommen) return a;
    datei = daten_;
  }
  // The part's range is reserved: the bytes are written outside the lock.
  // Writes into one file take turns in the kernel anyway (the inode's lock,
  // on which waiting writers spin); taking turns here lets them sleep.
  bool geschrieben;
  {
    std::lock_guard reihe(datei->schreiben);
    geschrieben = allesSchreiben(datei->fd, ausgabe.data(), ausgabe.size(), d.teil.anfang);
  }
  const std::string fehler = geschrieben ? "" : systemFehler();
  if (ausgabe.capacity() > (std::size_t{16} << 20)) ausgabe.release();
  std::lock_guard lock(mutex_);
  if (datei != daten_) return Aufnahme::Fremd;  // the row was removed meanwhile
  --inArbeit_;
  geschrieben_.notify_all();
  const auto it = teile_.find(d.teil.anfang);
  if (it == teile_.end()) return Aufnahme::Fremd;
  if (!geschrieben) {
    teile_.erase(it);
    if (grund) *grund = "Could not write " + arbeitsdatei_.string() + ": " + fehler;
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

std::string Direktausgabe::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

Direktausgabe::Abschluss Direktausgabe::abschliessen(const fs::path& ziel) {
  std::unique_lock lock(mutex_);
  // A line of an earlier pass may still be writing a part that a later one
  // found there already; it takes milliseconds, unless the disk hangs.
  geschrieben_.wait_for(lock, std::chrono::seconds(60), [this] { return inArbeit_ == 0; });
  Abschluss ergebnis;
  const auto bereinigt = NamensteilBereinigen(name_);
  if (!bereinigt) throw std::runtime_error("Could not create output file: " + (ziel / name_).string());
  ergebnis.datei = ziel / *bereinigt;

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
    kopieren(arbeitsdatei_, ziel, ergebnis.datei);
    return ergebnis;
  }
  // A file of nothing but empty parts was never created.
  if (!dateienOeffnen() || ::ftruncate(daten_->fd, groesse_) != 0)
    throw std::runtime_error("Could not write output file: " + ergebnis.datei.string() + ": " + systemFehler());
  if (::rename(arbeitsdatei_.c_str(), ergebnis.datei.c_str()) != 0) {
    if (errno != EXDEV) throw std::runtime_error("Could not create output file: " + ergebnis.datei.string());
    kopieren(arbeitsdatei_, ziel, ergebnis.datei);  // the cache lies on another file system
  }
  zuruecksetzen();
  return ergebnis;
}

void Direktausgabe::entfernen() {
  std::lock_guard lock(mutex_);
  zuruecksetzen();
}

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

bool ArtikelImCache(const fs::path& cache, const TTransferListeItem& item, std::string_view messageId) {
  std::error_code ec;
  if (fs::exists(cache / CacheDateiname(messageId), ec)) return true;
  const auto direkt = Direktausgabe::fuerZeile(cache, item);
  return direkt && direkt->enthaelt(messageId);
}

}  // namespace zelvarin::core
