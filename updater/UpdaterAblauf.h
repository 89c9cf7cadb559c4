#pragma once
// The updater's work: reading the server's versions, comparing them with the
// installed ones, and the three flows of the Start button (update, accessory
// and reload of a small installation's files). Plain C++; runs on the
// window's worker thread and shows everything through `UpdaterAnzeige`.
// Every file comes from the signed list of the update server and is staged
// beside its target: a group (help, skins) is put in place only when all of
// its files arrived whole and checked, and its version is raised after that.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/ftp.h"
#include "services/UpdateKonto.h"
#include "services/UpdateServer.h"
#include "updater/Dateitabelle.h"

namespace zelvarin::updater {

enum class Zeile { Programm, Skins, Hilfe };
enum class Kasten { Programm, Skins, Hilfe, Installer, ParRar, AlteVersion };

// The window's side. Each call returns when the window shows it.
class UpdaterAnzeige {
 public:
  virtual ~UpdaterAnzeige() = default;
  virtual void status(const std::string& text) = 0;
  virtual void sperren() = 0;    // SteuerelementeSperren
  virtual void freigeben() = 0;  // SteuerelementeFreigeben
  // The row's labels and comparison mark ("<", "=", ">" or empty).
  virtual void zeile(Zeile z, const std::string& lokal, const std::string& internet, const std::string& marke) = 0;
  virtual void ankreuzen(Kasten k, bool an) = 0;
  virtual void startText(const std::string& text) = 0;
  virtual void knoepfe(std::optional<bool> start, std::optional<bool> ende) = 0;
  virtual void animation(bool an) = 0;
  // The file being fetched (server name, empty between files) and the
  // progress bar's range.
  virtual void datei(const std::string& name, std::int64_t groesse) = 0;
  virtual void fortschritt(std::int64_t bytes) = 0;
  virtual void countdownStarten() = 0;
};

// The ticks of the six boxes when Start was pressed.
struct Auswahl {
  bool programm = false, skins = false, hilfe = false, installer = false, parRar = false, alteVersion = false;
  bool zubehoer() const { return installer || parRar || alteVersion; }
};

class UpdaterAblauf {
 public:
  UpdaterAblauf(std::filesystem::path ordner, services::UpdateKonto konto, UpdaterAnzeige& anzeige,
                platform::FtpZeitlimits limits = {});

  // The registry values "Programm", "Page", "Help", "Version", "Skins" (a
  // missing one is created with its default), and back.
  void RegistryVersionenLesen();
  void RegistryVersionenSchreiben();

  // The versions the command line offers (modes 1 and 6): labels, marks and
  // the server versions; `skins` only in mode 6.
  void argumenteUebernehmen(const std::array<std::string, 4>& vier, const std::string* skinsLokal,
                            const std::string* skinsInternet);
  bool alleGleich() const;

  bool InternetVersionenLesen();
  void UpdatePruefen(const Auswahl& auswahl);
  void UpdateLaden(const Auswahl& auswahl);
  void ZubehoerLaden(const Auswahl& auswahl);
  void DateienNachladen();

  bool programmErsetzt() const { return programmErsetzt_; }
  // Ends a running transfer; any thread.
  void abbrechen();

  std::string LokaleVersionProgramm = "0000", LokaleVersionHilfe = "0000", LokaleVersionSkins = "0000";
  std::string InternetVersionProgramm, InternetVersionHilfe, InternetVersionSkins;
  std::string Page = "0-------";

 private:
  bool verbinden();
  void trennen();
  bool holen(const UpdateDatei& d, services::Bereitstellung& b);
  bool einzeln(const UpdateDatei& d);
  bool gruppeLaden(std::span<const UpdateDatei> dateien, std::span<const UpdateDatei> loeschen, bool ganz);
  void loeschen(std::span<const UpdateDatei> gruppe);
  void installerUndParRar(const Auswahl& a);
  // Status, connect and the running indicator; false (with the failure
  // status and the controls freed) when the server can't be reached.
  bool ladenBeginnen(const char* status, const char* fehlgeschlagen);
  void zeigen(Zeile z);
  bool programmAb1100() const;

  std::filesystem::path ordner_;
  UpdaterAnzeige& anzeige_;
  platform::FtpZeitlimits limits_;
  services::UpdateServer server_;
  std::array<std::string, 3> marken_;  // by Zeile
  bool programmErsetzt_ = false;
  std::atomic<bool> abgebrochen_{false};
};

}  // namespace zelvarin::updater
