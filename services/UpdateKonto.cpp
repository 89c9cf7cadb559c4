/*
 * Fills the FTP account and list key from the settings store, each read naming the fallback for a
 * value that is not there yet.
 */
#include "services/UpdateKonto.h"

#include "platform/registry.h"
#include "services/Versionen.h"

namespace zelvarin::services {

UpdateKonto UpdateKontoLesen() {
  using platform::kSchluesselUpdate;
  using platform::RegLesen;
  UpdateKonto k;
  k.ftp.host = RegLesen(kSchluesselUpdate, "FtpHost", "update.brova.example");
  const auto port = versionZahl(RegLesen(kSchluesselUpdate, "FtpPort", "21"));
  // The range is tested before the narrowing cast: "0", "70000" and "abc" give 21, while " 2121 "
  // gives 2121 because versionZahl drops the blanks.
  k.ftp.port = port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : 21;
  k.ftp.benutzer = RegLesen(kSchluesselUpdate, "FtpBenutzer", "zelvupdate");
  k.ftp.passwort = RegLesen(kSchluesselUpdate, "FtpPasswort", "Zv7upd4te2K4xQp");
  k.ftp.tls = RegLesen(kSchluesselUpdate, "FtpTls", "0") == "1";
  k.ftp.caDatei = RegLesen(kSchluesselUpdate, "FtpCaDatei", "");
  k.schluessel = RegLesen(kSchluesselUpdate, "Schluessel", kUpdateSchluesselStandard);
  return k;
}

}  // namespace zelvarin::services
