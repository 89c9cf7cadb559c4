#pragma once
// The signed list of the update server: beside "GUpdate.txt" the server holds
// "GUpdate.sha256", one line "<SHA-256 in hex>  <path>" for every file it
// serves (paths below the server root, folders joined with "/", as
// sha256sum writes them), and "GUpdate.sig", the Ed25519 signature of the
// list's bytes. Nothing fetched from the server is installed unless the
// list's signature holds for the configured public key and the file's sum
// is the one listed.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zelvarin::services {

inline constexpr std::string_view kSummenListe = "GUpdate.sha256";
inline constexpr std::string_view kSummenSignatur = "GUpdate.sig";

class UpdateListe {
 public:
  // The list when `signatur` (64 raw bytes) is the Ed25519 signature of
  // `liste` under `schluessel` (the 32 raw bytes of the public key in
  // Base64) and every line is well formed; nullopt otherwise.
  static std::optional<UpdateListe> pruefen(std::string_view liste, std::string_view signatur,
                                            std::string_view schluessel);

  // The listed sum (lower-case hex) of a server path, nullopt when not listed.
  std::optional<std::string> summe(std::string_view pfad) const;
  // True when `inhalt` is the listed content of `pfad`.
  bool stimmt(std::string_view pfad, std::string_view inhalt) const;
  bool stimmtDatei(std::string_view pfad, const std::filesystem::path& datei) const;

 private:
  std::map<std::string, std::string, std::less<>> summen_;
};

// SHA-256 in lower-case hex.
std::string sha256Hex(std::string_view daten);
// nullopt when the file cannot be read.
std::optional<std::string> sha256HexDatei(const std::filesystem::path& datei);

}  // namespace zelvarin::services
