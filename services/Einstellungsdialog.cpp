#include "services/Einstellungsdialog.h"

#include <cerrno>
#include <cstring>

#include "core/base/Hilfsfunktionen.h"
#include "core/run/DownloadPrioritaet.h"
#include "platform/prioritaet.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;

// Characters, not bytes, of a UTF-8 text.
std::size_t zeichen(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: "ü" is C3 BC and adds 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

fs::path kanonisch(const std::string& p) {
  // weakly_canonical resolves links in the part of the path that exists, so a folder not yet
  // created works too. On an error the path is tidied as text alone.
  std::error_code ec;
  auto k = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::path(p).lexically_normal() : k;
}

// True when `innen` is `aussen` or lies below it.
bool liegtIn(const fs::path& aussen, const fs::path& innen) {
  // Compares whole path components, so "/a/bc" does not count as inside "/a/b".
  auto a = aussen.begin(), i = innen.begin();
  for (; a != aussen.end(); ++a, ++i) {
    if (a->empty()) continue;  // a trailing separator
    if (i == innen.end() || *a != *i) return false;
  }
  return true;
}

}  // namespace

int TageAusText(std::string_view text) {
  std::size_t stellen = 0;
  switch (text.size()) {
    case 8: stellen = 3; break;
    case 7: stellen = 2; break;
    // "2 Tage" has 6 characters and "1 Tag" has 5; both carry a single digit.
    case 6:
    case 5: stellen = 1; break;
    default: return 140;
  }
  const auto n = platform::parseInt(text.substr(0, stellen));
  return n ? static_cast<int>(*n) : 140;
}

std::optional<std::string> OrdnerPruefen(const std::string& download, const std::string& cache) {
  if (download.empty() || !core::VerzeichnisVorhanden(download))
    return "Bitte ein gültiges Downloadverzeichnis auswählen !";
  const std::string gleich =
      "Der Pfad zum Cache Ordner ist identisch mit dem Pfad zum Download Ordner. Einstellungen bitte überprüfen !";
  // Catches paths differing in ASCII case alone, which the exact comparison of resolved paths
  // below would let through.
  if (platform::gleichOhneGross(download, cache)) return gleich;
  if (zeichen(download) > 150)
    return "Der Pfad zum Downloadverzeichnis hat mehr als 150 Zeichen. Damit könnte es Probleme geben mit der "
           "Speicherung von langen Dateinamen. Bitte ein neues Downloadverzeichnis wählen.";
  if (cache.empty()) return "Bitte ein gültiges Cacheverzeichnis auswählen !";
  const fs::path c = kanonisch(cache), d = kanonisch(download);
  if (c == c.root_path() || c == kanonisch(platform::heimOrdner().string()))
    return "Der Cache Ordner darf weder das Wurzelverzeichnis noch der persönliche Ordner sein. Einstellungen bitte "
           "überprüfen !";
  if (c == d) return gleich;
  // Tests both directions, as liegtIn() looks from the outer folder to the inner one.
  if (liegtIn(c, d) || liegtIn(d, c))
    return "Der Cache Ordner darf nicht im Download Ordner liegen und ihn nicht enthalten. Einstellungen bitte "
           "überprüfen !";
  return std::nullopt;
}

std::optional<std::string> ParKomponentenPruefen(const fs::path& programmOrdner) {
  std::error_code ec;
  // With an error_code these calls do not throw; a folder that cannot be examined counts as
  // missing.
  if (!fs::is_directory(programmOrdner / "Tools", ec) || !fs::exists(programmOrdner / "Tools" / "parnrar", ec))
    return std::string(kParKomponentenFehlen);
  return std::nullopt;
}

int NiceVonPrioritaet(std::string_view e) {
  if (e == "über Normal") return -5;
  if (e == "unter Normal") return 5;
  if (e == "niedrig") return 10;
  if (e == "Leerlauf") return 19;
  return 0;
}

PrioritaetErgebnis PrioritaetSetzen(std::string_view eintrag) {
  PrioritaetErgebnis r;
  r.nice = NiceVonPrioritaet(eintrag);
  const auto e = core::downloadPrioritaet().setzen(r.nice);
  if (e.verweigert == 0) {
    r.ok = true;
    return r;
  }
  const std::string name = "\"" + std::string(eintrag) + "\"";
  const std::string grund =
      e.fehler == EACCES || e.fehler == EPERM
          ? "Linux erlaubt einem Benutzer ohne besondere Rechte nicht, die Priorität eines Threads anzuheben."
          : "Das System meldet: " + std::string(std::strerror(e.fehler)) + ".";
  // A new download thread starts with the value of the thread that made it,
  // in the end the caller's.
  if (r.nice < platform::niceVon(platform::threadId())) {
    r.fehler = "Die Priorität " + name + " wurde vom System abgelehnt: " + grund +
               " Laufende Download-Threads behalten ihre Priorität, neue laufen mit der des Programms.";
  } else {
    const std::string laufende = e.verweigert == 1 ? " laufender Download-Thread behält seine"
                                                   : " laufende Download-Threads behalten ihre";
    r.fehler = "Die Priorität " + name + " gilt für jeden Download-Thread, der ab jetzt startet. " +
               std::to_string(e.verweigert) + laufende +
               " niedrigere Priorität bis zum Neustart des Programms: " + grund;
  }
  return r;
}

}  // namespace zelvarin::services
