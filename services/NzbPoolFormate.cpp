#include "services/NzbPoolFormate.h"

#include <ctime>
#include <unordered_set>

#include "platform/http.h"

namespace zelvarin::services {
namespace {

using platform::asciiUpper;
namespace chr = std::chrono;

std::string zweistellig(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

bool endetAufNzb(std::string_view name) {
  return name.size() >= 4 && asciiUpper(name.substr(name.size() - 4)) == ".NZB";
}

// Every text that, followed by ".txt", occurs in one of the names: the names
// a rating file name may be contained in. Only names holding ".txt" add any,
// so a day of thousands of NZB files costs one pass.
std::unordered_set<std::string_view> bewertungsStaemme(const TNZBPoolGesamt& dateien) {
  std::unordered_set<std::string_view> staemme;
  for (const auto& d : dateien) {
    const std::string_view n = d.TFilename;
    for (auto p = n.find(".txt"); p != std::string_view::npos; p = n.find(".txt", p + 1))
      for (std::size_t i = 0; i <= p; ++i) staemme.insert(n.substr(i, p - i));
  }
  return staemme;
}

}  // namespace

std::vector<PoolEintrag> PoolIndexLesen(std::string_view cp1252) {
  std::vector<PoolEintrag> index;
  for (const auto& zeile : core::StruckturdatenLesen(cp1252, ';')) {
    auto spalte = [&](std::size_t i) { return i < zeile.size() ? zeile[i] : std::string(); };
    index.push_back({spalte(0), spalte(1), spalte(2), spalte(3), spalte(4), spalte(5), spalte(6)});
  }
  return index;
}

core::Tabelle PoolIndexTabelle(const std::vector<PoolEintrag>& index) {
  core::Tabelle t;
  for (const auto& p : index)
    t.push_back({p.name, p.host, p.port, p.verzeichnis, p.benutzer, p.passwort, p.beschreibung});
  return t;
}

platform::FtpKonto PoolKonto(const PoolEintrag& pool) {
  platform::FtpKonto k;
  k.host = pool.host;
  const auto port = platform::parseInt(platform::ohneLeer(pool.port, platform::Leer::Blank));
  k.port = port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : 0;
  k.benutzer = pool.benutzer;
  k.passwort = pool.passwort;
  return k;
}

const PoolEintrag* PoolSuchen(const std::vector<PoolEintrag>& index, std::string_view name) {
  const std::string gesucht = asciiUpper(name);
  for (const auto& p : index)
    if (asciiUpper(p.name) == gesucht) return &p;
  return nullptr;
}

bool PoolFelderZulaessig(const PoolEintrag& p) {
  for (const std::string* f : {&p.name, &p.host, &p.port, &p.verzeichnis, &p.benutzer, &p.passwort, &p.beschreibung})
    if (f->find_first_of(";\r\n") != std::string::npos) return false;
  return true;
}

TNZBPool PoolDateiAus(const platform::FtpEintrag& e) {
  TNZBPool d;
  d.TFilename = e.name;
  d.bytes = e.groesse < 0 ? 0 : e.groesse;
  d.TSize = platform::formatTausender(d.bytes) + " Bytes";
  if (e.datum) {
    const auto tag = chr::floor<chr::days>(*e.datum);
    const chr::year_month_day ymd{tag};
    const chr::hh_mm_ss uhr{chr::floor<chr::minutes>(*e.datum - tag)};
    d.TDatum = zweistellig(static_cast<unsigned>(ymd.day())) + "." + zweistellig(static_cast<unsigned>(ymd.month())) +
               "." + std::to_string(static_cast<int>(ymd.year()));
    d.TZeit = zweistellig(static_cast<unsigned>(uhr.hours().count())) + ":" +
              zweistellig(static_cast<unsigned>(uhr.minutes().count()));
    d.minuten = chr::floor<chr::minutes>(e.datum->time_since_epoch()).count();
  }
  return d;
}

int NZBPoolIndexSuchen(const TNZBPoolGesamt& dateien, std::string_view text) {
  for (std::size_t i = 0; i < dateien.size(); ++i)
    if (dateien[i].TFilename.find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

PoolSuchworte::PoolSuchworte(std::string_view text) {
  const std::string_view t = platform::ohneLeer(text, platform::Leer::Blank);
  alle_ = t.empty();
  for (std::size_t start = 0; !alle_;) {
    const auto ende = t.find(' ', start);
    worte_.push_back(asciiUpper(t.substr(start, ende == std::string_view::npos ? t.size() - start : ende - start)));
    if (ende == std::string_view::npos) break;
    start = ende + 1;
  }
}

bool PoolSuchworte::passt(std::string_view testText) const {
  if (alle_) return true;
  const std::string gross = asciiUpper(testText);
  for (const auto& w : worte_)
    if (!w.empty() && gross.find(w) != std::string::npos) return true;
  return false;
}

std::vector<PoolErgebnis> PoolErgebnisse(const TNZBPoolGesamt& dateien, std::string_view ordner,
                                         const PoolSuchworte& worte, std::string_view poolName,
                                         const std::atomic<bool>* abbruch) {
  std::vector<PoolErgebnis> zeilen;
  zeilen.reserve(dateien.size());
  const auto staemme = bewertungsStaemme(dateien);
  std::string test;
  for (const auto& d : dateien) {
    if (!endetAufNzb(d.TFilename)) {
      if (abbruch && abbruch->load()) break;
      continue;
    }
    std::string pfad = std::string(ordner) + "/" + d.TFilename;
    test.assign(pfad).append(" ").append(d.TDatum).append(" ").append(d.TZeit);
    if (worte.passt(test)) {
      const std::string_view stamm = std::string_view(d.TFilename).substr(0, d.TFilename.size() - 4);
      zeilen.push_back({std::move(pfad), d.TDatum + " " + d.TZeit, d.TSize, staemme.contains(stamm),
                        std::string(poolName), d.bytes, d.minuten});
    }
    if (abbruch && abbruch->load()) break;
  }
  return zeilen;
}

std::string PoolOrdnerName(chr::sys_days tag) {
  const chr::year_month_day ymd{tag};
  return zweistellig(static_cast<unsigned>(ymd.day())) + "." + zweistellig(static_cast<unsigned>(ymd.month())) + "." +
         std::to_string(static_cast<int>(ymd.year()));
}

std::vector<std::string> PoolGesamtOrdner(chr::sys_days heute, int tage) {
  std::vector<std::string> ordner;
  for (int k = 0; k <= tage; ++k) ordner.push_back(PoolOrdnerName(heute - chr::days(tage - k)));
  return ordner;
}

chr::sys_days PoolHeute() {
  const auto d = platform::datumAus(std::time(nullptr));
  return chr::sys_days{chr::year{d.jahr} / d.monat / d.tag};
}

std::string BewertungDateiname(std::string_view pfad) {
  return std::string(pfad.substr(0, pfad.size() >= 4 ? pfad.size() - 4 : 0)) + ".txt";
}

std::string MitCrLf(std::string_view text) {
  std::string aus;
  for (std::size_t i = 0; i < text.size();) {
    const auto ende = text.find_first_of("\r\n", i);
    if (ende == std::string_view::npos) {
      aus.append(text.substr(i)).append("\r\n");
      break;
    }
    aus.append(text.substr(i, ende - i)).append("\r\n");
    i = ende + (text[ende] == '\r' && ende + 1 < text.size() && text[ende + 1] == '\n' ? 2 : 1);
  }
  return aus;
}

std::string BewertungBlock(std::string_view pfad, std::string_view text, const platform::Datum& datum,
                           const platform::Uhrzeit& zeit) {
  const std::string sterne(38, '*');
  std::string b = sterne + "\r\n";
  b += std::string(pfad.substr(0, pfad.size() >= 4 ? pfad.size() - 4 : 0)) + "\r\n";
  b += "Datum : " + platform::formatDatum(datum) + " Zeit: " + platform::formatUhrzeit(zeit) + "\r\n";
  b += std::string(38, '-') + "\r\n";
  b += MitCrLf(text);
  b += sterne + "\r\n";
  return b;
}

std::int64_t GroesseAusText(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '.') t += c;
  if (const auto p = t.find("Bytes"); p != std::string::npos) t.replace(p, 5, " ");
  return platform::parseInt(platform::ohneLeer(t, platform::Leer::Blank)).value_or(0);
}

std::string WebSucheAdresse(std::string_view basis, std::string_view pfad) {
  const auto unterstrich = pfad.find('_');
  const std::size_t start = unterstrich == std::string_view::npos ? 0 : unterstrich + 1;
  const std::size_t ende = pfad.size() >= 4 ? pfad.size() - 4 : 0;
  const std::string_view term = start < ende ? pfad.substr(start, ende - start) : std::string_view();
  return std::string(basis) + "/search?q=" + platform::urlKodieren(term);
}

}  // namespace zelvarin::services
