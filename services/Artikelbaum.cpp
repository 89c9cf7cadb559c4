#include "services/Artikelbaum.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "platform/text.h"

namespace zelvarin::services {

namespace {

std::string_view feld(std::string_view& s) {
  std::size_t tab = s.find('\t');
  std::string_view f = s.substr(0, tab);
  s = tab == std::string_view::npos ? std::string_view{} : s.substr(tab + 1);
  return f;
}

// A word of a date ("Sat, 01 Jan 2027 10:00:00 +0100").
std::string_view wort(std::string_view& s) { return platform::naechstesWort(s, " \t,"); }

int zahl(std::string_view s, std::size_t maxStellen) {
  if (s.empty() || s.size() > maxStellen) return -1;
  int w = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    w = w * 10 + (c - '0');
  }
  return w;
}

int monat(std::string_view s) {
  static constexpr std::array<std::string_view, 12> namen = {"jan", "feb", "mar", "apr", "may", "jun",
                                                           "jul", "aug", "sep", "oct", "nov", "dec"};
  for (std::size_t i = 0; i < namen.size(); ++i) {
    if (platform::gleichOhneGross(s.substr(0, 3), namen[i]) && s.size() >= 3) return static_cast<int>(i);
  }
  return -1;
}

// Offset from UTC in minutes; no value for a zone it does not know.
std::optional<int> zone(std::string_view z) {
  if (z.empty()) return 0;
  if ((z[0] == '+' || z[0] == '-') && z.size() == 5) {
    int hhmm = zahl(z.substr(1), 4);
    if (hhmm < 0) return std::nullopt;
    int minuten = hhmm / 100 * 60 + hhmm % 100;
    return z[0] == '-' ? -minuten : minuten;
  }
  struct Name {
    std::string_view name;
    int stunden;
  };
  static constexpr std::array<Name, 10> namen = {{{"UT", 0}, {"UTC", 0}, {"GMT", 0}, {"Z", 0}, {"EST", -5},
                                                  {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"PST", -8}, {"PDT", -7}}};
  for (const auto& n : namen) {
    if (platform::gleichOhneGross(z, n.name)) return n.stunden * 60;
  }
  return std::nullopt;
}

}  // namespace

std::string DatumLokal(std::string_view rfcDatum) {
  std::string_view s = rfcDatum;
  std::string_view w = wort(s);
  if (!w.empty() && (w[0] < '0' || w[0] > '9')) w = wort(s);  // the weekday
  int tag = zahl(w, 2);
  int mon = monat(wort(s));
  std::string_view jahrText = wort(s);
  int jahr = zahl(jahrText, 4);
  if (jahr >= 0 && jahrText.size() == 2) jahr += jahr < 50 ? 2000 : 1900;
  std::string_view zeit = wort(s);
  auto z = zone(wort(s));
  int h = zahl(zeit.substr(0, 2), 2), mi = -1, se = 0;
  if (zeit.size() >= 5 && zeit[2] == ':') mi = zahl(zeit.substr(3, 2), 2);
  if (zeit.size() == 8 && zeit[5] == ':') se = zahl(zeit.substr(6, 2), 2);
  if (zeit.size() != 5 && zeit.size() != 8) mi = -1;
  if (tag < 1 || tag > 31 || mon < 0 || jahr < 1900 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60 ||
      !z) {
    return std::string(rfcDatum);
  }
  std::tm utc{};
  utc.tm_year = jahr - 1900;
  utc.tm_mon = mon;
  utc.tm_mday = tag;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = se;
  std::time_t t = timegm(&utc) - static_cast<std::time_t>(*z) * 60;
  std::tm lokal{};
  if (!localtime_r(&t, &lokal)) return std::string(rfcDatum);
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d %02d:%02d:%02d", lokal.tm_mday, lokal.tm_mon + 1,
                lokal.tm_year + 1900, lokal.tm_hour, lokal.tm_min, lokal.tm_sec);
  return puffer;
}

std::optional<TTreeData> OverviewZeileLesen(std::string_view zeile) {
  while (!zeile.empty() && (zeile.back() == '\r' || zeile.back() == '\n')) zeile.remove_suffix(1);
  auto nummer = platform::parseInt(feld(zeile));
  if (!nummer || *nummer < 0) return std::nullopt;
  TTreeData d;
  d.FIndex = std::to_string(*nummer);
  d.FBetreff.assign(feld(zeile));
  d.FVon.assign(feld(zeile));
  d.FGesendet = DatumLokal(feld(zeile));
  d.FMsgId.assign(feld(zeile));
  d.FReference.assign(feld(zeile));
  auto bytes = platform::parseInt(feld(zeile));
  d.FGroesse = std::to_string(bytes && *bytes > 0 ? *bytes : 0);
  return d;
}

std::string_view ElternSchluessel(std::string_view references) {
  std::size_t auf = references.rfind('<');
  return auf == std::string_view::npos ? std::string_view{} : references.substr(auf);
}

ArtikelBaum ArtikelbaumFuellen(std::string_view overviewText) {
  ArtikelBaum baum;
  std::unordered_map<std::string_view, int> index;
  // The index points into the records: reserve so they never move.
  std::size_t zeilen = 0;
  for (char c : overviewText) zeilen += c == '\n';
  baum.knoten.reserve(zeilen + 1);
  index.reserve(zeilen + 1);
  std::size_t pos = 0;
  while (pos < overviewText.size()) {
    std::size_t lf = overviewText.find('\n', pos);
    std::size_t ende = lf == std::string_view::npos ? overviewText.size() : lf;
    auto d = OverviewZeileLesen(overviewText.substr(pos, ende - pos));
    pos = ende + 1;
    if (!d) continue;
    const int nr = static_cast<int>(baum.knoten.size());
    baum.knoten.push_back(std::move(*d));
    const TTreeData& k = baum.knoten.back();
    int eltern = -1;
    if (auto schluessel = ElternSchluessel(k.FReference); !schluessel.empty()) {
      if (auto it = index.find(schluessel); it != index.end()) eltern = it->second;
    }
    baum.eltern.push_back(eltern);
    baum.kinder.emplace_back();
    auto& geschwister = eltern < 0 ? baum.oben : baum.kinder[static_cast<std::size_t>(eltern)];
    baum.zeile.push_back(static_cast<int>(geschwister.size()));
    geschwister.push_back(nr);
    if (!k.FMsgId.empty()) index.try_emplace(std::string_view(k.FMsgId), nr);
  }
  return baum;
}

}  // namespace zelvarin::services
