/*
 * Parses version texts, compares them by value and reads the four-line version file. versionZahl
 * alone decides what counts as a number: a text it refuses makes the comparison empty and the
 * whole version file unreadable.
 */
#include "services/Versionen.h"

#include <vector>

namespace zelvarin::services {

std::optional<long long> versionZahl(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // 18 nines still fit a long long, so the loop below cannot overflow; 19 digits could.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    // "0010" runs through 0, 0, 1 and 10.
    n = n * 10 + (ch - '0');
  }
  return n;
}

std::string versionVergleich(std::string_view installiert, std::string_view angeboten) {
  const auto a = versionZahl(installiert), b = versionZahl(angeboten);
  if (!a || !b) return "";
  return *a < *b ? "<" : *a == *b ? "=" : ">";
}

std::optional<OnlineVersionen> versionsDateiLesen(std::string_view text) {
  std::vector<std::string> zeilen;
  std::size_t start = 0;
  while (start < text.size() && zeilen.size() < 4) {
    std::size_t ende = text.find('\n', start);
    if (ende == std::string_view::npos) ende = text.size();
    std::string_view zeile = text.substr(start, ende - start);
    const auto zahl = versionZahl(zeile);
    // An empty line among the first four is no number either and fails the whole read.
    if (!zahl) return std::nullopt;
    while (!zeile.empty() && (zeile.front() == ' ' || zeile.front() == '\t')) zeile.remove_prefix(1);
    // Only the blanks go; leading zeros stay in the stored text, so " 0012\r" is kept as "0012".
    while (!zeile.empty() && (zeile.back() == ' ' || zeile.back() == '\t' || zeile.back() == '\r'))
      zeile.remove_suffix(1);
    zeilen.emplace_back(zeile);
    start = ende + 1;
  }
  if (zeilen.size() < 4) return std::nullopt;
  return OnlineVersionen{zeilen[0], zeilen[1], zeilen[2], zeilen[3]};
}

}  // namespace zelvarin::services
