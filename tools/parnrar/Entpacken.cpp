#include "Entpacken.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "Ablage.h"
#include "Prozess.h"
#include "RarKoepfe.h"

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;
using Art = EntpackErgebnis::Art;

using Leser = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Schreiber = std::unique_ptr<archive, decltype(&archive_write_free)>;

mode_t umaske() {
  static const mode_t u = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return u;
}

// A hidden folder of this process, removed with all it holds at the end of
// its scope. Its name is short, so that a long archive name still fits.
class VersteckterOrdner {
 public:
  explicit VersteckterOrdner(const fs::path& in) {
    static int zaehler = 0;
    pfad_ = in / (".parnrar-" + std::to_string(::getpid()) + "-" + std::to_string(++zaehler));
    BaumLoeschen(pfad_);
    ok_ = ::mkdir(pfad_.c_str(), 0700) == 0;
  }
  ~VersteckterOrdner() { BaumLoeschen(pfad_); }
  VersteckterOrdner(const VersteckterOrdner&) = delete;
  VersteckterOrdner& operator=(const VersteckterOrdner&) = delete;
  bool ok() const { return ok_; }
  const fs::path& pfad() const { return pfad_; }

 private:
  fs::path pfad_;
  bool ok_ = false;
};

// Works inside a folder for its lifetime and returns to the previous one:
// the secure-extraction flags refuse absolute entry paths, so entries are
// written relative to the hidden folder.
class ImOrdner {
 public:
  explicit ImOrdner(const fs::path& ordner) : vorher_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ok_ = vorher_ >= 0 && ::chdir(ordner.c_str()) == 0;
  }
  ~ImOrdner() {
    if (vorher_ >= 0) {
      if (::fchdir(vorher_) != 0) std::perror("fchdir");
      ::close(vorher_);
    }
  }
  ImOrdner(const ImOrdner&) = delete;
  ImOrdner& operator=(const ImOrdner&) = delete;
  bool ok() const { return ok_; }

 private:
  int vorher_;
  bool ok_ = false;
};

// Empty when `name` may become a path inside the target; else why not.
std::string nameFehler(const std::string& name) {
  const fs::path p = fs::path(name).lexically_normal();
  if (name.empty() || p.empty()) return "leerer Name im Archiv";
  if (name.find('\\') != std::string::npos || p.is_absolute() || *p.begin() == "..")
    return "unzulässiger Name im Archiv: " + name;
  for (const auto& teil : p)
    if (teil.string().size() > 255) return "zu langer Name im Archiv: " + name;
  return {};
}

std::string fehlerVon(archive* a, const char* ersatz) { return archive_error_string(a) ? archive_error_string(a) : ersatz; }

// Refuses what the extractor must never see, by the volumes' own headers.
std::optional<EntpackErgebnis> kopfPruefung(const Archiv& a, int& format, bool& komprimiert) {
  format = 0;
  komprimiert = false;
  for (const auto& v : a.volumes) {
    const RarKoepfe k = RarKoepfeLesen(v);
    if (!format) format = k.format;
    komprimiert = komprimiert || k.komprimiert;
    if (k.kopfVerschluesselt) return EntpackErgebnis{Art::Verschluesselt, "verschlüsselte Köpfe", {}, {}};
    if (k.datenVerschluesselt) return EntpackErgebnis{Art::Verschluesselt, "", {}, {}};
    if (!k.sonderEintrag.empty())
      return EntpackErgebnis{Art::Fehler, "Link, Gerät oder FIFO im Archiv: " + k.sonderEintrag, {}, {}};
  }
  if (!format) return EntpackErgebnis{Art::Fehler, a.volumes.front().filename().string() + " ist kein RAR-Archiv", {}, {}};
  return std::nullopt;
}

// ---- libarchive: RAR 4, and RAR 5 but for compressed volume sets -------------

Leser oeffnen(const Archiv& a, std::string& fehler) {
  Leser r(archive_read_new(), archive_read_free);
  archive_read_support_format_rar(r.get());
  archive_read_support_format_rar5(r.get());
  std::vector<std::string> namen;
  for (const auto& v : a.volumes) namen.push_back(v.string());
  std::vector<const char*> zeiger;
  for (const auto& n : namen) zeiger.push_back(n.c_str());
  zeiger.push_back(nullptr);
  if (archive_read_open_filenames(r.get(), zeiger.data(), 1 << 20) != ARCHIVE_OK) {
    fehler = fehlerVon(r.get(), "unbekannter Fehler");
    return Leser(nullptr, archive_read_free);
  }
  return r;
}

// Empty when libarchive may write the entry: a plain file or folder with a good name.
std::string eintragFehler(archive_entry* e) {
  const char* name = archive_entry_pathname(e);
  const auto typ = archive_entry_filetype(e);
  if (!name) return "Eintrag ohne Namen";
  if (archive_entry_hardlink(e) || archive_entry_symlink(e) || (typ != AE_IFREG && typ != AE_IFDIR))
    return std::string("Link, Gerät oder FIFO im Archiv: ") + name;
  return nameFehler(name);
}

// A pass over the headers only, before anything is written.
std::optional<EntpackErgebnis> libarchivePruefen(const Archiv& a) {
  std::string fehler;
  Leser r = oeffnen(a, fehler);
  if (!r) return EntpackErgebnis{Art::Fehler, fehler, {}, {}};
  archive_entry* e = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
    if (archive_entry_is_encrypted(e)) return EntpackErgebnis{Art::Verschluesselt, archive_entry_pathname(e), {}, {}};
    if (auto f = eintragFehler(e); !f.empty()) return EntpackErgebnis{Art::Fehler, f, {}, {}};
    // libarchive's RAR 5 reader fails on reading a folder's (empty) data.
    if (archive_entry_filetype(e) != AE_IFDIR) archive_read_data_skip(r.get());
  }
  if (rc != ARCHIVE_EOF) return EntpackErgebnis{Art::Fehler, fehlerVon(r.get(), "unbekannter Fehler"), {}, {}};
  if (archive_read_has_encrypted_entries(r.get()) > 0) return EntpackErgebnis{Art::Verschluesselt, "", {}, {}};
  return std::nullopt;
}

// Copies one entry's data; false when it ends early or short of its size.
bool datenKopieren(archive* r, archive* w, archive_entry* e, std::string& fehler) {
  la_int64_t geschrieben = 0;
  const void* block;
  size_t groesse;
  la_int64_t versatz;
  int rc;
  while ((rc = archive_read_data_block(r, &block, &groesse, &versatz)) == ARCHIVE_OK) {
    if (archive_write_data_block(w, block, groesse, versatz) != ARCHIVE_OK) {
      fehler = fehlerVon(w, "Schreibfehler");
      return false;
    }
    geschrieben = versatz + static_cast<la_int64_t>(groesse);
  }
  if (rc != ARCHIVE_EOF) {
    fehler = fehlerVon(r, "Lesefehler");
    return false;
  }
  if (archive_entry_size_is_set(e) && geschrieben < archive_entry_size(e)) {
    fehler = std::string(archive_entry_pathname(e)) + " ist kürzer als angegeben";
    return false;
  }
  return true;
}

// Writes every entry below `temp`; empty on success, else why not.
std::string libarchiveSchreiben(const Archiv& a, const fs::path& temp) {
  std::string fehler;
  Leser r = oeffnen(a, fehler);
  if (!r) return fehler;
  Schreiber w(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                              ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  // libarchive sets a folder's mode and times when the writer is closed,
  // relative to the working folder of that moment: it is closed in here.
  const ImOrdner drinnen(temp);
  if (!drinnen.ok()) return "Ordner " + temp.string() + " nicht nutzbar";
  archive_entry* e = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
    if (auto f = eintragFehler(e); !f.empty()) return f;
    const bool ordner = archive_entry_filetype(e) == AE_IFDIR;
    archive_entry_set_pathname(e, fs::path(archive_entry_pathname(e)).lexically_normal().c_str());
    archive_entry_set_perm(e, ordner ? 0777 : (archive_entry_perm(e) & 0777));  // less the umask
    if (archive_write_header(w.get(), e) != ARCHIVE_OK || (!ordner && !datenKopieren(r.get(), w.get(), e, fehler)) ||
        archive_write_finish_entry(w.get()) != ARCHIVE_OK)
      return fehler.empty() ? fehlerVon(w.get(), "Schreibfehler") : fehler;
  }
  if (rc != ARCHIVE_EOF) return fehlerVon(r.get(), "Lesefehler");
  if (archive_write_close(w.get()) != ARCHIVE_OK) return fehlerVon(w.get(), "Schreibfehler");
  return {};
}

// ---- lsar and unar: compressed RAR 5 volume sets ------------------------------

struct Liste {
  std::map<std::string, std::uint64_t> dateien;  // name -> size
};

// Reads lsar's listing; refuses what must not be extracted.
std::variant<Liste, EntpackErgebnis> lsarListe(const std::string& json, std::size_t volumes) {
  Liste liste;
  const auto j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return EntpackErgebnis{Art::Fehler, "lsar liefert keine Liste", {}, {}};
  const auto flag = [](const nlohmann::json& o, const char* name) {
    const auto it = o.find(name);
    return it != o.end() && it->is_number_integer() && it->get<long long>() != 0;
  };
  const auto props = j.value("lsarProperties", nlohmann::json::object());
  if (flag(props, "XADIsEncrypted")) return EntpackErgebnis{Art::Verschluesselt, "", {}, {}};
  if (j.value("lsarError", 0) != 0)
    return EntpackErgebnis{Art::Fehler, "lsar meldet Fehler " + std::to_string(j.value("lsarError", 0)), {}, {}};
  const auto vols = props.value("XADVolumes", nlohmann::json::array());
  if (vols.size() != volumes)
    return EntpackErgebnis{Art::Fehler, "lsar findet " + std::to_string(vols.size()) + " statt " +
                                            std::to_string(volumes) + " Volumes", {}, {}};
  for (const auto& e : j.value("lsarContents", nlohmann::json::array())) {
    const std::string name = e.value("XADFileName", std::string());
    if (flag(e, "XADIsEncrypted")) return EntpackErgebnis{Art::Verschluesselt, name, {}, {}};
    const auto attribute = e.value("RAR5Attributes", 0LL);
    const auto typ = static_cast<mode_t>(attribute) & S_IFMT;
    if (flag(e, "XADIsLink") || flag(e, "XADIsHardLink") || flag(e, "XADIsCharacterDevice") ||
        flag(e, "XADIsBlockDevice") || flag(e, "XADIsFIFO") ||
        (e.value("RAR5OS", 0) == 1 && typ != 0 && typ != S_IFREG && typ != S_IFDIR))
      return EntpackErgebnis{Art::Fehler, "Link, Gerät oder FIFO im Archiv: " + name, {}, {}};
    if (auto f = nameFehler(name); !f.empty()) return EntpackErgebnis{Art::Fehler, f, {}, {}};
    if (!flag(e, "XADIsDirectory")) liste.dateien[fs::path(name).lexically_normal().string()] = e.value("XADFileSize", 0ULL);
  }
  return liste;
}

// Writes every entry below `temp`; no value on success.
std::optional<EntpackErgebnis> unarSchreiben(const Archiv& a, const fs::path& temp, int abbruchFd) {
  const auto fehler = [](std::string text) { return EntpackErgebnis{Art::Fehler, std::move(text), {}, {}}; };
  // unar gathers a set's volumes by itself, by patterns of names: it must see
  // only this archive's volumes, under names of one pattern.
  const VersteckterOrdner volumeOrdner(a.volumes.front().parent_path());
  if (!volumeOrdner.ok()) return fehler("Ordner für die Volumes nicht nutzbar");
  std::vector<fs::path> links;
  for (std::size_t i = 0; i < a.volumes.size(); ++i) {
    char name[32];
    if (a.volumes.size() == 1) std::snprintf(name, sizeof name, "v.rar");
    else std::snprintf(name, sizeof name, "v.part%04zu.rar", i + 1);
    links.push_back(volumeOrdner.pfad() / name);
    if (::link(a.volumes[i].c_str(), links.back().c_str()) != 0)
      return fehler("Kann " + a.volumes[i].filename().string() + " nicht verlinken: " + std::strerror(errno));
  }
  std::string json;
  const auto gelistet = ProzessAusfuehren({"lsar", "-ja", "-nr", links.front().string()}, abbruchFd, &json);
  if (!gelistet.code) return fehler(gelistet.abgebrochen ? "abgebrochen" : "lsar kann nicht laufen: " + gelistet.fehler);
  auto liste = lsarListe(json, links.size());
  if (auto* e = std::get_if<EntpackErgebnis>(&liste)) return *e;
  const auto entpackt = ProzessAusfuehren(
      {"unar", "-q", "-nr", "-D", "-s", "-k", "skip", "-o", temp.string(), links.front().string()}, abbruchFd);
  if (!entpackt.code) return fehler(entpackt.abgebrochen ? "abgebrochen" : "unar kann nicht laufen: " + entpackt.fehler);
  if (*entpackt.code != 0) return fehler("unar meldet Fehler " + std::to_string(*entpackt.code));
  for (const auto& [name, groesse] : std::get<Liste>(liste).dateien) {
    struct stat st{};
    if (::lstat((temp / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != groesse)
      return fehler(name + " fehlt oder hat nicht die angegebene Größe");
  }
  return std::nullopt;
}

// ---- Both ---------------------------------------------------------------------

// Checks what was written below `temp` without following a link: only files
// and folders; folders get the umask's mode, files keep their permission bits
// less the umask. Empty when all is well.
std::string bestandPruefen(const fs::path& pfad) {
  struct stat st{};
  if (::lstat(pfad.c_str(), &st) != 0) return pfad.filename().string() + ": " + std::strerror(errno);
  if (S_ISREG(st.st_mode)) {
    ::chmod(pfad.c_str(), ((st.st_mode & 0777) | S_IRUSR | S_IWUSR) & ~umaske());
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return "Link, Gerät oder FIFO entpackt: " + pfad.filename().string();
  ::chmod(pfad.c_str(), (0777 & ~umaske()) | S_IRWXU);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pfad, ec))
    if (auto f = bestandPruefen(e.path()); !f.empty()) return f;
  return ec ? pfad.filename().string() + ": " + ec.message() : std::string();
}

}  // namespace

EntpackErgebnis Entpacken(const Archiv& a, const fs::path& ziel, int abbruchFd) {
  int format = 0;
  bool komprimiert = false;
  if (auto abgelehnt = kopfPruefung(a, format, komprimiert)) return *abgelehnt;
  // libarchive 3.6.2 reads a compressed RAR 5 block that spans volumes
  // twice and fails; unar is several times slower on everything else.
  const bool mitUnar = format == 5 && komprimiert && a.volumes.size() > 1;
  if (!mitUnar)
    if (auto abgelehnt = libarchivePruefen(a)) return *abgelehnt;

  std::error_code ec;
  fs::create_directories(ziel, ec);
  const VersteckterOrdner temp(ziel);
  if (!temp.ok()) return {Art::Fehler, "Ordner " + temp.pfad().string() + ": " + std::strerror(errno), {}, {}};
  std::string fehler;
  if (!mitUnar) {
    fehler = libarchiveSchreiben(a, temp.pfad());
  } else if (auto abgelehnt = unarSchreiben(a, temp.pfad(), abbruchFd)) {
    return *abgelehnt;
  }
  std::vector<fs::path> oben;
  for (const auto& e : fs::directory_iterator(temp.pfad(), ec)) oben.push_back(e.path());
  std::sort(oben.begin(), oben.end());
  for (const auto& o : oben)
    if (fehler.empty()) fehler = bestandPruefen(o);
  if (!fehler.empty()) return {Art::Fehler, fehler, {}, {}};

  EntpackErgebnis ergebnis{Art::Entpackt, "", {}, {}};
  for (const auto& o : oben) {
    const auto nach = OhneErsetzenVerschieben(o, ziel, fehler);
    if (!nach) {
      ergebnis.meldungen.push_back("Kann " + o.filename().string() + " nicht nach " + ziel.string() + " legen: " + fehler);
      ergebnis.art = Art::Fehler;
      ergebnis.text = "nicht alle Einträge abgelegt";
      return ergebnis;
    }
    if (nach->filename() != o.filename())
      ergebnis.meldungen.push_back((ziel / o.filename()).string() + " gibt es schon; entpackt als " + nach->string());
    ergebnis.erzeugt.push_back(*nach);
  }
  ergebnis.text = std::to_string(oben.size()) + " Einträge entpackt";
  return ergebnis;
}

}  // namespace zelvarin::parnrar
