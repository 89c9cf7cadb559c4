#pragma once
// An Ed25519 key pair of a test's update server, and the signed list of the
// files in its home folder (as tools/update-signieren.sh makes them).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zelvarin::test {

class UpdateSignierer {
 public:
  UpdateSignierer();
  ~UpdateSignierer();
  // The public key as the setting holds it (Base64 of its 32 bytes).
  std::string oeffentlich() const;
  std::string signieren(std::string_view daten) const;
  // Writes GUpdate.sha256 and GUpdate.sig for every file below `home`.
  void listeSchreiben(const std::filesystem::path& home) const;

 private:
  void* schluessel_;  // EVP_PKEY*
};

}  // namespace zelvarin::test
