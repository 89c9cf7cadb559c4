#include "services/NewsServerListe.h"

#include <atomic>

#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "platform/registry.h"

namespace zelvarin::services {
namespace {

constexpr std::string_view kSchluessel = "Software\\Usenet\\Zelvarn\\NewsServer\\";

std::string bundName(const std::string& server) { return "NewsServer " + server; }
// Store value names ignore letter case, the table's keys do not.
std::string speicherName(const std::string& server) { return "Passwort-" + core::HashHex(server, 24); }

void einmalWarnen() {
  static std::atomic<bool> gewarnt{false};
  if (gewarnt.exchange(true)) return;
  core::HauptLogZeile(
      "Kein Schlüsselbund (Secret Service) erreichbar: die Passwörter der Newsreader-Server werden nur "
      "verwürfelt in den Einstellungen gespeichert.");
}

// The number of rows (the table gives -1 for none).
int zeilen(const core::TStruckturdaten& t) { return t.ZeilenAnzahl() < 0 ? 0 : t.ZeilenAnzahl(); }

}  // namespace

NewsServerListe::NewsServerListe(std::filesystem::path datei, std::shared_ptr<platform::Schluesselbund> bund)
    : datei_(std::move(datei)), bund_(std::move(bund)) {}

// The settings store is read both when the keyring is unavailable and when it has no entry for
// this server.
std::optional<std::string> NewsServerListe::passwortLesen(const std::string& server) {
  if (bund_ && bund_->verfuegbar())
    if (auto p = bund_->lesen(bundName(server))) return p;
  const auto verwuerfelt = platform::benutzerRegistry()->lesen(kSchluessel, speicherName(server));
  if (!verwuerfelt) return std::nullopt;
  // The same function scrambles in passwortSpeichern and restores here, so it must undo itself
  // when applied twice.
  return core::TextVerwuerfeln(*verwuerfelt);
}

bool NewsServerListe::passwortSpeichern(const std::string& server, const std::string& passwort) {
  if (passwort.empty()) {
    passwortLoeschen(server);
    return true;
  }
  // Once the keyring has taken the password, a scrambled copy from an earlier fallback is blanked.
  // The entry is looked up first so that a server without such a copy gets no empty entry.
  if (bund_ && bund_->verfuegbar() && bund_->speichern(bundName(server), passwort)) {
    platform::benutzerRegistry()->aendern([&](platform::RegistryInhalt& i) {
      if (i.lesen(kSchluessel, speicherName(server))) i.schreiben(kSchluessel, speicherName(server), "");
    });
    return true;
  }
  einmalWarnen();
  return platform::benutzerRegistry()->aendern([&](platform::RegistryInhalt& i) {
    i.schreiben(kSchluessel, speicherName(server), core::TextVerwuerfeln(passwort));
  });
}

void NewsServerListe::passwortLoeschen(const std::string& server) {
  if (bund_ && bund_->verfuegbar()) bund_->loeschen(bundName(server));
  platform::benutzerRegistry()->aendern([&](platform::RegistryInhalt& i) {
    if (i.lesen(kSchluessel, speicherName(server))) i.schreiben(kSchluessel, speicherName(server), "");
  });
}

bool NewsServerListe::Laden() {
  tabelle_.LadeDatei(datei_);
  index_ = -1;
  bool offen = false;
  for (int z = 0; z < zeilen(tabelle_); ++z) {
    const std::string klar = tabelle_.HoleWert(z, 2);
    if (klar.empty()) continue;
    // Each password is stored before its cell is emptied, and the file is written only after the
    // loop. If the third password fails, the file still holds the first two as well.
    if (!passwortSpeichern(tabelle_.HoleWert(z, 0), klar)) return false;
    tabelle_.SetzeWert(z, 2, "");
    offen = true;
  }
  if (offen) tabelle_.SpeichereDatei();
  return true;
}

std::vector<std::string> NewsServerListe::ServerNamen() const {
  std::vector<std::string> namen;
  for (int z = 0; z < zeilen(tabelle_); ++z) namen.push_back(tabelle_.HoleWert(z, 0));
  return namen;
}

std::optional<NewsServer> NewsServerListe::Auswaehlen(int index) {
  if (index < 0 || index >= zeilen(tabelle_)) return std::nullopt;
  // A refused index leaves the former current row in place.
  index_ = index;
  NewsServer s{tabelle_.HoleWert(index, 0), tabelle_.HoleWert(index, 1), {}, tabelle_.HoleWert(index, 3),
               tabelle_.HoleWert(index, 4)};
  s.passwort = passwortLesen(s.server).value_or("");
  return s;
}

void NewsServerListe::zeilenEntfernen(const std::string& server) {
  // Runs from the last row upwards so that a deletion does not shift the rows still to be visited.
  // With matches in rows 1 and 2, deleting row 1 first would move the other match to 1 and a
  // rising loop would step over it.
  for (int z = zeilen(tabelle_) - 1; z >= 0; --z)
    if (tabelle_.HoleWert(z, 0) == server) tabelle_.LoescheZeile(z);
}

NewsServerErgebnis NewsServerListe::Speichern(const NewsServer& s) {
  if (s.server.empty()) return {false, "Sie haben keinen News Server eingegeben !"};
  if (s.email.empty()) return {false, "Sie haben keine E-Mail Adresse eingegeben !"};
  const auto vorher = tabelle_;
  try {
    zeilenEntfernen(s.server);
    tabelle_.NeueZeile();
    const int z = zeilen(tabelle_) - 1;
    tabelle_.SetzeWert(z, 0, s.server);
    tabelle_.SetzeWert(z, 1, s.username);
    tabelle_.SetzeWert(z, 2, "");
    tabelle_.SetzeWert(z, 3, s.email);
    tabelle_.SetzeWert(z, 4, s.name);
    // The password comes before the file, so a refusal here needs only the table copy put back;
    // the file has not been touched.
    if (!passwortSpeichern(s.server, s.passwort)) {
      tabelle_ = vorher;
      return {false, "Das Passwort des News Servers konnte nicht gespeichert werden !"};
    }
    tabelle_.SpeichereDatei();
    index_ = z;
  } catch (const core::EStruckturdaten& e) {
    tabelle_ = vorher;  // the table stays as the file has it
    return {false, e.what()};
  }
  return {true, "News Server wurde hinzugefügt."};
}

NewsServerErgebnis NewsServerListe::Loeschen(const std::string& server) {
  const auto vorher = tabelle_;
  try {
    zeilenEntfernen(server);
    tabelle_.SpeichereDatei();
  } catch (const core::EStruckturdaten& e) {
    tabelle_ = vorher;
    return {false, e.what()};
  }
  // The password goes only after the file was written, so a failed write keeps both the row and
  // its password.
  if (!server.empty()) passwortLoeschen(server);
  index_ = -1;
  return {true, "News Server wurde gelöscht."};
}

}  // namespace zelvarin::services
