#include "lines/VerbindungsWache.h"

#include <optional>

#include "core/base/Logging.h"
#include "core/run/Zeitvorgaben.h"

namespace zelvarin::lines {
void VerbindungPruefen(const LeitungsTabelle& leitungen, core::Laufzustand& lauf,
                       const std::function<void()>& alleAbbrechen) {
  const auto gestoppt = [&lauf] { return lauf.DownloadPruefStop.load(); };
  try {
    while (!gestoppt()) {
      const auto zv = core::zeitvorgaben();
      if (core::warteBis(gestoppt, zv.verbindungswacheTakt * zv.verbindungswacheTakte)) break;
      // One observation for all receiving lines. The byte counter only
      // grows, so a line that finished its article and began the next one in
      // the meantime is never taken for a stalled one.
      std::array<std::optional<std::uint64_t>, core::kMaxLeitungen> vorher{};
      bool empfaengt = false;
      for (std::size_t i = 0; i < leitungen.size(); ++i) {
        const Leitung& l = *leitungen[i];
        if (l.hatKlient() && l.zustand().zeilen.load() != 0) {
          vorher[i] = l.zustand().bytesEmpfangen.load();
          empfaengt = true;
        }
      }
      if (!empfaengt) continue;
      if (core::warteBis(gestoppt, zv.stillstand)) break;
      bool verloren = false;
      for (std::size_t i = 0; i < leitungen.size(); ++i) {
        const Leitung& l = *leitungen[i];
        if (vorher[i] && l.zustand().zeilen.load() != 0 && l.zustand().bytesEmpfangen.load() == *vorher[i])
          verloren = true;
      }
      if (!verloren) continue;
      core::HauptLogZeile(
          "Achtung ! Die Verbindung zum Internet ist verloren gegangen (z.B. durch Zwangstrennung). Deshalb müssen "
          "alle Leitungen neu verbunden werden...");
      alleAbbrechen();
      lauf.Verbindungsabbruch = true;
    }
  } catch (const std::exception&) {
  }
  lauf.DownloadPruefStop = true;
}

}  // namespace zelvarin::lines
