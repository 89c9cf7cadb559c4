#include "updater/UpdaterAblauf.h"

#include <system_error>

#include "platform/registry.h"
#include "services/Versionen.h"

namespace zelvarin::updater {

namespace fs = std::filesystem;
using platform::kSchluesselSettings;
using platform::kSchluesselUpdate;

namespace {

constexpr const char* kFertig = "Update wurde durchgeführt. Sie können den Zelvarin Updater verlassen !!";
constexpr const char* kLadenFehlgeschlagen = "Laden ist fehlgeschlagen !!";
constexpr const char* kPruefenFehlgeschlagen = "Prüfen ob ein Update vorliegt ist fehlgeschlagen !!";
constexpr std::int64_t kUnbekannteGroesse = 5000000;

std::string serverName(std::string_view pfad) {
  const auto schnitt = pfad.rfind('/');
  return std::string(schnitt == std::string_view::npos ? pfad : pfad.substr(schnitt + 1));
}

std::vector<UpdateDatei> zusammen(std::initializer_list<std::span<const UpdateDatei>> teile) {
  std::vector<UpdateDatei> v;
  for (auto t : teile) v.insert(v.end(), t.begin(), t.end());
  return v;
}

}  // namespace

UpdaterAblauf::UpdaterAblauf(fs::path ordner, services::UpdateKonto konto, UpdaterAnzeige& anzeige,
                             platform::FtpZeitlimits limits)
    : ordner_(std::move(ordner)), anzeige_(anzeige), server_(std::move(konto), limits) {}

void UpdaterAblauf::RegistryVersionenLesen() {
  LokaleVersionProgramm = platform::RegLesen(kSchluesselUpdate, "Programm", "0000");
  Page = platform::RegLesen(kSchluesselSettings, "Page", "0-------");
  LokaleVersionHilfe = platform::RegLesen(kSchluesselUpdate, "Help", "0000");
  platform::RegLesen(kSchluesselUpdate, "Version", "0");
  LokaleVersionSkins = platform::RegLesen(kSchluesselUpdate, "Skins", "0000");
}

void UpdaterAblauf::RegistryVersionenSchreiben() {
  platform::RegSchreiben(kSchluesselUpdate, "Programm", LokaleVersionProgramm);
  platform::RegSchreiben(kSchluesselUpdate, "Help", LokaleVersionHilfe);
  platform::RegSchreiben(kSchluesselUpdate, "Skins", LokaleVersionSkins);
  platform::RegSchreiben(kSchluesselSettings, "Page", Page);
}

void UpdaterAblauf::argumenteUebernehmen(const std::array<std::string, 4>& vier, const std::string* skinsLokal,
                                         const std::string* skinsInternet) {
  InternetVersionProgramm = vier[2];
  InternetVersionHilfe = vier[3];
  marken_[static_cast<int>(Zeile::Programm)] = services::versionVergleich(vier[0], vier[2]);
  marken_[static_cast<int>(Zeile::Hilfe)] = services::versionVergleich(vier[1], vier[3]);
  anzeige_.zeile(Zeile::Programm, vier[0], vier[2], marken_[static_cast<int>(Zeile::Programm)]);
  anzeige_.zeile(Zeile::Hilfe, vier[1], vier[3], marken_[static_cast<int>(Zeile::Hilfe)]);
  if (skinsLokal && skinsInternet) {
    InternetVersionSkins = *skinsInternet;
    marken_[static_cast<int>(Zeile::Skins)] = services::versionVergleich(*skinsLokal, *skinsInternet);
    anzeige_.zeile(Zeile::Skins, *skinsLokal, *skinsInternet, marken_[static_cast<int>(Zeile::Skins)]);
  }
}

bool UpdaterAblauf::alleGleich() const {
  for (const auto& m : marken_)
    if (m != "=") return false;
  return true;
}

void UpdaterAblauf::abbrechen() {
  abgebrochen_ = true;
  server_.abbrechen();
}

bool UpdaterAblauf::verbinden() {
  if (abgebrochen_) return false;
  const bool ok = server_.verbinden();
  return ok && !abgebrochen_;
}

void UpdaterAblauf::trennen() { server_.trennen(); }

bool UpdaterAblauf::programmAb1100() const {
  const auto v = services::versionZahl(InternetVersionProgramm);
  return v && *v >= 1100;
}

void UpdaterAblauf::zeigen(Zeile z) {
  const std::string* lokal = &LokaleVersionProgramm;
  const std::string* internet = &InternetVersionProgramm;
  if (z == Zeile::Hilfe) lokal = &LokaleVersionHilfe, internet = &InternetVersionHilfe;
  if (z == Zeile::Skins) lokal = &LokaleVersionSkins, internet = &InternetVersionSkins;
  marken_[static_cast<int>(z)] = services::versionVergleich(*lokal, *internet);
  anzeige_.zeile(z, *lokal, *internet, marken_[static_cast<int>(z)]);
}

bool UpdaterAblauf::InternetVersionenLesen() {
  if (!verbinden()) return false;
  const auto v = server_.versionenLesen();
  trennen();
  if (!v) return false;
  InternetVersionProgramm = v->programm;
  InternetVersionHilfe = v->hilfe;
  InternetVersionSkins = v->skins;
  return true;
}

bool UpdaterAblauf::holen(const UpdateDatei& d, services::Bereitstellung& b) {
  if (d.nurWindows) return true;  // supplied by the system on Linux
  const std::string name = serverName(d.server);
  anzeige_.datei(name, server_.groesse(d.server).value_or(kUnbekannteGroesse));
  std::int64_t gezeigt = -1;
  const bool ok = server_.holen(d.server, ordner_ / d.lokal, d.ausfuehrbar, b, [&](std::int64_t bisher, std::int64_t) {
    // A step of at least 64 KiB, so a fast transfer doesn't flood the window.
    if (bisher - gezeigt >= (64 << 10)) {
      gezeigt = bisher;
      anzeige_.fortschritt(bisher);
    }
  });
  if (!ok) anzeige_.status("Laden der Datei \"" + name + "\" ist fehlgeschlagen !!");
  anzeige_.datei("", 0);
  return ok;
}

bool UpdaterAblauf::einzeln(const UpdateDatei& d) {
  if (d.nurWindows) return true;
  services::Bereitstellung b;
  return holen(d, b) && b.einsetzen();
}

void UpdaterAblauf::loeschen(std::span<const UpdateDatei> gruppe) {
  for (const auto& d : gruppe) {
    if (d.nurWindows) continue;
    std::error_code fc;
    fs::remove(ordner_ / d.lokal, fc);  // a failed deletion is ignored
  }
}

bool UpdaterAblauf::gruppeLaden(std::span<const UpdateDatei> dateien, std::span<const UpdateDatei> loeschgruppe,
                                bool ganz) {
  services::Bereitstellung b;
  bool alle = true;
  for (const auto& d : dateien) alle = holen(d, b) && alle;
  // A group that must stay whole keeps its old files when one file failed.
  if (ganz && !alle) return false;
  // Old files the new set does not replace go; the replaced ones stay until
  // the rename puts their successors in place.
  for (const auto& l : loeschgruppe) {
    bool ersetzt = false;
    for (const auto& d : dateien) ersetzt = ersetzt || (d.lokal == l.lokal && !d.nurWindows);
    if (!ersetzt && !l.nurWindows) {
      std::error_code fc;
      fs::remove(ordner_ / l.lokal, fc);
    }
  }
  return b.einsetzen() && alle;
}

bool UpdaterAblauf::ladenBeginnen(const char* status, const char* fehlgeschlagen) {
  anzeige_.status(status);
  if (!verbinden()) {
    anzeige_.status(fehlgeschlagen);
    anzeige_.freigeben();
    return false;
  }
  anzeige_.animation(true);
  return true;
}

void UpdaterAblauf::installerUndParRar(const Auswahl& a) {
  if (a.installer) einzeln(installerDatei());
  if (a.parRar) {
    loeschen(parRarLoeschgruppe());
    if (programmAb1100()) einzeln(parRarDatei());
  }
}

void UpdaterAblauf::UpdatePruefen(const Auswahl& auswahl) {
  anzeige_.sperren();
  anzeige_.status("Prüfen ob ein Update vorliegt...");
  if (!verbinden()) {
    anzeige_.status(kPruefenFehlgeschlagen);
    anzeige_.freigeben();
    return;
  }
  const auto v = server_.versionenLesen();
  trennen();
  if (!v) {
    anzeige_.status(kPruefenFehlgeschlagen);
    anzeige_.freigeben();
    return;
  }
  InternetVersionProgramm = v->programm;
  InternetVersionHilfe = v->hilfe;
  InternetVersionSkins = v->skins;
  for (auto* lokal : {&LokaleVersionProgramm, &LokaleVersionHilfe, &LokaleVersionSkins})
    if (lokal->empty()) *lokal = "0";
  zeigen(Zeile::Programm);
  zeigen(Zeile::Skins);
  zeigen(Zeile::Hilfe);
  const std::pair<Zeile, Kasten> reihen[] = {
      {Zeile::Programm, Kasten::Programm}, {Zeile::Hilfe, Kasten::Hilfe}, {Zeile::Skins, Kasten::Skins}};
  for (const auto& [z, k] : reihen)
    if (marken_[static_cast<int>(z)] == "<") {
      anzeige_.startText("Start");
      anzeige_.ankreuzen(k, true);
    }
  anzeige_.startText("Start");
  if (alleGleich() && !auswahl.zubehoer()) {
    anzeige_.status("Es liegt kein Update vor. Sie könnnen den Zelvarin Updater verlassen.");
    anzeige_.freigeben();
    anzeige_.knoepfe(false, true);
  } else {
    anzeige_.status("Update liegt vor. Drücken Sie den Startbutton um den Download zu beginnen.");
    anzeige_.freigeben();
    anzeige_.knoepfe(true, true);
  }
}

void UpdaterAblauf::UpdateLaden(const Auswahl& a) {
  InternetVersionenLesen();  // a failure keeps the versions known
  if (!ladenBeginnen("Neue Software wird geladen...", kLadenFehlgeschlagen)) return;
  const auto laufzeit = zusammen({bibliotheken(), texte(), browserLaufzeit(), localePakete()});
  if (a.programm) {
    if (marken_[static_cast<int>(Zeile::Programm)] != "=") {
      if (einzeln(programmDatei())) {
        LokaleVersionProgramm = InternetVersionProgramm;
        programmErsetzt_ = true;
        RegistryVersionenSchreiben();
      }
      gruppeLaden(laufzeit, laufzeitLoeschgruppe(), false);
      Page = "0-------";
      RegistryVersionenSchreiben();
      if (programmAb1100()) {
        loeschen(parRarLoeschgruppe());
        einzeln(parRarDatei());
      }
    }
    zeigen(Zeile::Programm);
  }
  if (a.hilfe) {
    if (marken_[static_cast<int>(Zeile::Hilfe)] != "=" && gruppeLaden(hilfeDateien(), hilfeLoeschgruppe(), true)) {
      LokaleVersionHilfe = InternetVersionHilfe;
      RegistryVersionenSchreiben();
    }
    zeigen(Zeile::Hilfe);
  }
  const auto skinsLaden = [&] {
    if (gruppeLaden(skinDateien(), {}, true)) {
      LokaleVersionSkins = InternetVersionSkins;
      RegistryVersionenSchreiben();
    }
  };
  if (a.skins) {
    if (marken_[static_cast<int>(Zeile::Skins)] != "=") skinsLaden();
    zeigen(Zeile::Skins);
  }
  installerUndParRar(a);
  if (a.alteVersion) {
    einzeln(alteVersionDatei());
    if (programmAb1100()) {
      gruppeLaden(zusammen({bibliotheken(), browserLaufzeit(), localePakete(), texte()}), {}, false);
      skinsLaden();
      Page = "0-------";
      platform::RegSchreiben(kSchluesselUpdate, "Version", "0");
      RegistryVersionenSchreiben();
    }
  }
  anzeige_.animation(false);
  trennen();
  anzeige_.status(kFertig);
  anzeige_.knoepfe(std::nullopt, true);
  anzeige_.countdownStarten();
}

void UpdaterAblauf::ZubehoerLaden(const Auswahl& a) {
  UpdatePruefen(a);
  if (!ladenBeginnen("Neue Software wird geladen...", kLadenFehlgeschlagen)) return;
  installerUndParRar(a);
  if (a.alteVersion) {
    einzeln(alteVersionDatei());
    if (programmAb1100()) {
      gruppeLaden(bibliotheken(), bibliotheken(), false);
      platform::RegSchreiben(kSchluesselUpdate, "Version", "0");
      RegistryVersionenSchreiben();
      if (gruppeLaden(skinDateien(), {}, true)) {
        LokaleVersionSkins = "0009";
        RegistryVersionenSchreiben();
      }
      gruppeLaden(texte(), {}, false);
      Page = "0-------";
      RegistryVersionenSchreiben();
    }
  }
  anzeige_.animation(false);
  trennen();
  for (auto k : {Kasten::Installer, Kasten::ParRar, Kasten::AlteVersion}) anzeige_.ankreuzen(k, false);
  anzeige_.status(kFertig);
  anzeige_.knoepfe(std::nullopt, true);
}

void UpdaterAblauf::DateienNachladen() {
  anzeige_.sperren();
  RegistryVersionenLesen();
  if (!ladenBeginnen("Software wird nachgeladen...", "Nachladen ist fehlgeschlagen !!")) return;
  const auto installiert = services::versionZahl(LokaleVersionProgramm);
  if (installiert && *installiert >= 1100) {
    gruppeLaden(zusammen({bibliotheken(), browserLaufzeit(), localePakete(), texte()}), laufzeitLoeschgruppe(), false);
    Page = "0-------";
  } else {
    loeschen(laufzeitLoeschgruppe());
  }
  gruppeLaden(hilfeDateien(), hilfeLoeschgruppe(), true);
  const bool skinFehler = !gruppeLaden(skinDateien(), {}, true);
  RegistryVersionenSchreiben();
  anzeige_.animation(false);
  trennen();
  if (skinFehler) {
    anzeige_.status("Fehler bei dem Nachladen der benötigten Dateien. Installieren Sie den Zelvarin neu !!");
    anzeige_.knoepfe(std::nullopt, true);
    return;
  }
  platform::RegSchreiben(kSchluesselUpdate, "FInstZelv", "1");
  anzeige_.status("Dateien  wurden nachgeladen. Sie können den Zelvarin Updater verlassen !!");
  anzeige_.knoepfe(std::nullopt, true);
  anzeige_.countdownStarten();
}

}  // namespace zelvarin::updater
