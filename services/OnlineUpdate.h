#pragma once
// The main program's online update check: reads the signed version file of
// the update server, replaces the updater without asking when the server
// offers a newer one, and asks whether to start the updater for a newer
// program, skin package or help. Blocking; runs on a worker thread, and
// every question or message goes through `OnlineUpdateDialog`, which the
// caller answers (on its GUI thread, or from a test's script).
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ftp.h"
#include "services/UpdateKonto.h"
#include "services/Versionen.h"

namespace zelvarin::services {

inline constexpr const char* kKeinUpdate = "Es ist kein Online Update vorhanden.";
inline constexpr const char* kPruefenFehlgeschlagen = "Prüfen ob ein Update vorliegt ist fehlgeschlagen !";
inline constexpr const char* kUpdateTitel = "Update liegt vor...";
// The updater's file on the server (beside "GUpdate.txt").
inline constexpr const char* kUpdaterServerName = "Updater";

// The user's side; each call returns when the user has answered.
class OnlineUpdateDialog {
 public:
  enum class Art { Information, Fehler };
  virtual ~OnlineUpdateDialog() = default;
  // The status text (and main log line; the empty text clears the panel).
  virtual void status(const std::string& text) = 0;
  virtual void splashVerbergen() = 0;
  virtual void meldung(Art art, const std::string& titel, const std::string& text) = 0;
  // True for Yes.
  virtual bool frage(const std::string& titel, const std::string& text) = 0;
};

struct InstallierteVersionen {
  std::string updater = "0000", hilfe = "0000", skins = "0000";
};

struct OnlineUpdateUmgebung {
  UpdateKonto konto;
  platform::FtpZeitlimits limits;
  std::filesystem::path updaterPfad;
  std::string versionProgramm = "1203";
  // Loads the settings anew (so versions the updater stored meanwhile count)
  // and gives the installed versions.
  std::function<InstallierteVersionen()> versionenLaden;
  // Stores the version of a freshly installed updater.
  std::function<void(const std::string&)> updaterVersionSpeichern;
  // Starts a program with an argument list; false when it could not start.
  std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)> starten;
  std::function<void(std::chrono::milliseconds)> warten;
};

struct OnlineUpdateErgebnis {
  std::string text;               // kKeinUpdate or empty
  bool updaterGestartet = false;  // for a program or skins update: the caller ends the program
};

// The whole check. Never throws: a failure is reported by status text.
OnlineUpdateErgebnis OnlineUpdate(const OnlineUpdateUmgebung& umgebung, OnlineUpdateDialog& dialog);

// The checking step alone: the online versions when at least one of them is
// above its installed version; nullopt when none is or the check failed.
std::optional<OnlineVersionen> OnlineUpdatePruefen(const OnlineUpdateUmgebung& umgebung,
                                                   const InstallierteVersionen& installiert,
                                                   OnlineUpdateDialog& dialog);

// Fetches, checks and installs the updater offered by the server; true when
// it is in place (its version is then stored).
bool UpdaterAktualisieren(const OnlineUpdateUmgebung& umgebung, const std::string& onlineVersion,
                          OnlineUpdateDialog& dialog);

// The updater's six arguments: installed program, installed help, offered
// program, offered help, installed skins, offered skins.
std::vector<std::string> updaterArgumente(const std::string& versionProgramm, const InstallierteVersionen& i,
                                          const OnlineVersionen& o);

}  // namespace zelvarin::services
