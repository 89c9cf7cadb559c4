#include "Entpacken.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <memory>
#include <set>

namespace zelvarin::parnrar {
namespace {

namespace fs = std::filesystem;
using Art = EntpackErgebnis::Art;

using Leser = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Schreiber = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Opens the archive's volumes in order; null with `fehler` set on failure.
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
    fehler = archive_error_string(r.get()) ? archive_error_string(r.get()) : "unbekannter Fehler";
    return Leser(nullptr, archive_read_free);
  }
  return r;
}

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
  bool ok() const { return ok_; }

 private:
  int vorher_;
  bool ok_ = false;
};

bool klingtVerschluesselt(const std::string& fehler) {
  return fehler.find("ncrypt") != std::string::npos || fehler.find("assword") != std::string::npos;
}

// A pass over the headers only: refuses encrypted entries and names before
// anything is written.
EntpackErgebnis pruefen(const Archiv& a) {
  std::string fehler;
  Leser r = oeffnen(a, fehler);
  if (!r) return {klingtVerschluesselt(fehler) ? Art::Verschluesselt : Art::Fehler, fehler, {}};
  archive_entry* e = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
    if (archive_entry_is_encrypted(e)) return {Art::Verschluesselt, archive_entry_pathname(e), {}};
    archive_read_data_skip(r.get());
  }
  if (rc != ARCHIVE_EOF) {
    const std::string f = archive_error_string(r.get()) ? archive_error_string(r.get()) : "unbekannter Fehler";
    return {klingtVerschluesselt(f) ? Art::Verschluesselt : Art::Fehler, f, {}};
  }
  if (archive_read_has_encrypted_entries(r.get()) > 0) return {Art::Verschluesselt, "", {}};
  return {Art::Entpackt, "", {}};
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
      fehler = archive_error_string(w);
      return false;
    }
    geschrieben = versatz + static_cast<la_int64_t>(groesse);
  }
  if (rc != ARCHIVE_EOF) {
    fehler = archive_error_string(r) ? archive_error_string(r) : "Lesefehler";
    return false;
  }
  if (archive_entry_size_is_set(e) && geschrieben < archive_entry_size(e)) {
    fehler = std::string(archive_entry_pathname(e)) + " ist kürzer als angegeben";
    return false;
  }
  return true;
}

}  // namespace

EntpackErgebnis Entpacken(const Archiv& a, const fs::path& ziel) {
  EntpackErgebnis ergebnis = pruefen(a);
  if (ergebnis.art != Art::Entpackt) return ergebnis;

  std::error_code ec;
  fs::create_directories(ziel, ec);
  const fs::path temp = ziel / (".parnrar-" + a.name + "-" + std::to_string(::getpid()));
  fs::remove_all(temp, ec);
  if (!fs::create_directory(temp, ec)) return {Art::Fehler, "Ordner " + temp.string() + ": " + ec.message(), {}};
  const auto aufraeumen = [&] { fs::remove_all(temp, ec); };

  std::string fehler;
  Leser r = oeffnen(a, fehler);
  if (!r) {
    aufraeumen();
    return {Art::Fehler, fehler, {}};
  }
  Schreiber w(archive_write_disk_new(), archive_write_free);
  archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                              ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  std::set<fs::path> oben;
  archive_entry* e = nullptr;
  int rc;
  {
  const ImOrdner drinnen(temp);
  if (!drinnen.ok()) {
    aufraeumen();
    return {Art::Fehler, "Ordner " + temp.string() + " nicht nutzbar", {}};
  }
  while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
    const fs::path innen = fs::path(archive_entry_pathname(e)).lexically_normal();
    if (innen.empty() || innen.is_absolute() || *innen.begin() == "..") {
      aufraeumen();
      return {Art::Fehler, "unzulässiger Name im Archiv: " + innen.string(), {}};
    }
    oben.insert(*innen.begin());
    archive_entry_set_pathname(e, innen.c_str());
    if (archive_write_header(w.get(), e) != ARCHIVE_OK || !datenKopieren(r.get(), w.get(), e, fehler) ||
        archive_write_finish_entry(w.get()) != ARCHIVE_OK) {
      if (fehler.empty()) fehler = archive_error_string(w.get()) ? archive_error_string(w.get()) : "Schreibfehler";
      aufraeumen();
      return {Art::Fehler, fehler, {}};
    }
  }
  }
  if (rc != ARCHIVE_EOF) {
    fehler = archive_error_string(r.get()) ? archive_error_string(r.get()) : "Lesefehler";
    aufraeumen();
    return {Art::Fehler, fehler, {}};
  }
  for (const auto& o : oben)
    if (fs::exists(ziel / o, ec)) {
      aufraeumen();
      return {Art::Fehler, (ziel / o).string() + " gibt es schon", {}};
    }
  for (const auto& o : oben) {
    fs::rename(temp / o, ziel / o, ec);
    if (ec) {
      aufraeumen();
      return {Art::Fehler, "Verschieben nach " + (ziel / o).string() + ": " + ec.message(), ergebnis.erzeugt};
    }
    ergebnis.erzeugt.push_back(ziel / o);
  }
  aufraeumen();
  ergebnis.text = std::to_string(oben.size()) + " Einträge entpackt";
  return ergebnis;
}

}  // namespace zelvarin::parnrar
