#pragma once
// The update FTP account and the key of the signed list, shared by the main
// program's update check and the updater through the settings store (key
// "Update\"). A missing value is created with its built-in default.
#include <string>

#include "platform/ftp.h"

namespace zelvarin::services {

struct UpdateKonto {
  platform::FtpKonto ftp;  // host, port (21), user, password, TLS
  std::string schluessel;  // the Ed25519 public key of the signed list, Base64 of its 32 bytes
};

inline constexpr const char* kUpdateSchluesselStandard = "BOxLhrAEVp6RyyJYlCXxIS1Ol8lTqCUt8PQAFNmvbUc=";

// Reads the values "FtpHost", "FtpPort", "FtpBenutzer", "FtpPasswort",
// "FtpTls" ("1" for explicit TLS), "FtpCaDatei" and "Schluessel". A port that
// is not a number from 1 to 65535 counts as 21.
UpdateKonto UpdateKontoLesen();

}  // namespace zelvarin::services
