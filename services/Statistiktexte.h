#pragma once
// The German texts of a job's figures (core/run/Statistik.h): the status
// bar's panels and the tray hint. Plain functions; any thread.
#include <string>
#include <utility>
#include <vector>

#include "core/run/Statistik.h"

namespace zelvarin::services {

// Panels of the status bar as the window numbers them.
inline constexpr int kPanelGroesse = 2;
inline constexpr int kPanelGeschwindigkeit = 3;
inline constexpr int kPanelAuftraege = 4;
inline constexpr int kPanelRestzeit = 5;
inline constexpr int kPanelFrei = 6;

// "ca. 1234,6 KB/s" for the summed speed of the lines: one decimal, no
// thousands separator.
std::string GeschwindigkeitText(double kbProSekunde);
// "ca. 0 Std. 2 min." for `bytes` still to fetch at `kbProSekunde` (> 0).
std::string RestlaufzeitText(double bytes, double kbProSekunde);
// "1.235 MB": whole megabytes with thousands separators (size and free-space
// panels).
std::string MegabyteText(double megabyte);

// The text of panel `nummer` (kPanel...) for `stand`.
std::string PanelText(const core::Statistik& stand, int nummer);
// Panel number and text of every panel that `felder` (Statistik::Feld bits)
// touch, in panel order.
std::vector<std::pair<int, std::string>> PanelTexte(const core::Statistik& stand, unsigned felder);
std::string TrayText(const core::TrayHinweis& hinweis);

}  // namespace zelvarin::services
