/*
 * Makes a fresh Ed25519 key pair for each object and signs update lists with it. The list writer
 * hashes the files below a folder and then signs exactly the text it wrote. A reader holding the
 * exported public key can therefore check list and signature together.
 */
#include "support/UpdateSignierer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "services/UpdateListe.h"

namespace zelvarin::test {

namespace fs = std::filesystem;

UpdateSignierer::UpdateSignierer() : schluessel_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  if (!schluessel_) throw std::runtime_error("no Ed25519 key");
}

UpdateSignierer::~UpdateSignierer() { EVP_PKEY_free(static_cast<EVP_PKEY*>(schluessel_)); }

std::string UpdateSignierer::oeffentlich() const {
  unsigned char roh[32];
  std::size_t n = sizeof roh;
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(schluessel_), roh, &n);
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, roh, static_cast<int>(n));
  return reinterpret_cast<char*>(b64);
}

std::string UpdateSignierer::signieren(std::string_view daten) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  std::size_t n = sig.size();
  // No digest is named, because Ed25519 does its own hashing and OpenSSL accepts it just through
  // the one-shot call below.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(schluessel_));
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                 reinterpret_cast<const unsigned char*>(daten.data()), daten.size());
  EVP_MD_CTX_free(ctx);
  sig.resize(n);
  return sig;
}

void UpdateSignierer::listeSchreiben(const fs::path& home) const {
  std::vector<std::string> pfade;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (!e.is_regular_file()) continue;
    const auto rel = fs::relative(e.path(), home).generic_string();
    // The two output files are left out, so a second run over the same folder does not list its
    // own earlier results.
    if (rel == "GUpdate.sha256" || rel == "GUpdate.sig") continue;
    pfade.push_back(rel);
  }
  // Directory iteration has no fixed order; sorting makes the list, and so its signature,
  // repeatable.
  std::sort(pfade.begin(), pfade.end());
  std::string liste;
  for (const auto& p : pfade) liste += *services::sha256HexDatei(home / p) + "  " + p + "\n";
  std::ofstream(home / "GUpdate.sha256", std::ios::binary) << liste;
  std::ofstream(home / "GUpdate.sig", std::ios::binary) << signieren(liste);
}

}  // namespace zelvarin::test
