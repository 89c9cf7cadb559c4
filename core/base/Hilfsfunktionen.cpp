/*
 * Maps message-IDs to cache file names, examines paths and files, searches text lists and asks the
 * system to power off. No state is kept between calls. CacheDateiname cleans an ID with
 * DateinameBereinigen and appends digits from HashHex where the cleaned text cannot serve alone.
 * The file queries use the error_code overloads, so a failed lookup ends as false or no value, not
 * as an exception.
 */
#include "core/base/Hilfsfunktionen.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/base/Logging.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

constexpr std::size_t kMaxNamensLaenge = 255;

}  // namespace

std::string HashHex(std::string_view text, std::size_t zeichen) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int laenge = 0;
  EVP_Digest(text.data(), text.size(), md.data(), &laenge, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Digits are added in pairs, so an odd `zeichen` rounds up (5 gives 6), and 64 is the most
  // SHA-256 yields.
  for (unsigned int i = 0; i < laenge && out.size() < zeichen; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0xF];
  }
  return out;
}

namespace {

bool unbrauchbar(std::string_view name) { return name.empty() || name == "." || name == ".."; }

}  // namespace

std::string DateinameBereinigen(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (std::string_view("/\\<>*?\"|:~").find(c) == std::string_view::npos) out += c;
  return out;
}

std::string CacheDateiname(std::string_view messageId) {
  std::string name = DateinameBereinigen(messageId);
  // Cleaning only removes characters, so equal sizes prove that nothing changed. A NUL survives
  // cleaning but would end the name early in a system call.
  const bool eindeutig = name.size() == messageId.size() && name.find('\0') == std::string::npos &&
                         !unbrauchbar(name) && name.size() <= kMaxNamensLaenge;
  if (eindeutig) return name;
  // 128 bits of SHA-256 keep two IDs apart; the readable part helps a human.
  const std::string marke = "~" + HashHex(messageId, 32);
  std::erase(name, '\0');
  // The mark takes 33 bytes, which leaves 222 for the readable part: "a<b>" becomes "ab~" plus 32
  // digits.
  return std::string(platform::utf8Vorne(name, kMaxNamensLaenge - marke.size())) + marke;
}

bool liegtInnerhalb(const std::filesystem::path& ordner, const std::filesystem::path& pfad) {
  std::error_code ec;
  const auto basis = std::filesystem::weakly_canonical(std::filesystem::absolute(ordner, ec), ec);
  if (ec || ordner.empty()) return false;
  const auto ziel = std::filesystem::weakly_canonical(std::filesystem::absolute(pfad, ec), ec);
  if (ec) return false;
  auto b = basis.begin(), z = ziel.begin();
  // Comparing whole path parts keeps "/a/bc" from counting as inside "/a/b", which a plain text
  // prefix would allow.
  for (; b != basis.end(); ++b, ++z) {
    if (b->empty()) continue;  // the empty last part of a trailing separator
    if (z == ziel.end() || *b != *z) return false;
  }
  // Something must follow the folder itself.
  for (; z != ziel.end(); ++z)
    if (!z->empty()) return true;
  return false;
}

bool VerzeichnisVorhanden(const std::filesystem::path& pfad) {
  std::error_code ec;
  return std::filesystem::is_directory(pfad, ec);
}

std::string PfadErmitteln(std::string_view dateiname) {
  const auto pos = dateiname.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(dateiname.substr(0, pos + 1));
}

std::optional<std::int64_t> DateiGroesse(const std::filesystem::path& datei) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(datei, ec)) return std::nullopt;
  const auto groesse = std::filesystem::file_size(datei, ec);
  // The file can vanish after the check above, so the size query needs its own error test.
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(groesse);
}

bool ListeDurchsuchen(std::span<const std::string> liste, std::string_view text, bool grossKlein) {
  // find() reports an empty text at position 0 of every line, so without this any non-empty list
  // would match.
  if (text.empty()) return false;
  const std::string gesucht = grossKlein ? std::string(text) : platform::asciiUpper(text);
  return std::any_of(liste.begin(), liste.end(), [&](const std::string& zeile) {
    return (grossKlein ? zeile : platform::asciiUpper(zeile)).find(gesucht) != std::string::npos;
  });
}

bool WindowsBeenden(bool /*force*/) {
  std::string fehler;
  if (platform::Herunterfahren(&fehler)) return true;
  // The reason goes only to the main log; the caller just gets false.
  HauptLogZeile("Der Computer konnte nicht heruntergefahren werden: " + fehler);
  return false;
}

}  // namespace zelvarin::core
