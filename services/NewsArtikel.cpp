#include "services/NewsArtikel.h"

#include "platform/text.h"

namespace zelvarin::services {

NewsArtikel::NewsArtikel(std::string_view artikel) {
  bool imKopf = true;
  std::size_t pos = 0;
  while (pos < artikel.size()) {
    std::size_t lf = artikel.find('\n', pos);
    std::size_t ende = lf == std::string_view::npos ? artikel.size() : lf;
    std::string_view zeile = artikel.substr(pos, ende - pos);
    pos = ende + 1;
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    if (!imKopf) {
      body_.emplace_back(zeile);
    } else if (zeile.empty()) {
      imKopf = false;
    } else if ((zeile[0] == ' ' || zeile[0] == '\t') && !kopf_.empty()) {
      kopf_.back().append(" ").append(platform::ohneLeer(zeile, platform::Leer::Blank));
    } else {
      kopf_.emplace_back(zeile);
    }
  }
}

std::string NewsArtikel::Kopfzeile(std::string_view name) const {
  for (const auto& z : kopf_) {
    std::string_view s(z);
    std::size_t doppelpunkt = s.find(':');
    if (doppelpunkt == std::string_view::npos || !platform::gleichOhneGross(s.substr(0, doppelpunkt), name)) continue;
    return std::string(platform::ohneLeer(s.substr(doppelpunkt + 1), platform::Leer::Blank));
  }
  return {};
}

}  // namespace zelvarin::services
