#pragma once
// The provider's tariff, volume and line-count queries and what follows from
// them: the text of the status bar's first panel, `TarifText`, `VolumenTarif`
// and, with the tariff choice "Automatisch", `TarifLeitungen`.
//
// Every query is a blocking HTTP request bounded by `kTarifZeitlimits`; the
// app calls them on a worker thread, never on the GUI thread. Calls from
// several threads take turns (one HTTP client, one query at a time); the
// readers of `VolumenTarif` and `TarifText` may run on any thread meanwhile.
// The panel text goes to the callback given at construction, on the thread
// of the query (the app queues it to the GUI thread).
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/http.h"
#include "services/HostnameAufloesen.h"

namespace zelvarin::services {

inline constexpr platform::HttpZeitlimits kTarifZeitlimits{std::chrono::seconds(30), std::chrono::seconds(60)};

// The failure texts of the queries (also results).
inline constexpr std::string_view kTarifNA = "Tarif: N/A";
inline constexpr std::string_view kRestvolumenLeer = "Restvolumen : 0,00 MB";
inline constexpr std::string_view kVolumenNA = "N/A";

enum class HostGruppe { Tarif, Volumen };

class Tarifabfragen {
 public:
  using PanelSetzen = std::function<void(const std::string&)>;
  explicit Tarifabfragen(PanelSetzen panel = {}, Aufloeser aufloeser = HostnameAufloesen,
                         platform::HttpZeitlimits limits = kTarifZeitlimits);

  // Volume hosts when `HostName` resolves to one of the three volume
  // addresses; every other host (also one that does not resolve) is a
  // tariff host.
  HostGruppe HostGruppeErmitteln();

  // Volume query: "N/A" or the trimmed first line of the answer.
  std::string RestvolumenAbfragen();
  // Tariff query (and the block volume query after "Tarif: 16 Mbit Block"):
  // a failure text or the trimmed first line.
  std::string TarifAbfragen();
  // Lines query of the tariff hosts: the number when the answer's first line
  // is a decimal number from 1 to 20; no value for a failed request, the
  // answer "Keinen Usernamen angegeben !" or any other text or number.
  std::optional<int> LeitungenAbfragen();
  // For the volume hosts: asks the volume page again, keeps its result in
  // `TarifText` and maps it to a number of lines (1..20).
  int LeitungenAusVolumen();

  // Decides the host group, refreshes panel 0 and `TarifText`, and with the
  // tariff choice "Automatisch" sets `TarifLeitungen` and stores the settings
  // (a failed line query keeps the old number).
  void TarifAnzeigen();
  // Sets `TarifLeitungen` from the line query of the host group unless
  // `TarifText` holds a failure text; does not store.
  void TarifLeitungenAktualisieren();

  int VolumenTarif() const;
  std::string TarifText() const;

  // Ends the running request and fails every later one at once, as a failed
  // request (for the close of the window). Any thread.
  void abbrechen() { http_.abbrechen(); }

 private:
  std::string ersteZeile(const std::string& url, std::string_view ersatz);
  std::string RestvolumenAbfragenGesperrt();
  std::string TarifAbfragenGesperrt();
  std::optional<int> LeitungenAbfragenGesperrt();
  int LeitungenAusVolumenGesperrt();
  HostGruppe HostGruppeGesperrt();
  void panel(const std::string& text);
  void setzeTarifText(std::string text);
  void setzeLeitungen(int n);

  PanelSetzen panel_;
  Aufloeser aufloeser_;
  platform::HttpZeitlimits limits_;
  std::mutex abfrage_;  // one query at a time, on the one client
  platform::HttpKlient http_;
  mutable std::mutex stand_;  // guards the two values below
  int volumenTarif_ = 0;
  std::string tarifText_;
};

}  // namespace zelvarin::services
