/*
 * Loads at most the first 64 MiB of a regular file and walks its packets by their stated lengths,
 * searching for the magic again whenever a length cannot be right. File description packets yield
 * the names, and repeats are dropped. A readable file without such packets gives an empty list,
 * not a missing value.
 */
#include "Par2Index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelvarin::parnrar {
namespace {

constexpr std::string_view kMagie("PAR2\0PKT", 8);
constexpr std::string_view kDateiBeschreibung("PAR 2.0\0FileDesc", 16);
constexpr std::size_t kKopf = 64, kBeschreibung = 16 + 16 + 16 + 8;
constexpr std::uint64_t kHoechstens = 64u << 20;  // an index is small; a volume's packets are read up to here

std::uint64_t le64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

std::optional<std::vector<std::string>> Par2Namen(const std::filesystem::path& par2Datei) {
  const int fd = ::open(par2Datei.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::string inhalt;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    inhalt.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kHoechstens)));
    std::size_t gelesen = 0;
    while (gelesen < inhalt.size()) {
      const ssize_t r = ::read(fd, inhalt.data() + gelesen, inhalt.size() - gelesen);
      if (r <= 0) break;
      gelesen += static_cast<std::size_t>(r);
    }
    inhalt.resize(gelesen);
  }
  ::close(fd);
  if (inhalt.empty()) return std::nullopt;
  std::vector<std::string> namen;
  for (std::size_t pos = inhalt.find(kMagie); pos != std::string::npos && pos + kKopf <= inhalt.size();) {
    const std::uint64_t laenge = le64(inhalt.data() + pos + 8);
    // The lower bound keeps `pos` moving, since a length of 0 would loop forever. The upper one
    // keeps the name's range inside the buffer and also turns away a packet cut by the size limit.
    if (laenge < kKopf || laenge % 4 || laenge > inhalt.size() - pos) {
      pos = inhalt.find(kMagie, pos + 1);  // not a packet: look for the next one
      continue;
    }
    if (std::string_view(inhalt).substr(pos + 48, 16) == kDateiBeschreibung && laenge > kKopf + kBeschreibung) {
      // With a length of 132 the name field starts at 64 + 56 = 120 and has 12 bytes, so a name of
      // nine bytes is followed by three NULs.
      std::string name = inhalt.substr(pos + kKopf + kBeschreibung, laenge - kKopf - kBeschreibung);
      name.resize(std::strlen(name.c_str()));  // padded with NULs to four bytes
      if (std::find(namen.begin(), namen.end(), name) == namen.end()) namen.push_back(std::move(name));
    }
    pos += laenge;
  }
  return namen;
}

}  // namespace zelvarin::parnrar
