#include "services/Statistiktexte.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text.h"

namespace zelvarin::services {

using core::Statistik;

std::string GeschwindigkeitText(double kbProSekunde) {
  return "ca. " + platform::formatFestkomma(kbProSekunde, 1) + " KB/s";
}

std::string RestlaufzeitText(double bytes, double kbProSekunde) {
  long long stunden = 0, rest = 0;
  const double minuten = std::nearbyint(bytes / 1024.0 / kbProSekunde / 60.0);
  // Beyond the 32-bit range the estimate is meaningless: 0 and 0.
  if (std::isfinite(minuten) && minuten >= 0 && minuten <= std::numeric_limits<std::int32_t>::max()) {
    const auto m = static_cast<long long>(minuten);
    stunden = m / 60;
    rest = m - stunden * 60;
  }
  return "ca. " + std::to_string(stunden) + " Std. " + std::to_string(rest) + " min.";
}

std::string MegabyteText(double megabyte) { return platform::formatDezimal(megabyte, 0) + " MB"; }

namespace {

double megabyte(double bytes) { return bytes / 1024.0 / 1024.0; }

std::string geschwindigkeitPanel(const Statistik& s) {
  if (!s.tempo) return "(0 L) 0.00 KB/s";  // no run reckons
  return "(" + std::to_string(s.tempo->leitungen) + " L) " + GeschwindigkeitText(s.tempo->bytesProSekunde / 1024.0);
}

std::string restzeitPanel(const Statistik& s) {
  if (!s.tempo || !s.restBytes) return "0 Std. 0 min.";
  return RestlaufzeitText(*s.restBytes, s.tempo->bytesProSekunde / 1024.0);
}

// Each panel and the figures it shows.
constexpr std::pair<int, unsigned> kPanelFelder[] = {
    {kPanelGroesse, Statistik::Groesse},
    {kPanelGeschwindigkeit, Statistik::Geschwindigkeit},
    {kPanelAuftraege, Statistik::Zeilen},
    {kPanelRestzeit, Statistik::Restzeit},
    {kPanelFrei, Statistik::Frei},
};

}  // namespace

std::string PanelText(const Statistik& s, int nummer) {
  switch (nummer) {
    case kPanelGroesse:
      return MegabyteText(megabyte(static_cast<double>(s.gesamtBytes)));
    case kPanelGeschwindigkeit:
      return geschwindigkeitPanel(s);
    case kPanelAuftraege:
      return "Aufträge : " + std::to_string(s.zeilen);
    case kPanelRestzeit:
      return restzeitPanel(s);
    case kPanelFrei:
      // An unreadable drive shows as -1 MB.
      return "Frei : " + MegabyteText(s.freiBytes ? megabyte(static_cast<double>(*s.freiBytes)) : -1);
    default:
      return {};
  }
}

std::vector<std::pair<int, std::string>> PanelTexte(const Statistik& stand, unsigned felder) {
  std::vector<std::pair<int, std::string>> texte;
  for (const auto& [nummer, feld] : kPanelFelder)
    if (felder & feld) texte.emplace_back(nummer, PanelText(stand, nummer));
  return texte;
}

std::string TrayText(const core::TrayHinweis& h) {
  switch (h.art) {
    case core::TrayHinweis::Art::Ruhe:
      return "Zelvarin";
    case core::TrayHinweis::Art::Pruefung:
      return "Anzahl Prüfung Gesamt :" + h.pruefErgebnis;
    case core::TrayHinweis::Art::Lauf:
      break;
  }
  return "Status : " + std::to_string(h.prozent) + " Prozent\r\nGesamtgröße : " + PanelText(h.stand, kPanelGroesse) +
         "\r\nSpeed : " + PanelText(h.stand, kPanelGeschwindigkeit) +
         "\r\nRestzeit : " + PanelText(h.stand, kPanelRestzeit);
}

}  // namespace zelvarin::services
