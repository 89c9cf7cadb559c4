/*
 * Verifies an Ed25519 signature over a checksum list, parses the list into a map from path to sum,
 * and compares content with it. The signature is checked over the raw bytes before a single line
 * is parsed, so a list obtained from pruefen holds only signed entries. The lookups work on that
 * map alone. Sums computed here have the same lower-case form the parser demands, which is why
 * plain text equality decides a match.
 */
#include "services/UpdateListe.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace zelvarin::services {
namespace {

// The high half of a byte comes first: 0x3C becomes "3c".
std::string hex(const unsigned char* d, std::size_t n) {
  static constexpr char ziffern[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += ziffern[d[i] >> 4];
    s += ziffern[d[i] & 0xF];
  }
  return s;
}

std::optional<std::string> base64Lesen(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Four characters decode to three bytes, so a 44-character key reserves 33 bytes, the full
  // amount EVP_DecodeBlock writes.
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t laenge = static_cast<std::size_t>(n);
  // One '=' at the end brings those 33 bytes down to 32, the length signaturHaelt requires of a
  // key.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --laenge;  // DecodeBlock keeps the padding's zeros
  out.resize(laenge);
  return out;
}

bool signaturHaelt(std::string_view daten, std::string_view signatur, std::string_view schluesselRoh) {
  // Ed25519 keys have 32 bytes and signatures 64; any other length is refused before OpenSSL is
  // called.
  if (schluesselRoh.size() != 32 || signatur.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> schluessel(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(schluesselRoh.data()),
                                  schluesselRoh.size()),
      EVP_PKEY_free);
  if (!schluessel) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest argument has to be null and the data must pass
  // through the one-shot verify call below.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, schluessel.get()) != 1) return false;
  // A mismatch gives 0 and other errors may give a negative value, so only exactly 1 counts as a
  // valid signature.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signatur.data()), signatur.size(),
                          reinterpret_cast<const unsigned char*>(daten.data()), daten.size()) == 1;
}

// Upper-case digits are refused, since a sum written with them would not equal the output of hex.
bool istHex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char ch : s)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  return true;
}

}  // namespace

std::optional<UpdateListe> UpdateListe::pruefen(std::string_view liste, std::string_view signatur,
                                                std::string_view schluessel) {
  const auto roh = base64Lesen(schluessel);
  if (!roh || !signaturHaelt(liste, signatur, *roh)) return std::nullopt;
  UpdateListe l;
  std::size_t start = 0;
  while (start < liste.size()) {
    std::size_t ende = liste.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then lies past the end
    // and the loop stops.
    if (ende == std::string_view::npos) ende = liste.size();
    std::string_view zeile = liste.substr(start, ende - start);
    start = ende + 1;
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    if (zeile.empty()) continue;
    // "<hex>  <path>" or "<hex> *<path>" (sha256sum's text and binary marks).
    if (zeile.size() < 67 || !istHex64(zeile.substr(0, 64)) || zeile[64] != ' ' ||
        (zeile[65] != ' ' && zeile[65] != '*'))
      return std::nullopt;
    // Sum, blank and mark fill positions 0 to 65; the minimum of 67 characters leaves at least one
    // for the path.
    std::string_view pfad = zeile.substr(66);
    if (pfad.starts_with("./")) pfad.remove_prefix(2);
    // A path of just "./" is empty by now and rejects the whole list, like any malformed line.
    if (pfad.empty()) return std::nullopt;
    // emplace keeps the first sum when a path is listed twice.
    l.summen_.emplace(std::string(pfad), std::string(zeile.substr(0, 64)));
  }
  return l;
}

std::optional<std::string> UpdateListe::summe(std::string_view pfad) const {
  // The map's transparent comparison (std::less<>) allows a search by string_view without building
  // a string.
  const auto it = summen_.find(pfad);
  if (it == summen_.end()) return std::nullopt;
  return it->second;
}

bool UpdateListe::stimmt(std::string_view pfad, std::string_view inhalt) const {
  const auto s = summe(pfad);
  return s && *s == sha256Hex(inhalt);
}

bool UpdateListe::stimmtDatei(std::string_view pfad, const std::filesystem::path& datei) const {
  const auto s = summe(pfad);
  const auto ist = sha256HexDatei(datei);
  // Both values must be present: comparing the optionals directly would call an unlisted path and
  // an unreadable file equal, as both are empty.
  return s && ist && *s == *ist;
}

std::string sha256Hex(std::string_view daten) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int n = 0;
  EVP_Digest(daten.data(), daten.size(), md.data(), &n, EVP_sha256(), nullptr);
  return hex(md.data(), n);
}

std::optional<std::string> sha256HexDatei(const std::filesystem::path& datei) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(datei.c_str(), "rb"), std::fclose);
  if (!f) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<char, 1 << 16> puffer;
  std::size_t n;
  while ((n = std::fread(puffer.data(), 1, puffer.size(), f.get())) > 0) EVP_DigestUpdate(ctx.get(), puffer.data(), n);
  // fread returns 0 at the end of the file and on an error alike; without this test a broken read
  // would yield the sum of the part read so far.
  if (std::ferror(f.get())) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int laenge = 0;
  EVP_DigestFinal_ex(ctx.get(), md.data(), &laenge);
  return hex(md.data(), laenge);
}

}  // namespace zelvarin::services
