/*
 * Runs an FTP session in which a signed checksum list governs the later fetches. verbinden has to
 * succeed first, because it fills liste_, without which versionenLesen, groesse and holen give up
 * at once. Server paths are split by inOrdner, which keeps ordner_ in step with the client's
 * current folder. A file travels from the server into a staged temporary, is checked there against
 * the list and only then marked finished.
 */
#include "services/UpdateServer.h"

namespace zelvarin::services {

// ftp_ is built from the member konto_, as the parameter has been moved from by then; konto_ must
// therefore stay declared before ftp_.
UpdateServer::UpdateServer(UpdateKonto konto, platform::FtpZeitlimits limits)
    : konto_(std::move(konto)), ftp_(konto_.ftp, limits) {}

bool UpdateServer::verbinden() {
  // Cleared first, so a failed attempt leaves verbunden() false and no folder of an earlier
  // session is assumed.
  liste_.reset();
  ordner_.clear();
  if (auto e = ftp_.verbinden(); !e) {
    fehler_ = e.fehler;
    return false;
  }
  std::string liste, signatur;
  if (auto e = ftp_.holenText(kSummenListe, liste, platform::FtpArt::Binaer, 4 << 20); !e) {
    fehler_ = e.fehler;
    return false;
  }
  if (auto e = ftp_.holenText(kSummenSignatur, signatur, platform::FtpArt::Binaer, 1024); !e) {
    fehler_ = e.fehler;
    return false;
  }
  liste_ = UpdateListe::pruefen(liste, signatur, konto_.schluessel);
  if (!liste_) {
    fehler_ = "Die Signatur der Update-Liste ist ungültig.";
    return false;
  }
  return true;
}

void UpdateServer::trennen() {
  ftp_.trennen();
  liste_.reset();
  ordner_.clear();
}

bool UpdateServer::inOrdner(std::string_view serverPfad, std::string& name) {
  // "skins/blau/a.png" splits into folder "skins/blau" and name "a.png"; "GUpdate.txt" has no
  // slash and gives the root, "".
  const auto schnitt = serverPfad.rfind('/');
  const std::string ordner(schnitt == std::string_view::npos ? std::string_view{} : serverPfad.substr(0, schnitt));
  name = std::string(schnitt == std::string_view::npos ? serverPfad : serverPfad.substr(schnitt + 1));
  if (ordner == ordner_) return true;
  // The leading slash makes the path absolute, so the change does not depend on the current
  // folder.
  if (auto e = ftp_.ordnerWechseln("/" + ordner); !e) {
    fehler_ = e.fehler;
    return false;
  }
  // Noted only after the change succeeded; otherwise the next call for this folder would skip a
  // change that never took place.
  ordner_ = ordner;
  return true;
}

std::optional<OnlineVersionen> UpdateServer::versionenLesen() {
  if (!liste_) return std::nullopt;
  std::string name, text;
  if (!inOrdner("GUpdate.txt", name)) return std::nullopt;
  if (auto e = ftp_.holenText(name, text, platform::FtpArt::Binaer, 64 << 10); !e) {
    fehler_ = e.fehler;
    return std::nullopt;
  }
  if (!liste_->stimmt("GUpdate.txt", text)) {
    fehler_ = "GUpdate.txt stimmt nicht mit der Update-Liste überein.";
    return std::nullopt;
  }
  auto v = versionsDateiLesen(text);
  if (!v) fehler_ = "GUpdate.txt enthält keine vier Versionsnummern.";
  return v;
}

std::optional<std::int64_t> UpdateServer::groesse(std::string_view serverPfad) {
  std::string name;
  if (!liste_ || !inOrdner(serverPfad, name)) return std::nullopt;
  return ftp_.groesse(name);
}

bool UpdateServer::holen(std::string_view serverPfad, const std::filesystem::path& ziel, bool ausfuehrbar,
                         Bereitstellung& bereitstellung, const platform::FtpFortschritt& fortschritt) {
  std::string name;
  if (!liste_ || !liste_->summe(serverPfad)) {
    fehler_ = std::string(serverPfad) + " steht nicht in der Update-Liste.";
    return false;
  }
  if (!inOrdner(serverPfad, name)) return false;
  const auto temp = bereitstellung.platzFuer(ziel);
  if (temp.empty()) {
    fehler_ = "Keine temporäre Datei neben " + ziel.string() + ".";
    return false;
  }
  if (auto e = ftp_.holen(name, temp, platform::FtpArt::Binaer, fortschritt); !e) {
    fehler_ = e.fehler;
    bereitstellung.verwerfen(ziel);
    return false;
  }
  // The sum is taken from the file as written to disk, and before fertig, so a mismatch is
  // discarded while still only staged.
  if (!liste_->stimmtDatei(serverPfad, temp)) {
    fehler_ = std::string(serverPfad) + " stimmt nicht mit der Update-Liste überein.";
    bereitstellung.verwerfen(ziel);
    return false;
  }
  if (!bereitstellung.fertig(ziel, ausfuehrbar)) {
    bereitstellung.verwerfen(ziel);
    return false;
  }
  return true;
}

}  // namespace zelvarin::services
