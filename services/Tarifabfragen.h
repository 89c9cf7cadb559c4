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

#include "core/base/Einstellungen.h"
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

  // Each query asks for the account and hosts of `konto` (the settings dialog
  // passes the copy it edits, so a new account is asked without being taken
  // over); the overloads without it ask for those of the current settings.

  // Volume hosts when `HostName` resolves to one of the three volume
  // addresses; every other host (also one that does not resolve) is a
  // tariff host.
  HostGruppe HostGruppeErmitteln();
  HostGruppe HostGruppeErmitteln(const core::Einstellungen& konto);

  // Volume query: "N/A" or the trimmed first line of the answer.
  std::string RestvolumenAbfragen();
  std::string RestvolumenAbfragen(const core::Einstellungen& konto);
  // Tariff query (and the block volume query after "Tarif: 16 Mbit Block"):
  // a failure text or the trimmed first line.
  std::string TarifAbfragen();
  std::string TarifAbfragen(const core::Einstellungen& konto);
  // Lines query of the tariff hosts: the number when the answer's first line
  // is a decimal number from 1 to 20; no value for a failed request, the
  // answer "Keinen Usernamen angegeben !" or any other text or number.
  std::optional<int> LeitungenAbfragen();
  std::optional<int> LeitungenAbfragen(const core::Einstellungen& konto);
  // For the volume hosts: asks the volume page again, keeps its result in
  // `TarifText` and maps it to a number of lines (1..20).
  int LeitungenAusVolumen();
  int LeitungenAusVolumen(const core::Einstellungen& konto);

  // Decides the host group, refreshes panel 0 and `TarifText`, and with the
  // tariff choice "Automatisch" sets `TarifLeitungen` and stores the settings
  // (a failed line query keeps the old number).
  void TarifAnzeigen();
  // The same for `konto`, which nothing takes over: the number of lines that
  // "Automatisch" would set (none for another choice or a failed query).
  std::optional<int> TarifAnzeigen(const core::Einstellungen& konto);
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
  std::string RestvolumenAbfragenGesperrt(const core::Einstellungen& e);
  std::string TarifAbfragenGesperrt(const core::Einstellungen& e);
  std::optional<int> LeitungenAbfragenGesperrt(const core::Einstellungen& e);
  int LeitungenAusVolumenGesperrt(const core::Einstellungen& e);
  HostGruppe HostGruppeGesperrt(const core::Einstellungen& e);
  std::optional<int> TarifAnzeigenGesperrt(const core::Einstellungen& e);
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
