#include "services/Gruppenliste.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::services {

namespace {

constexpr std::string_view Kennung = "ZVRGRUPPEN";
constexpr std::uint32_t Version = 1;

std::string_view naechstesWort(std::string_view& s) { return platform::naechstesWort(s, " \t"); }

void u32Schreiben(std::string& aus, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) aus.push_back(static_cast<char>((w >> (8 * i)) & 0xff));
}

bool u32Lesen(std::string_view& ein, std::uint32_t& w) {
  if (ein.size() < 4) return false;
  w = 0;
  for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(ein[i])) << (8 * i);
  ein.remove_prefix(4);
  return true;
}

void feldSchreiben(std::string& aus, std::string_view utf8) {
  std::string le = platform::utf8ToUtf16Le(utf8);
  std::size_t einheiten = le.size() / 2;
  if (einheiten > static_cast<std::size_t>(GruppenFeldGrenze)) {
    // Cut on a whole character: a trail surrogate never starts the cut-off part.
    einheiten = GruppenFeldGrenze;
    auto einheit = [&](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(le[2 * i])) |
             static_cast<unsigned>(static_cast<unsigned char>(le[2 * i + 1])) << 8;
    };
    if (einheit(einheiten) >= 0xDC00 && einheit(einheiten) <= 0xDFFF) --einheiten;
    le.resize(2 * einheiten);
  }
  u32Schreiben(aus, static_cast<std::uint32_t>(einheiten));
  aus.append(le);
}

bool feldLesen(std::string_view& ein, std::string& utf8) {
  std::uint32_t roh;
  if (!u32Lesen(ein, roh)) return false;
  auto einheiten = static_cast<std::int32_t>(roh);
  if (einheiten < 0 || einheiten > GruppenFeldGrenze) return false;
  std::size_t bytes = static_cast<std::size_t>(einheiten) * 2;
  if (ein.size() < bytes) return false;
  utf8 = platform::utf16LeToUtf8(ein.substr(0, bytes));
  ein.remove_prefix(bytes);
  return true;
}

}  // namespace

std::optional<ListZeile> ListZeileLesen(std::string_view zeile) {
  while (!zeile.empty() && (zeile.back() == '\r' || zeile.back() == '\n')) zeile.remove_suffix(1);
  ListZeile z;
  z.gruppe = naechstesWort(zeile);
  auto hoch = platform::parseInt(naechstesWort(zeile));
  auto niedrig = platform::parseInt(naechstesWort(zeile));
  z.status = naechstesWort(zeile);
  if (z.gruppe.empty() || !hoch || !niedrig || *hoch < 0 || *niedrig < 0) return std::nullopt;
  z.hoch = *hoch;
  z.niedrig = *niedrig;
  return z;
}

TServerData ServerDatenAus(const ListZeile& z) {
  TServerData d;
  d.FGruppe.assign(z.gruppe);
  d.FPosts = z.niedrig < z.hoch ? std::to_string(z.hoch - z.niedrig + 1) : "None";
  switch (z.status.empty() ? '\0' : z.status.front()) {
    case 'y': d.FStatus = "R/W"; break;
    case 'n': d.FStatus = "RO"; break;
    case 'm': d.FStatus = "MOD"; break;
    default: d.FStatus.assign(z.status); break;
  }
  return d;
}

std::vector<TServerData> GruppenbaumFuellen(std::string_view listText, std::string_view filter) {
  std::vector<TServerData> gruppen;
  std::size_t pos = 0;
  while (pos < listText.size()) {
    std::size_t lf = listText.find('\n', pos);
    std::size_t ende = lf == std::string_view::npos ? listText.size() : lf;
    auto z = ListZeileLesen(listText.substr(pos, ende - pos));
    pos = ende + 1;
    if (!z) continue;
    if (!filter.empty() && z->gruppe.find(filter) == std::string_view::npos) continue;
    gruppen.push_back(ServerDatenAus(*z));
  }
  return gruppen;
}

std::optional<std::filesystem::path> GruppenCacheDatei(const std::filesystem::path& ordner, std::string_view host) {
  auto name = platform::NamensteilBereinigen(host);
  if (!name) return std::nullopt;
  return ordner / *name;
}

bool GruppenlisteSpeichern(const std::filesystem::path& datei, const std::vector<TServerData>& gruppen,
                           std::string* fehler) {
  std::string aus;
  aus.reserve(22 + gruppen.size() * 64);
  aus.append(Kennung);
  u32Schreiben(aus, Version);
  u32Schreiben(aus, static_cast<std::uint32_t>(gruppen.size()));
  for (const auto& g : gruppen) {
    feldSchreiben(aus, g.FGruppe);
    feldSchreiben(aus, g.FPosts);
    feldSchreiben(aus, g.FStatus);
  }
  return platform::dateiAtomarSchreiben(datei, aus, fehler, 0600);
}

std::optional<std::vector<TServerData>> GruppenlisteLaden(const std::filesystem::path& datei) {
  std::ifstream f(datei, std::ios::binary);
  if (!f) return std::nullopt;
  std::string inhalt((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string_view ein(inhalt);
  if (ein.substr(0, Kennung.size()) != Kennung) return std::nullopt;
  ein.remove_prefix(Kennung.size());
  std::uint32_t version, anzahl;
  if (!u32Lesen(ein, version) || version != Version || !u32Lesen(ein, anzahl)) return std::nullopt;
  // Every row takes at least 12 bytes: a count beyond the file is a lie.
  if (anzahl > ein.size() / 12) return std::nullopt;
  std::vector<TServerData> gruppen(anzahl);
  for (auto& g : gruppen) {
    if (!feldLesen(ein, g.FGruppe) || !feldLesen(ein, g.FPosts) || !feldLesen(ein, g.FStatus)) return std::nullopt;
  }
  if (!ein.empty()) return std::nullopt;
  return gruppen;
}

}  // namespace zelvarin::services
