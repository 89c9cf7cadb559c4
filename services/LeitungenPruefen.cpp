#include "services/LeitungenPruefen.h"

#include <array>
#include <vector>

namespace zelvarin::services {
namespace {

// Setze and Braucht read k; SetzeN and HoechstensN work with the queried number instead.
struct Regel {
  enum class Art { SetzeN, Braucht, Setze, HoechstensN, Keine } art;
  int k = 0;
  bool aktiv = false;  // the spin stays enabled
};
using A = Regel::Art;

// The rules by position of the selected entry.
const std::vector<Regel> kAchtMitN = {{A::SetzeN},     {A::Braucht, 4},  {A::Braucht, 6},
                                      {A::Braucht, 6}, {A::Braucht, 10}, {A::Braucht, 20},
                                      {A::Braucht, 8}, {A::HoechstensN, 0, true}};
const std::vector<Regel> kAchtFehlgeschlagen = {{A::Setze, 1},  {A::Setze, 4},  {A::Setze, 6}, {A::Setze, 6},
                                                {A::Setze, 10}, {A::Setze, 20}, {A::Setze, 8}, {A::Keine}};
// For the volume hosts "1 Mbit Flat" needs 6 lines, not 4.
const std::vector<Regel> kVolumenMitN = {{A::SetzeN},     {A::Braucht, 6},  {A::Braucht, 6},
                                         {A::Braucht, 6}, {A::Braucht, 10}, {A::Braucht, 20},
                                         {A::Braucht, 8}, {A::HoechstensN, 0, true}};
const std::vector<Regel> kVolumenOhneAngabe = {{A::Setze, 1},  {A::Setze, 6},  {A::Setze, 6}, {A::Setze, 6},
                                       {A::Setze, 10}, {A::Setze, 20}, {A::Setze, 8}, {A::Setze, 1, true}};
const std::vector<Regel> kDreiMitN = {{A::SetzeN}, {A::Braucht, 8}, {A::HoechstensN, 0, true}};
const std::vector<Regel> kDreiFehlgeschlagen = {{A::Setze, 1}, {A::Setze, 8}, {A::Keine}};

LeitungsErgebnis anwenden(const std::vector<Regel>& regeln, const LeitungsEingabe& e, std::optional<int> n) {
  LeitungsErgebnis r;
  r.leitungen = e.leitungen;
  // A position outside the table returns the input value with ok true and aktiv unset. The sign is
  // tested first, since the cast would turn -1 into a huge index.
  if (e.tarifPosition < 0 || static_cast<std::size_t>(e.tarifPosition) >= regeln.size()) return r;
  const Regel& regel = regeln[static_cast<std::size_t>(e.tarifPosition)];
  const int erlaubt = n.value_or(0);
  switch (regel.art) {
    case A::Keine: return r;
    case A::SetzeN:
      if (n) r.leitungen = *n;
      break;
    case A::Setze: r.leitungen = regel.k; break;
    // With 8 lines allowed, a rule of 6 sets the spin to 6, while a rule of 10 gives ok false and
    // keeps the spin's value. A missing number counts as 0 and so fails every Braucht rule.
    case A::Braucht:
      if (erlaubt >= regel.k) r.leitungen = regel.k;
      else r.ok = false;
      break;
    case A::HoechstensN:
      if (e.leitungen > erlaubt) r.ok = false;
      break;
  }
  r.aktiv = regel.aktiv;
  return r;
}

}  // namespace

LeitungsErgebnis LeitungenPruefen(Tarifabfragen& abfragen, const LeitungsEingabe& e) {
  return LeitungenPruefen(abfragen, e, *core::einstellungen());
}

LeitungsErgebnis LeitungenPruefen(Tarifabfragen& abfragen, const LeitungsEingabe& e, const core::Einstellungen& konto) {
  const std::string text = abfragen.TarifText();
  if (abfragen.HostGruppeErmitteln(konto) == HostGruppe::Volumen) {
    // The same positions whatever the list shows.
    if (text == kVolumenNA) return anwenden(kVolumenOhneAngabe, e, std::nullopt);
    return anwenden(kVolumenMitN, e, abfragen.LeitungenAusVolumen(konto));
  }
  const bool fehlgeschlagen = text == kTarifNA || text == kRestvolumenLeer;
  std::optional<int> n;
  if (!fehlgeschlagen) n = abfragen.LeitungenAbfragen(konto);
  switch (e.familie) {
    case HostFamilie::Haupt:
    case HostFamilie::MarkeC: return anwenden(fehlgeschlagen ? kAchtFehlgeschlagen : kAchtMitN, e, n);
    case HostFamilie::MarkeA:
    case HostFamilie::MarkeB: return anwenden(fehlgeschlagen ? kDreiFehlgeschlagen : kDreiMitN, e, n);
    case HostFamilie::Andere: break;
  }
  LeitungsErgebnis r;
  r.leitungen = e.leitungen;
  return r;
}

}  // namespace zelvarin::services
