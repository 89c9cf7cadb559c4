#include "core/run/Statusleiste.h"

#include <cmath>

#include "core/run/Ereignisse.h"

namespace zelvarin::core {

void Statusleiste::setzeZiel(std::shared_ptr<Ereignisse> ziel) {
  std::lock_guard lock(mutex_);
  ziel_ = std::move(ziel);
}

template <typename F>
void Statusleiste::aendern(unsigned felder, F aenderung) {
  std::shared_ptr<Ereignisse> ziel;
  Statistik stand;
  {
    std::lock_guard lock(mutex_);
    aenderung(stand_);
    ziel = ziel_;
    stand = stand_;
  }
  if (ziel) ziel->statistik(stand, felder);
}

void Statusleiste::groesse(std::int64_t gesamtBytes) {
  aendern(Statistik::Groesse, [&](Statistik& s) { s.gesamtBytes = gesamtBytes; });
}

void Statusleiste::tempo(std::optional<Tempo> tempo, std::optional<double> restBytes) {
  aendern(Statistik::Geschwindigkeit | Statistik::Restzeit, [&](Statistik& s) {
    s.tempo = tempo;
    s.restBytes = restBytes;
  });
}

void Statusleiste::zeilen(int anzahl) {
  aendern(Statistik::Zeilen, [&](Statistik& s) { s.zeilen = anzahl; });
}

void Statusleiste::frei(std::optional<std::uint64_t> freiBytes) {
  aendern(Statistik::Frei, [&](Statistik& s) { s.freiBytes = freiBytes; });
}

void Statusleiste::gauge(int maximum, int position) {
  aendern(Statistik::Gauge, [&](Statistik& s) { s.gaugeMaximum = maximum, s.gaugePosition = position; });
}

void Statusleiste::gaugeMaximum(int maximum) {
  aendern(Statistik::Gauge, [&](Statistik& s) { s.gaugeMaximum = maximum; });
}

void Statusleiste::gaugePosition(int position) {
  aendern(Statistik::Gauge, [&](Statistik& s) { s.gaugePosition = position; });
}

namespace {
int prozent(const Statistik& s) {
  if (s.gaugeMaximum <= 0) return 0;
  return static_cast<int>(std::lround(100.0 * s.gaugePosition / s.gaugeMaximum));
}
}  // namespace

int Statusleiste::gaugeProzent() const {
  std::lock_guard lock(mutex_);
  return prozent(stand_);
}

Statistik Statusleiste::stand() const {
  std::lock_guard lock(mutex_);
  return stand_;
}

void Statusleiste::trayHinweis(const TrayHinweis& hinweis) {
  std::shared_ptr<Ereignisse> ziel;
  {
    std::lock_guard lock(mutex_);
    hinweis_ = hinweis;
    ziel = ziel_;
  }
  if (ziel) ziel->trayHinweis(hinweis);
}

void Statusleiste::trayHinweisLauf() {
  TrayHinweis hinweis;
  {
    std::lock_guard lock(mutex_);
    hinweis.art = TrayHinweis::Art::Lauf;
    hinweis.prozent = prozent(stand_);
    hinweis.stand = stand_;
  }
  trayHinweis(hinweis);
}

TrayHinweis Statusleiste::trayHinweis() const {
  std::lock_guard lock(mutex_);
  return hinweis_;
}

}  // namespace zelvarin::core
