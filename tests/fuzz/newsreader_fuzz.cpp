// The newsreader's parsers of server replies: a LIST reply, an overview
// (XOVER) reply and an article. The first byte picks the parser. The article
// tree must hold every node exactly once, below a parent that came before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "services/Artikelbaum.h"
#include "services/Gruppenliste.h"
#include "services/NewsArtikel.h"

namespace {

void baumPruefen(const zelvarin::services::ArtikelBaum& b) {
  const std::size_t n = b.knoten.size();
  if (b.eltern.size() != n || b.zeile.size() != n || b.kinder.size() != n) std::abort();
  std::vector<int> gesehen(n, 0);
  auto zaehle = [&](const std::vector<int>& liste) {
    for (std::size_t i = 0; i < liste.size(); ++i) {
      const int k = liste[i];
      if (k < 0 || static_cast<std::size_t>(k) >= n || b.zeile[static_cast<std::size_t>(k)] != static_cast<int>(i)) std::abort();
      ++gesehen[static_cast<std::size_t>(k)];
    }
  };
  zaehle(b.oben);
  for (std::size_t i = 0; i < n; ++i) {
    if (b.eltern[i] >= static_cast<int>(i)) std::abort();
    zaehle(b.kinder[i]);
  }
  for (int g : gesehen)
    if (g != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvarin::services;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      for (const auto& g : GruppenbaumFuellen(text))
        if (g.FGruppe.empty() || g.FPosts.empty()) std::abort();
      break;
    case 1:
      baumPruefen(ArtikelbaumFuellen(text));
      break;
    default: {
      NewsArtikel a(text);
      (void)a.Subject();
      (void)a.References();
      break;
    }
  }
  return 0;
}
