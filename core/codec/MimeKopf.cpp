/*
 * Reads MIME header fields as plain text and picks out what marks a Base64 body and its file name.
 * Lines are first gathered into fields, with continuations joined, and base64Datei then queries
 * those fields through kopfParameter. MimeKopfFuerCache works apart from that, filtering a raw
 * head line by line in one pass. The two treat a missing Content-Transfer-Encoding differently:
 * base64Datei takes it as Base64, MimeKopfFuerCache does not.
 */
#include "core/codec/MimeKopf.h"

#include "platform/text.h"

namespace zelvarin::core {

namespace {

// The blanks around a header field's value and its parameters.
constexpr platform::Leer kLeer = platform::Leer::BlankCr;

bool beginntOhneGross(std::string_view s, std::string_view anfang) {
  return s.size() >= anfang.size() && platform::gleichOhneGross(s.substr(0, anfang.size()), anfang);
}

constexpr std::string_view kKodierung = "Content-Transfer-Encoding:";

}  // namespace

bool istKopfzeile(std::string_view zeile) {
  std::size_t doppelpunkt = zeile.find(':');
  if (doppelpunkt == 0 || doppelpunkt == std::string_view::npos) return false;
  // A blank, control character or non-ASCII byte before the colon rules the line out, so "see
  // here: x" is no header.
  for (unsigned char c : zeile.substr(0, doppelpunkt))
    if (c <= ' ' || c >= 127) return false;
  return true;
}

std::optional<std::string> kopfParameter(std::string_view kopf, std::string_view name) {
  std::size_t pos = kopf.find(';');
  while (pos != std::string_view::npos && pos < kopf.size()) {
    std::string_view rest = platform::ohneLeer(kopf.substr(pos + 1), kLeer);
    std::size_t gleich = rest.find('=');
    std::size_t semikolon = rest.find(';');
    // A piece without its own '=' is skipped; otherwise "a; b; name=c" would read "b; name" as one
    // key.
    if (gleich == std::string_view::npos || (semikolon != std::string_view::npos && semikolon < gleich)) {
      pos = kopf.find(';', pos + 1);
      continue;
    }
    std::string_view schluessel = platform::ohneLeer(rest.substr(0, gleich), kLeer);
    std::string_view wert = platform::ohneLeer(rest.substr(gleich + 1), kLeer);
    std::string ergebnis;
    std::size_t verbraucht;
    if (!wert.empty() && wert.front() == '"') {
      std::size_t ende = wert.find('"', 1);
      // Without a closing quote the value runs to the end of the header.
      ergebnis = wert.substr(1, ende == std::string_view::npos ? std::string_view::npos : ende - 1);
      verbraucht = ende == std::string_view::npos ? wert.size() : ende + 1;
    } else {
      std::size_t ende = wert.find_first_of("; \t");
      ergebnis = wert.substr(0, ende);
      verbraucht = ergebnis.size();
    }
    if (platform::gleichOhneGross(schluessel, name)) return ergebnis;
    // wert is a view into kopf, so the pointer difference is an offset in kopf. Searching from
    // there passes over semicolons inside quotes: in `a; n="x;y"; b=1` weiter is 10, beyond the
    // one at 7.
    std::size_t weiter = static_cast<std::size_t>(wert.data() + verbraucht - kopf.data());
    pos = kopf.find(';', weiter);
  }
  return std::nullopt;
}

void MimeKopf::zeile(std::string_view z) {
  // A continuation with no field before it becomes a field of its own.
  if (!z.empty() && (z.front() == ' ' || z.front() == '\t') && !felder.empty()) felder.back() += std::string(z);
  else felder.emplace_back(z);
}

std::optional<std::string> MimeKopf::base64Datei() const {
  std::optional<std::string> dateiname, name;
  bool base64 = true;
  for (const std::string& f : felder) {
    if (beginntOhneGross(f, kKodierung))
      base64 = platform::gleichOhneGross(platform::ohneLeer(std::string_view(f).substr(kKodierung.size()), kLeer), "base64");
    else if (beginntOhneGross(f, "Content-Disposition:"))
      dateiname = kopfParameter(f, "filename");
    else if (beginntOhneGross(f, "Content-Type:"))
      name = kopfParameter(f, "name");
  }
  if (!base64) return std::nullopt;
  // An empty filename still counts as present and wins over name.
  return dateiname ? dateiname : name;
}

std::string MimeKopfFuerCache(std::string_view kopf) {
  std::string mime;  // the kept fields, each line with its CR LF
  bool base64 = false, behalten = false;
  while (!kopf.empty()) {
    const std::size_t lf = kopf.find('\n');
    // Keeps the LF in roh, so even an empty line shortens kopf and the loop ends.
    const std::string_view roh = kopf.substr(0, lf == std::string_view::npos ? kopf.size() : lf + 1);
    kopf.remove_prefix(roh.size());
    std::string_view zeile = roh;
    while (!zeile.empty() && (zeile.back() == '\n' || zeile.back() == '\r')) zeile.remove_suffix(1);
    if (zeile.empty()) break;  // the end of the head
    const bool fortsetzung = zeile.front() == ' ' || zeile.front() == '\t';
    // A continuation line leaves behalten as its field set it, so folded fields are kept or
    // dropped whole.
    if (!fortsetzung) {
      behalten = beginntOhneGross(zeile, "Content-") || beginntOhneGross(zeile, "MIME-Version:");
      if (beginntOhneGross(zeile, kKodierung))
        base64 = platform::gleichOhneGross(platform::ohneLeer(zeile.substr(kKodierung.size()), kLeer), "base64");
      if (beginntOhneGross(zeile, "Content-Type:")) {
        const std::string_view typ = platform::ohneLeer(zeile.substr(13), kLeer);
        if (beginntOhneGross(typ, "multipart/") || beginntOhneGross(typ, "message/")) return {};
      }
    }
    if (behalten) mime.append(zeile).append("\r\n");
  }
  if (!base64) return {};
  return mime + "\r\n";
}

}  // namespace zelvarin::core
