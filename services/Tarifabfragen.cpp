#include "services/Tarifabfragen.h"

#include <map>

#include "core/base/Einstellungen.h"
#include "platform/text.h"
#include "services/HostFamilie.h"

namespace zelvarin::services {
namespace {

// Answers and the user name lose blanks and control characters at both ends.
std::string getrimmt(std::string_view s) { return std::string(platform::ohneLeer(s, platform::Leer::Steuer)); }

std::string benutzer(const core::Einstellungen& e) { return platform::urlKodieren(getrimmt(e.Username)); }

// Lines of the volume answers and tariffs whose number of lines is fixed.
const std::map<std::string, int, std::less<>>& leitungenNachTarif() {
  static const std::map<std::string, int, std::less<>> tabelle = {
      {"N/A", 1},           {"256 Kbit Flat", 1}, {"1 Mbit Flat", 4},       {"3 Mbit Flat", 6},
      {"6 Mbit Flat", 6},   {"10 Mbit Flat", 10}, {"16 Mbit Flat Old", 8},  {"16 Mbit Flat", 10},
      {"16 Mbit Hybrid", 10}, {"30 Mbit Flat", 20}};
  return tabelle;
}

}  // namespace

Tarifabfragen::Tarifabfragen(PanelSetzen panel, Aufloeser aufloeser, platform::HttpZeitlimits limits)
    : panel_(std::move(panel)), aufloeser_(std::move(aufloeser)), limits_(limits) {}

// Queries call this while holding abfrage_, so the callback must not start a query on the same
// object: the mutex is not recursive. Reading TarifText from it is possible, as stand_ is free
// then.
void Tarifabfragen::panel(const std::string& text) {
  if (panel_) panel_(text);
}

void Tarifabfragen::setzeTarifText(std::string text) {
  std::lock_guard lock(stand_);
  tarifText_ = std::move(text);
}

int Tarifabfragen::VolumenTarif() const {
  std::lock_guard lock(stand_);
  return volumenTarif_;
}

std::string Tarifabfragen::TarifText() const {
  std::lock_guard lock(stand_);
  return tarifText_;
}

// Changes the settings in memory; callers that want them kept must also call
// EinstellungenSpeichern.
void Tarifabfragen::setzeLeitungen(int n) {
  core::aendereEinstellungen([n](core::Einstellungen& e) { e.TarifLeitungen = n; });
}

// The first line of the answer (up to its first line break), as UTF-8; the
// replacement text when the request failed in any way.
std::string Tarifabfragen::ersteZeile(const std::string& url, std::string_view ersatz) {
  const platform::HttpAntwort a = http_.post(url, limits_);
  if (!a.ok) return std::string(ersatz);
  // Without a line break the search gives npos and substr takes the whole body. Bytes that are not
  // valid UTF-8 are taken as CP1252, so a lone FC becomes "ü".
  std::string zeile = a.koerper.substr(0, a.koerper.find_first_of("\r\n"));
  return platform::isValidUtf8(zeile) ? zeile : platform::cp1252ToUtf8(zeile);
}

HostGruppe Tarifabfragen::HostGruppeGesperrt(const core::Einstellungen& e) {
  const auto adresse = aufloeser_ ? aufloeser_(e.HostName) : std::nullopt;
  if (adresse)
    for (const auto& v : Woerter(e.VolumenAdressen))
      if (v == *adresse) return HostGruppe::Volumen;
  return HostGruppe::Tarif;
}

HostGruppe Tarifabfragen::HostGruppeErmitteln() { return HostGruppeErmitteln(*core::einstellungen()); }
HostGruppe Tarifabfragen::HostGruppeErmitteln(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return HostGruppeGesperrt(konto);
}

std::string Tarifabfragen::RestvolumenAbfragenGesperrt(const core::Einstellungen& e) {
  const std::string& reseller =
      platform::gleichOhneGross(e.HostName, e.HostMarkeA) ? e.ResellerMarkeA : e.ResellerEigen;
  const std::string zeile =
      ersteZeile("http://" + e.VolumenWebHost + "/volumenanzeige.php?name=" + benutzer(e) +
                     "&funktion=verbrauch&reseller=" + platform::urlKodieren(reseller),
                 "Keine");
  if (zeile.compare(0, 5, "Keine") == 0) {
    panel("Restvolumen : N/A");
    return std::string(kVolumenNA);
  }
  const std::string ergebnis = getrimmt(zeile);
  panel("Restvolumen : " + ergebnis);
  return ergebnis;
}

std::string Tarifabfragen::RestvolumenAbfragen() { return RestvolumenAbfragen(*core::einstellungen()); }
std::string Tarifabfragen::RestvolumenAbfragen(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return RestvolumenAbfragenGesperrt(konto);
}

std::string Tarifabfragen::TarifAbfragen() { return TarifAbfragen(*core::einstellungen()); }
std::string Tarifabfragen::TarifAbfragen(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return TarifAbfragenGesperrt(konto);
}

std::string Tarifabfragen::TarifAbfragenGesperrt(const core::Einstellungen& e) {
  const std::string basis = "http://" + e.TarifWebHost + "/pelmixtarif/pelmixtarif.php?funktion=";
  std::string zeile = ersteZeile(basis + "Tarif&username=" + benutzer(e), kTarifNA);
  if (zeile == kTarifNA) {
    panel(zeile);
    return zeile;
  }
  if (zeile == "Tarif: 16 Mbit Block") {
    zeile = ersteZeile(basis + "Volumen&username=" + benutzer(e), kRestvolumenLeer);
    if (zeile == kRestvolumenLeer) {
      panel(zeile);
      return zeile;
    }
  }
  const std::string ergebnis = getrimmt(zeile);
  panel(ergebnis);
  return ergebnis;
}

std::optional<int> Tarifabfragen::LeitungenAbfragenGesperrt(const core::Einstellungen& e) {
  const std::string zeile = getrimmt(ersteZeile(
      "http://" + e.TarifWebHost + "/pelmixtarif/pelmixtarif.php?funktion=Leitungen&username=" + benutzer(e), "0"));
  // "Keinen Usernamen angegeben !", "0", any other text and any number the
  // account cannot have all count as a failed query.
  const auto n = platform::parseInt(zeile);
  if (!n || *n < 1 || *n > 20) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<int> Tarifabfragen::LeitungenAbfragen() { return LeitungenAbfragen(*core::einstellungen()); }
std::optional<int> Tarifabfragen::LeitungenAbfragen(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return LeitungenAbfragenGesperrt(konto);
}

int Tarifabfragen::LeitungenAusVolumenGesperrt(const core::Einstellungen& e) {
  const std::string text = RestvolumenAbfragenGesperrt(e);
  setzeTarifText(text);
  // One or two digits, a blank and "MB": a nearly used-up volume.
  int n = (text.size() > 2 && text[2] == 'M') || (text.size() > 3 && text[3] == 'M') ? 1 : 8;
  if (auto it = leitungenNachTarif().find(text); it != leitungenNachTarif().end()) n = it->second;
  return n;
}

int Tarifabfragen::LeitungenAusVolumen() { return LeitungenAusVolumen(*core::einstellungen()); }
int Tarifabfragen::LeitungenAusVolumen(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return LeitungenAusVolumenGesperrt(konto);
}

std::optional<int> Tarifabfragen::TarifAnzeigenGesperrt(const core::Einstellungen& e) {
  const bool automatisch = e.TarifAuswahl == kTarifAutomatisch;
  if (HostGruppeGesperrt(e) == HostGruppe::Tarif) {
    {
      std::lock_guard s(stand_);
      volumenTarif_ = 0;
    }
    panel("Tarif:");
    setzeTarifText(TarifAbfragenGesperrt(e));
    return automatisch ? LeitungenAbfragenGesperrt(e) : std::nullopt;
  }
  {
    std::lock_guard s(stand_);
    volumenTarif_ = 1;
  }
  panel("Restvolumen :");
  setzeTarifText(RestvolumenAbfragenGesperrt(e));
  if (!automatisch) return std::nullopt;
  return LeitungenAusVolumenGesperrt(e);
}

std::optional<int> Tarifabfragen::TarifAnzeigen(const core::Einstellungen& konto) {
  std::lock_guard lock(abfrage_);
  return TarifAnzeigenGesperrt(konto);
}

void Tarifabfragen::TarifAnzeigen() {
  std::lock_guard lock(abfrage_);
  const auto e = core::einstellungen();
  const auto n = TarifAnzeigenGesperrt(*e);
  if (e->TarifAuswahl != kTarifAutomatisch) return;
  if (n) setzeLeitungen(*n);
  core::EinstellungenSpeichern();
}

void Tarifabfragen::TarifLeitungenAktualisieren() {
  std::lock_guard lock(abfrage_);
  const auto e = core::einstellungen();
  const std::string text = TarifText();
  if (HostGruppeGesperrt(*e) == HostGruppe::Tarif) {
    if (text != kTarifNA && text != kRestvolumenLeer)
      if (const auto n = LeitungenAbfragenGesperrt(*e)) setzeLeitungen(*n);
    return;
  }
  if (text != kVolumenNA) setzeLeitungen(LeitungenAusVolumenGesperrt(*e));
}

}  // namespace zelvarin::services
