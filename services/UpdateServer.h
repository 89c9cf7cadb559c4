#pragma once
// One session with the update FTP server: the login, the signed list and
// every fetch checked against it. Files go through a `Bereitstellung`, so
// only complete files whose SHA-256 is the listed one can be renamed into
// place. Blocking; runs on a worker thread (never the GUI thread). Only
// `abbrechen` may be called from another thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ftp.h"
#include "services/Bereitstellung.h"
#include "services/UpdateKonto.h"
#include "services/UpdateListe.h"
#include "services/Versionen.h"

namespace zelvarin::services {

class UpdateServer {
 public:
  explicit UpdateServer(UpdateKonto konto, platform::FtpZeitlimits limits = {});

  // Logs in and fetches and checks the signed list. False when the server
  // can't be reached or its list or signature does not hold.
  bool verbinden();
  void trennen();
  bool verbunden() const { return liste_.has_value(); }

  // "GUpdate.txt", checked against the list and read; nullopt when it is
  // missing, altered, or not four numbers.
  std::optional<OnlineVersionen> versionenLesen();

  // The size of a server file (folders joined with "/"), nullopt when unknown.
  std::optional<std::int64_t> groesse(std::string_view serverPfad);
  // Fetches `serverPfad` (binary) into a staged file for `ziel` and checks
  // its sum; true when it is staged complete. A file the list does not name
  // is not fetched.
  bool holen(std::string_view serverPfad, const std::filesystem::path& ziel, bool ausfuehrbar,
             Bereitstellung& bereitstellung, const platform::FtpFortschritt& fortschritt = {});

  void abbrechen() { ftp_.abbrechen(); }
  const std::string& letzterFehler() const { return fehler_; }

 private:
  bool inOrdner(std::string_view serverPfad, std::string& name);

  UpdateKonto konto_;
  platform::FtpKlient ftp_;
  std::optional<UpdateListe> liste_;
  std::string ordner_;  // the server folder the client is in ("" = root)
  std::string fehler_;
};

}  // namespace zelvarin::services
