#pragma once
// What the user sees of a running job besides the log: the status-bar panels,
// the total gauge and the tray hint, and the texts of the figures they show.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zelvarin::core {

class Ereignisse;

// Panels of the status bar as the window numbers them.
inline constexpr int kPanelGroesse = 2;
inline constexpr int kPanelGeschwindigkeit = 3;
inline constexpr int kPanelAuftraege = 4;
inline constexpr int kPanelRestzeit = 5;
inline constexpr int kPanelFrei = 6;

// The panels, the total gauge and the tray hint, held here so every thread
// may read and change them; each change is passed on to the user
// (`Ereignisse::panel`, `gauge`, `trayHinweis`), outside the lock.
class Statusleiste {
 public:
  // Where changes go; without one they are only held.
  void setzeZiel(std::shared_ptr<Ereignisse> ziel);

  void panel(int nummer, const std::string& text);
  std::string panel(int nummer) const;
  void gauge(int minimum, int maximum, int position);
  void gaugeMaximum(int maximum);
  void gaugePosition(int position);
  int gaugeProzent() const;  // whole percent of the gauge
  void trayHinweis(const std::string& text);
  std::string trayHinweis() const;

 private:
  void gaugeMelden();
  mutable std::mutex mutex_;
  std::shared_ptr<Ereignisse> ziel_;
  std::map<int, std::string> panels_;
  int min_ = 0, max_ = 0, pos_ = 0;
  std::string hinweis_;
};

// "ca. 1234,6 KB/s" for the summed speed of the lines: one decimal, no
// thousands separator.
std::string GeschwindigkeitText(double kbProSekunde);
// "ca. 0 Std. 2 min." for `bytes` still to fetch at `kbProSekunde` (> 0).
std::string RestlaufzeitText(double bytes, double kbProSekunde);
// "1.235 MB": whole megabytes with thousands separators (size and free-space
// panels).
std::string MegabyteText(double megabyte);

}  // namespace zelvarin::core
