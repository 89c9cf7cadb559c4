#include "core/base/Hilfsfunktionen.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "core/base/Logging.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace {

constexpr std::size_t kMaxNamensLaenge = 255;
// Extensions up to this length survive the shortening of a long name.
constexpr std::size_t kMaxEndungLaenge = 16;

bool istFolgebyte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest prefix of at most `laenge` bytes that ends on a character boundary.
std::string_view vorneKuerzen(std::string_view s, std::size_t laenge) {
  if (s.size() <= laenge) return s;
  while (laenge > 0 && istFolgebyte(static_cast<unsigned char>(s[laenge]))) --laenge;
  return s.substr(0, laenge);
}

}  // namespace

int platform::NeueTempDatei(const std::filesystem::path& ordner, std::filesystem::path& pfad) {
  static std::atomic<unsigned> zaehler{0};
  std::random_device zufall;
  for (int versuch = 0; versuch < 100; ++versuch) {
    char name[64];
    std::snprintf(name, sizeof name, ".zelvarin-%d-%u-%08x.part", static_cast<int>(::getpid()),
                  zaehler.fetch_add(1), zufall());
    pfad = ordner / name;
    const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string HashHex(std::string_view text, std::size_t zeichen) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int laenge = 0;
  EVP_Digest(text.data(), text.size(), md.data(), &laenge, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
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
  const bool eindeutig = name.size() == messageId.size() && name.find('\0') == std::string::npos &&
                         !unbrauchbar(name) && name.size() <= kMaxNamensLaenge;
  if (eindeutig) return name;
  // 128 bits of SHA-256 keep two IDs apart; the readable part helps a human.
  const std::string marke = "~" + HashHex(messageId, 32);
  std::erase(name, '\0');
  return std::string(vorneKuerzen(name, kMaxNamensLaenge - marke.size())) + marke;
}

std::optional<std::string> text::NamensteilBereinigen(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') continue;
    // The C1 controls U+0080..U+009F in UTF-8.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
        istFolgebyte(static_cast<unsigned char>(name[i + 1]))) {
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  if (out.size() > kMaxNamensLaenge) {
    const auto punkt = out.rfind('.');
    std::string_view endung;
    if (punkt != std::string::npos && punkt > 0 && out.size() - punkt <= kMaxEndungLaenge)
      endung = std::string_view(out).substr(punkt);
    out = std::string(vorneKuerzen(out, kMaxNamensLaenge - endung.size())) + std::string(endung);
  }
  if (unbrauchbar(out)) return std::nullopt;
  return out;
}

bool liegtInnerhalb(const std::filesystem::path& ordner, const std::filesystem::path& pfad) {
  std::error_code ec;
  const auto basis = std::filesystem::weakly_canonical(std::filesystem::absolute(ordner, ec), ec);
  if (ec || ordner.empty()) return false;
  const auto ziel = std::filesystem::weakly_canonical(std::filesystem::absolute(pfad, ec), ec);
  if (ec) return false;
  auto b = basis.begin(), z = ziel.begin();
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
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(groesse);
}

bool ListeDurchsuchen(std::span<const std::string> liste, std::string_view text, bool grossKlein) {
  if (text.empty()) return false;
  const std::string gesucht = grossKlein ? std::string(text) : text::asciiUpper(text);
  return std::any_of(liste.begin(), liste.end(), [&](const std::string& zeile) {
    return (grossKlein ? zeile : text::asciiUpper(zeile)).find(gesucht) != std::string::npos;
  });
}

bool WindowsBeenden(bool /*force*/) {
  std::string fehler;
  if (platform::Herunterfahren(&fehler)) return true;
  HauptLogZeile("Der Computer konnte nicht heruntergefahren werden: " + fehler);
  return false;
}

}  // namespace zelvarin::core
