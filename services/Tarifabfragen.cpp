/*
 * Asks the provider's web pages for tariff, remaining volume and number of lines, and turns the
 * answers into panel text, TarifText and settings. Public queries lock abfrage_ for their whole
 * run and then call the variants ending in Gesperrt, which expect that lock to be held. The
 * results lie under the second lock, stand_, which is held only briefly, so readers need not wait
 * for a request. stand_ is taken inside abfrage_; the reverse order could deadlock.
 */
#include "services/Tarifabfragen.h"

#include <map>

#include "core/base/Einstellungen.h"
#include "platform/text.h"
#include "services/HostFamilie.h"

namespace zelvarin::services {
namespace {

// Answers and the user name lose blanks and control characters at both ends.
std::string getrimmt(std::string_view s) { return std::string(platform::ohneLeer(s, platform::Leer::Steuer)); }

std::string trimmedUser() { return platform::urlKodieren(getrimmt(core::einstellungen()->Username)); }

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

HostGruppe Tarifabfragen::HostGruppeGesperrt() {
  const auto e = core::einstellungen();
  const auto adresse = aufloeser_ ? aufloeser_(e->HostName) : std::nullopt;
  if (adresse)
    for (const auto& v : Woerter(e->VolumenAdressen))
      if (v == *adresse) return HostGruppe::Volumen;
  return HostGruppe::Tarif;
}

HostGruppe Tarifabfragen::HostGruppeErmitteln() {
  std::lock_guard lock(abfrage_);
  return HostGruppeGesperrt();
}

std::string Tarifabfragen::RestvolumenAbfragenGesperrt() {
  const auto e = core::einstellungen();
  const std::string& reseller =
      platform::gleichOhneGross(e->HostName, e->HostMarkeA) ? e->ResellerMarkeA : e->ResellerEigen;
  const std::string zeile = ersteZeile("http://" + e->VolumenWebHost + "/volumenanzeige.php?name=" + trimmedUser() +
                                           "&funktion=verbrauch&reseller=" + platform::urlKodieren(reseller),
                                       "Keine");
  // "Keine" is also the replacement text for a failed request, so a failure and an answer starting
  // with that word end in the same branch.
  if (zeile.compare(0, 5, "Keine") == 0) {
    panel("Restvolumen : N/A");
    return std::string(kVolumenNA);
  }
  const std::string ergebnis = getrimmt(zeile);
  panel("Restvolumen : " + ergebnis);
  return ergebnis;
}

std::string Tarifabfragen::RestvolumenAbfragen() {
  std::lock_guard lock(abfrage_);
  return RestvolumenAbfragenGesperrt();
}

std::string Tarifabfragen::TarifAbfragen() {
  std::lock_guard lock(abfrage_);
  return TarifAbfragenGesperrt();
}

std::string Tarifabfragen::TarifAbfragenGesperrt() {
  const std::string basis =
      "http://" + core::einstellungen()->TarifWebHost + "/pelmixtarif/pelmixtarif.php?funktion=";
  std::string zeile = ersteZeile(basis + "Tarif&username=" + trimmedUser(), kTarifNA);
  // The replacement text doubles as the failure mark; an answer with exactly this wording is
  // treated the same way.
  if (zeile == kTarifNA) {
    panel(zeile);
    return zeile;
  }
  // A block tariff is replaced by its remaining volume, which takes a second request. The line is
  // compared before trimming, so it has to match exactly.
  if (zeile == "Tarif: 16 Mbit Block") {
    zeile = ersteZeile(basis + "Volumen&username=" + trimmedUser(), kRestvolumenLeer);
    if (zeile == kRestvolumenLeer) {
      panel(zeile);
      return zeile;
    }
  }
  const std::string ergebnis = getrimmt(zeile);
  panel(ergebnis);
  return ergebnis;
}

std::optional<int> Tarifabfragen::LeitungenAbfragenGesperrt() {
  const std::string zeile =
      getrimmt(ersteZeile("http://" + core::einstellungen()->TarifWebHost +
                              "/pelmixtarif/pelmixtarif.php?funktion=Leitungen&username=" + trimmedUser(),
                          "0"));
  // "Keinen Usernamen angegeben !", "0", any other text and any number the
  // account cannot have all count as a failed query.
  const auto n = platform::parseInt(zeile);
  // A failed request arrives here as "0" and drops out through the range check. "20" is accepted,
  // "21" is not.
  if (!n || *n < 1 || *n > 20) return std::nullopt;
  return static_cast<int>(*n);
}

std::optional<int> Tarifabfragen::LeitungenAbfragen() {
  std::lock_guard lock(abfrage_);
  return LeitungenAbfragenGesperrt();
}

int Tarifabfragen::LeitungenAusVolumenGesperrt() {
  const std::string text = RestvolumenAbfragenGesperrt();
  setzeTarifText(text);
  // One or two digits, a blank and "MB": a nearly used-up volume.
  int n = (text.size() > 2 && text[2] == 'M') || (text.size() > 3 && text[3] == 'M') ? 1 : 8;
  // The table has to come after the guess, because tariff names can look like small volumes: "3
  // Mbit Flat" has an M at index 2 and is guessed as 1 before the table gives 6. "42 MB" is not in
  // the table and stays 1; "350 MB" has a blank at index 3 and gives 8.
  if (auto it = leitungenNachTarif().find(text); it != leitungenNachTarif().end()) n = it->second;
  return n;
}

int Tarifabfragen::LeitungenAusVolumen() {
  std::lock_guard lock(abfrage_);
  return LeitungenAusVolumenGesperrt();
}

void Tarifabfragen::TarifAnzeigen() {
  std::lock_guard lock(abfrage_);
  // Read once before the requests, so a change of the choice while they run does not affect this
  // call.
  const bool automatisch = core::einstellungen()->TarifAuswahl == kTarifAutomatisch;
  if (HostGruppeGesperrt() == HostGruppe::Tarif) {
    {
      // The group is published before the request, so readers of VolumenTarif see it while the
      // answer is pending. The inner block frees stand_ before setzeTarifText locks it again.
      std::lock_guard s(stand_);
      volumenTarif_ = 0;
    }
    panel("Tarif:");
    setzeTarifText(TarifAbfragenGesperrt());
    if (automatisch) {
      if (const auto n = LeitungenAbfragenGesperrt()) setzeLeitungen(*n);
      core::EinstellungenSpeichern();
    }
    return;
  }
  {
    std::lock_guard s(stand_);
    volumenTarif_ = 1;
  }
  panel("Restvolumen :");
  setzeTarifText(RestvolumenAbfragenGesperrt());
  if (automatisch) {
    // Asks the volume page a second time, and that newer answer replaces the TarifText set just
    // above.
    setzeLeitungen(LeitungenAusVolumenGesperrt());
    core::EinstellungenSpeichern();
  }
}

void Tarifabfragen::TarifLeitungenAktualisieren() {
  std::lock_guard lock(abfrage_);
  const std::string text = TarifText();
  if (HostGruppeGesperrt() == HostGruppe::Tarif) {
    // After a failed tariff query the old number of lines stays and no line request is made. An
    // empty text does not count as failed.
    if (text != kTarifNA && text != kRestvolumenLeer)
      if (const auto n = LeitungenAbfragenGesperrt()) setzeLeitungen(*n);
    return;
  }
  if (text != kVolumenNA) setzeLeitungen(LeitungenAusVolumenGesperrt());
}

}  // namespace zelvarin::services
