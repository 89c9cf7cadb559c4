#include "services/LinkListe.h"

#include <algorithm>
#include <array>

#include "core/base/Struckturdaten.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/NzbPool.h"

namespace zelvarin::services {
namespace fs = std::filesystem;

int LandBildIndex(std::string_view land) {
  static constexpr std::array<std::pair<std::string_view, int>, 6> kBilder{
      {{"Deutschland", 74}, {"England", 75}, {"Italien", 76}, {"Lettland", 77}, {"Usa", 78}, {"Frankreich", 79}}};
  for (const auto& [name, bild] : kBilder)
    if (name == land) return bild;
  return 74;
}

const std::vector<std::string>& LinklisteKategorien() {
  static const std::vector<std::string> k{"Indexing", "Foren", "Infoseiten", "Suchmaschine"};
  return k;
}

std::vector<Link> LinksLesen(std::string_view cp1252, const std::vector<std::string>& kategorien) {
  std::vector<Link> links;
  for (const auto& z : core::StruckturdatenLesen(cp1252, ';')) {
    auto spalte = [&](std::size_t i) { return i < z.size() ? z[i] : std::string(); };
    if (std::find(kategorien.begin(), kategorien.end(), spalte(0)) != kategorien.end())
      links.push_back({spalte(0), spalte(1), spalte(2), spalte(3)});
  }
  return links;
}

std::vector<Link> FavoritenLaden(const fs::path& datei, const fs::path& alt) {
  std::error_code fc;
  if (fs::exists(alt, fc)) {
    fs::create_directories(datei.parent_path(), fc);
    if (fs::copy_file(alt, datei, fs::copy_options::overwrite_existing, fc)) fs::remove(alt, fc);
  }
  core::TStruckturdaten t;
  try {
    t.LadeDatei(datei);
  } catch (const core::EStruckturdaten&) {
    return {};
  }
  return LinksLesen(core::StruckturdatenText(t.Daten, ';'), {kFavoriten});
}

std::optional<std::string> LinkPruefen(const Link& l) {
  if (l.kategorie.empty()) return "Bitte eine Kategorie auswählen !";
  if (l.adresse.empty()) return "Bitte einen gültigen Link (URL) eingeben !";
  if (l.beschreibung.empty()) return "Bitte eine Beschreibung zum Link (URL) eingeben !";
  if (l.land.empty()) return "Bitte ein Land auswählen !";
  for (const std::string* f : {&l.kategorie, &l.adresse, &l.beschreibung, &l.land})
    if (f->find_first_of(";\r\n") != std::string::npos)
      return "Die Angaben des Links dürfen kein \";\" und keinen Zeilenumbruch enthalten.";
  return std::nullopt;
}

namespace {

constexpr const char* kVerbinden = "Die Verbindung zur Link Liste wird aufgebaut...";
constexpr const char* kVerbindenFehler = "Die Verbindung zur Link Liste fehlgeschlagen !";
constexpr const char* kHolenFehler = "Das Herunterladen der Link Liste ist fehlgeschlagen...";

// The list's text; none when that failed. The status texts are given here;
// `mitMeldung` adds the information boxes of an addition.
std::optional<std::string> listeText(platform::FtpKlient& ftp, PoolRueckmeldung& r, bool mitMeldung) {
  r.status(kVerbinden);
  const bool verbunden = static_cast<bool>(ftp.verbinden());
  if (mitMeldung) r.status("");
  if (!verbunden) {
    if (mitMeldung) r.meldung(kVerbindenFehler);
    r.status(kVerbindenFehler);
    if (mitMeldung) r.status("");
    return std::nullopt;
  }
  r.status("Herunterladen der Link Liste...");
  std::string text;
  if (!ftp.holenText(kLinklisteDatei, text, platform::FtpArt::Binaer, 16u << 20)) {
    if (mitMeldung) r.meldung(kHolenFehler);
    r.status(kHolenFehler);
    r.status("");
    return std::nullopt;
  }
  r.status("Fertig mit Herunterladen der Link Liste...");
  r.status("");
  return text;
}

}  // namespace

std::optional<std::vector<Link>> LinklisteHolen(const platform::FtpKonto& konto, const platform::FtpZeitlimits& limits,
                                                PoolRueckmeldung& r) {
  platform::FtpKlient ftp(konto, limits);
  const auto text = listeText(ftp, r, false);
  ftp.trennen();
  if (!text) return std::nullopt;
  return LinksLesen(*text, LinklisteKategorien());
}

bool LinkHinzufuegen(const Link& link, const fs::path& favoriten, const platform::FtpKonto& konto,
                     const platform::FtpZeitlimits& limits, PoolRueckmeldung& r) {
  auto zeile = [&](core::Tabelle& t) { t.push_back({link.kategorie, link.adresse, link.beschreibung, link.land}); };
  if (link.kategorie == kFavoriten) {
    core::TStruckturdaten t;
    try {
      t.LadeDatei(favoriten);
      zeile(t.Daten);
      std::error_code fc;
      fs::create_directories(favoriten.parent_path(), fc);
      t.SpeichereDatei();
    } catch (const core::EStruckturdaten& e) {
      r.meldung(e.what());
      return false;
    }
    return true;
  }
  platform::FtpKlient ftp(konto, limits);
  const auto text = listeText(ftp, r, true);
  if (!text) {
    ftp.trennen();
    return false;
  }
  core::Tabelle t = core::StruckturdatenLesen(*text, ';');
  zeile(t);
  const fs::path ordner = NZBPoolTempDatei();
  const fs::path temp = ordner.empty() ? fs::path() : ordner / "Linkliste";
  const bool ok = !temp.empty() && platform::dateiAtomarSchreiben(temp, core::StruckturdatenText(t, ';'), nullptr, 0600) &&
                  ftp.ersetzen(temp, kLinklisteDatei, platform::FtpArt::Binaer);
  std::error_code fc;
  fs::remove(temp, fc);
  ftp.trennen();
  if (!ok) {
    constexpr const char* kFehler = "Das Hochladen der Link Liste ist fehlgeschlagen !";
    r.meldung(kFehler);
    r.status(kFehler);
    r.status("");
  }
  return ok;
}

bool LinkOeffnenErlaubt(std::string_view adresse) {
  const std::string a = platform::asciiLower(platform::ohneLeer(adresse, platform::Leer::Blank));
  for (std::string_view schema : {"http://", "https://"})
    if (a.size() > schema.size() && a.starts_with(schema)) return true;
  return false;
}

bool IstPartnerAdresse(std::string_view adresse, std::string_view partnerHost) {
  return !partnerHost.empty() && platform::asciiUpper(adresse).find(platform::asciiUpper(partnerHost)) != std::string::npos;
}

std::string PartnerHashEingabe(std::string_view antwort, std::string_view konstante) {
  std::string text = MitCrLf(antwort);
  // The buffer keeps a last line without a break as it is.
  const bool mitBruch = !antwort.empty() && (antwort.back() == '\n' || antwort.back() == '\r');
  if (!mitBruch && text.size() >= 2) text.resize(text.size() - 2);
  return text + std::string(konstante);
}

std::optional<std::string> PartnerAdresse(platform::HttpKlient& http, std::string_view basis,
                                          std::string_view konstante,
                                          const std::function<std::string(std::string_view)>& hash,
                                          std::string* fehler, const platform::HttpZeitlimits& limits) {
  const std::string skript = std::string(basis) + "/zelv.php";
  const auto antwort = http.post(skript + "?request=ip", limits);
  if (!antwort.ok) {
    if (fehler) *fehler = antwort.fehler;
    return std::nullopt;
  }
  return skript + "?id=" + hash(PartnerHashEingabe(antwort.koerper, konstante));
}

}  // namespace zelvarin::services
