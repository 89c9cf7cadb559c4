#include "core/base/Einstellungen.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/base/Logging.h"
#include "core/base/PasswortAblage.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace zelvarin::core {
namespace {

using platform::RegistryInhalt;

std::mutex mutex_;
// Serialises the writers of the snapshot (changes and whole replacements),
// so no change writes back a copy older than a snapshot set meanwhile.
std::mutex schreiber_;
std::shared_ptr<const Einstellungen>& aktuelle() {
  static std::shared_ptr<const Einstellungen> e = std::make_shared<const Einstellungen>();
  return e;
}

// The observers of changes; calls run under this lock, so an observation
// ends only after its running call. Never destroyed: the keyring's worker
// may report a change while the process ends.
struct Beobachter {
  std::mutex m;
  int naechste = 0;
  std::vector<std::pair<int, EinstellungenBeobachter>> liste;
};
Beobachter& beobachterListe() {
  static Beobachter* const b = new Beobachter;
  return *b;
}

void geaendert(const std::shared_ptr<const Einstellungen>& neu) {
  Beobachter& b = beobachterListe();
  std::lock_guard lock(b.m);
  for (const auto& [nummer, f] : b.liste) f(neu);
}

// Notices of the store (a broken file moved aside, a failed write) go to the
// main log.
const bool meldungenImLog = [] {
  platform::Registry::setzeMeldung([](const std::string& m) { HauptLogZeile(m); });
  return true;
}();

// The default job folder, with a trailing separator.
std::string auftragsOrdner() { return (platform::datenOrdner() / "Zelvarin").string() + "/"; }
// The default folder of the NZB dialogs and of the browser tabs' NZB
// downloads, with a trailing separator: the program folder is read-only.
std::string nzbOrdner() { return (platform::datenOrdner() / "Zelvarin" / "NZB").string() + "/"; }

bool istProgrammOrdner(const std::string& ordner) {
  const auto ohneTrenner = [](const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return !ordner.empty() && ohneTrenner(ordner) == ohneTrenner(platform::programmOrdner());
}

// --- the table ---------------------------------------------------------------

enum class Art {
  Text,        // held as stored
  Zahl,        // decimal text, held as an integer
  Zeit,        // "HH:mm:ss", held as a time of day
  Zugang,      // stored scrambled, held in plain text
  Stil,        // the skin name; the old digit texts mean the default
  Version,     // a version that the write-back never lowers
  NichtGehalten,  // read (and so created), not held; the write-back writes "1"
  NurSchreiben,   // not read by the load, written by the write-back
  Wahl,           // a switch or choice: one text per value
};

// A switch (bool) or choice (enumeration) as the number of its value: the
// value i is stored as texte[i]; any other stored text is held as `sonst`.
struct Wahl {
  std::vector<std::string_view> texte;
  int sonst = 0;
  std::function<int(const Einstellungen&)> holen;
  std::function<void(Einstellungen&, int)> setzen;
};

struct Feld {
  std::string_view schluessel;
  std::string_view name;
  Art art;
  std::string standard;
  std::string Einstellungen::*text = nullptr;
  int Einstellungen::*zahl = nullptr;
  platform::Uhrzeit Einstellungen::*zeit = nullptr;
  Wahl wahl{};
};

template <class T>
Feld wahl(std::string_view k, std::string_view n, T Einstellungen::*f, std::vector<std::string_view> texte, T sonst) {
  const T standard = Einstellungen{}.*f;
  Feld feld{k, n, Art::Wahl, std::string(texte.at(static_cast<std::size_t>(standard)))};
  feld.wahl = {std::move(texte), static_cast<int>(sonst),
               [f](const Einstellungen& e) { return static_cast<int>(e.*f); },
               [f](Einstellungen& e, int i) { e.*f = static_cast<T>(i); }};
  return feld;
}
// The usual switch: "1" on, "0" off, any other text as `sonst`.
Feld schalter(std::string_view k, std::string_view n, bool Einstellungen::*f, bool sonst = false) {
  return wahl<bool>(k, n, f, {"0", "1"}, sonst);
}

Feld txt(std::string_view k, std::string_view n, std::string s, std::string Einstellungen::*f, Art a = Art::Text) {
  return {k, n, a, std::move(s), f};
}
Feld zahl(std::string_view k, std::string_view n, std::string s, int Einstellungen::*f) {
  return {k, n, Art::Zahl, std::move(s), nullptr, f};
}
Feld zeit(std::string_view k, std::string_view n, platform::Uhrzeit Einstellungen::*f) {
  return {k, n, Art::Zeit, "00:00:00", nullptr, nullptr, f};
}

constexpr std::string_view kStilStandard = "Windows 10 (internal)";
// Not a value of the original table: the fingerprint of the credentials as
// the write-back stored them, so that a later "Version" "0" (written by the
// updater when it restores an earlier program) does not make scrambled texts
// count as plain ones.
constexpr std::string_view kFingerabdruck = "Verwuerfelt";

// Every stored value in the order the load reads it.
std::vector<Feld> tabelle() {
  using E = Einstellungen;
  constexpr auto S = platform::kSchluesselSettings;
  constexpr auto D = platform::kSchluesselSilentDownload;
  constexpr auto U = platform::kSchluesselUpdate;
  constexpr auto V = platform::kSchluesselVerzeichnis;
  const std::string daten = platform::datenOrdner().string();
  // Jobs and the autosave are the user's own: never in the program folder,
  // which is read-only once installed and shared by every user.
  const std::string auftraege = auftragsOrdner();
  return {
      txt(S, "Username", "", &E::Username, Art::Zugang),
      txt(S, "Password", "", &E::Password, Art::Zugang),
      txt(S, "Email", "", &E::Email, Art::Zugang),
      zahl(S, "Port", "563", &E::Port),
      txt(S, "HostName", "", &E::HostName),
      // Only "0" lets the reconnection rotate the port.
      schalter(S, "PortSSL", &E::PortSSL, true),
      wahl<Sprachwahl>(S, "Sprache", &E::Sprache, {"0", "1", "2", "3", "4"}, Sprachwahl::Deutsch),
      // "0": the short help is shown.
      wahl<bool>(S, "Kurzhilfe", &E::Kurzhilfe, {"1", "0"}, false),
      schalter(S, "DownloadCenter", &E::DownloadCenter),
      wahl<Zustimmung>(S, "Disclaimer", &E::Disclaimer, {"no", "yes"}, Zustimmung::Unbestimmt),
      txt(S, "Page", "0-------", &E::Page),
      wahl<Prioritaetsstufe>(S, "Priorität", &E::Prioritaet,
                             {"über Normal", "Normal", "unter Normal", "niedrig", "Leerlauf"},
                             Prioritaetsstufe::Normal),
      wahl<Benutzermodus>(S, "Modus", &E::Modus, {"0", "1"}, Benutzermodus::Unbestimmt),
      // "0": the lines' log lines are shown too.
      wahl<bool>(S, "Logs", &E::Logs, {"1", "0"}, false),
      schalter(S, "DebugModus", &E::DebugModus),
      txt(S, "Style", std::string(kStilStandard), &E::Style, Art::Stil),
      txt(S, "Automatic", "20000", &E::Automatic),
      schalter(S, "ParNRar", &E::ParNRar),
      wahl<ParRarPause>(S, "ParNRarPause", &E::ParNRarPause, {"0", "1"}, ParRarPause::Unbestimmt),
      schalter(S, "ParDownloadPause", &E::ParDownloadPause),
      schalter(S, "Tray", &E::Tray),
      schalter(S, "Maximiert", &E::Maximiert),
      txt(S, "TarifAuswahl", "Automatisch", &E::TarifAuswahl),
      zahl(S, "TarifLeitungen", "1", &E::TarifLeitungen),
      zahl(S, "FormLeft", "194", &E::FormLeft),
      zahl(S, "FormTop", "107", &E::FormTop),
      zahl(S, "FormHeight", "842", &E::FormHeight),
      zahl(S, "FormWidth", "1043", &E::FormWidth),
      txt(S, "EigeneNewsHosts", Einstellungen{}.EigeneNewsHosts, &E::EigeneNewsHosts),
      txt(S, "HostsHauptfamilie", Einstellungen{}.HostsHauptfamilie, &E::HostsHauptfamilie),
      txt(S, "HostMarkeA", Einstellungen{}.HostMarkeA, &E::HostMarkeA),
      txt(S, "HostMarkeB", Einstellungen{}.HostMarkeB, &E::HostMarkeB),
      txt(S, "HostMarkeC", Einstellungen{}.HostMarkeC, &E::HostMarkeC),
      txt(S, "TarifWebHost", Einstellungen{}.TarifWebHost, &E::TarifWebHost),
      txt(S, "VolumenWebHost", Einstellungen{}.VolumenWebHost, &E::VolumenWebHost),
      txt(S, "VolumenAdressen", Einstellungen{}.VolumenAdressen, &E::VolumenAdressen),
      txt(S, "ResellerMarkeA", Einstellungen{}.ResellerMarkeA, &E::ResellerMarkeA),
      txt(S, "ResellerEigen", Einstellungen{}.ResellerEigen, &E::ResellerEigen),
      // Any text but "0" arms the watch folder's timer.
      schalter(D, "Aktiviert", &E::SilentDownloadAktiviert, true),
      txt(D, "Verzeichnis", "", &E::SilentDownloadVerzeichnis),
      txt(D, "AutomaticZeit", "30000", &E::AutomaticZeit),
      zeit(D, "Von", &E::SilentDownloadVon),
      zeit(D, "Bis", &E::SilentDownloadBis),
      txt(U, "Help", "0000", &E::VersionHilfe, Art::Version),
      txt(U, "Update", "0000", &E::VersionUpdater),
      {U, "Version", Art::NichtGehalten, "0"},
      txt(U, "Skins", "0000", &E::VersionSkins, Art::Version),
      txt(U, "Programm", "0000", &E::VersionProgramm, Art::NurSchreiben),
      txt(V, "Download", daten + "/Zelvarin/Download", &E::DownloadVerzeichnis),
      txt(V, "Cache", daten + "/Zelvarin/Cache", &E::CacheVerzeichnis),
      txt(V, "ZVR-Pfad", auftraege, &E::ZVRPfad),
      txt(V, "NZB-Pfad", nzbOrdner(), &E::NZBPfad),
  };
}

std::optional<int> alsZahl(std::string_view s) {
  auto n = platform::parseInt(s);
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// FNV-1a over the three stored texts, each with its length in front.
std::string fingerabdruck(const std::string& u, const std::string& p, const std::string& e) {
  std::uint64_t h = 14695981039346656037ull;
  const auto dazu = [&h](std::string_view s) {
    const std::string teil = std::to_string(s.size()) + ":" + std::string(s);
    for (unsigned char c : teil) h = (h ^ c) * 1099511628211ull;
  };
  dazu(u);
  dazu(p);
  dazu(e);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 0xF];
  return out;
}

// Reads the values of the table from `inhalt` into `e` (missing ones are
// created there); log lines for unusable values go to `log`.
void werteLesen(RegistryInhalt& inhalt, Einstellungen& e, std::vector<std::string>& log) {
  std::string version;
  std::string gespeichert[3];  // the credentials as stored
  int zugang = 0;
  for (const Feld& f : tabelle()) {
    if (f.art == Art::NurSchreiben) continue;
    const std::string wert = inhalt.lesenOderAnlegen(f.schluessel, f.name, f.standard);
    switch (f.art) {
      case Art::Text:
      case Art::Version:
        e.*f.text = wert;
        break;
      case Art::Stil:
        e.*f.text = (wert == "0" || wert == "1" || wert == "2" || wert == "3") ? f.standard : wert;
        break;
      case Art::Zugang:
        gespeichert[zugang++] = wert;
        break;
      case Art::NichtGehalten:
        version = wert;
        break;
      case Art::Zahl:
        if (auto n = alsZahl(wert)) {
          e.*f.zahl = *n;
        } else {
          e.*f.zahl = *alsZahl(f.standard);
          log.push_back("Der gespeicherte Wert \"" + std::string(f.name) + "\" (\"" + wert +
                        "\") ist keine Zahl; es gilt \"" + f.standard + "\".");
        }
        break;
      case Art::Zeit:
        if (auto t = platform::parseUhrzeit(wert)) {
          e.*f.zeit = *t;
        } else {
          e.*f.zeit = *platform::parseUhrzeit(f.standard);
          log.push_back("Der gespeicherte Wert \"" + std::string(f.name) + "\" (\"" + wert +
                        "\") ist keine Uhrzeit; es gilt \"" + f.standard + "\".");
        }
        break;
      case Art::Wahl: {
        const auto& t = f.wahl.texte;
        const auto it = std::find(t.begin(), t.end(), wert);
        if (it != t.end()) {
          f.wahl.setzen(e, static_cast<int>(it - t.begin()));
          e.Fremdtexte.erase(std::string(f.name));
        } else {
          f.wahl.setzen(e, f.wahl.sonst);
          e.Fremdtexte[std::string(f.name)] = wert;
        }
        break;
      }
      case Art::NurSchreiben:
        break;
    }
  }
  // Earlier versions kept jobs and NZB files in the program folder: such a
  // value means the default now.
  if (istProgrammOrdner(e.ZVRPfad)) e.ZVRPfad = auftragsOrdner();
  if (istProgrammOrdner(e.NZBPfad)) e.NZBPfad = nzbOrdner();
  // "Version" "0" says the credentials are stored in plain text, unless
  // they are exactly what the write-back stored scrambled.
  const auto abdruck = inhalt.lesen(platform::kSchluesselUpdate, kFingerabdruck);
  const bool verwuerfelt =
      version != "0" || (abdruck && *abdruck == fingerabdruck(gespeichert[0], gespeichert[1], gespeichert[2]));
  std::string* ziele[3] = {&e.Username, &e.Password, &e.Email};
  for (int i = 0; i < 3; ++i) *ziele[i] = verwuerfelt ? TextVerwuerfeln(gespeichert[i]) : gespeichert[i];
}

// The text of a switch or choice: a foreign text read from the store while
// the value is still what it was read as, else the value's own text.
std::string wahlText(const Feld& f, const Einstellungen& e) {
  const int i = f.wahl.holen(e);
  if (const auto it = e.Fremdtexte.find(f.name); it != e.Fremdtexte.end() && i == f.wahl.sonst) return it->second;
  if (i < 0 || i >= static_cast<int>(f.wahl.texte.size())) return f.standard;
  return std::string(f.wahl.texte[static_cast<std::size_t>(i)]);
}

// The larger of the stored and the held version; the held text when equal.
// A stored text that is not a number counts as lower.
std::string hoehereVersion(const Feld& f, const std::string& gespeichert, const std::string& gehalten,
                           std::vector<std::string>& log) {
  const auto a = alsZahl(gespeichert), b = alsZahl(gehalten);
  if (!a)
    log.push_back("Der gespeicherte Wert \"" + std::string(f.name) + "\" (\"" + gespeichert +
                  "\") ist keine Zahl; es gilt \"" + gehalten + "\".");
  if (a && (!b || *a > *b)) return gespeichert;
  return gehalten;
}

// `passwortImBund`: the password's field stays empty, as the keyring is
// known to hold the password.
void werteSchreiben(RegistryInhalt& inhalt, const Einstellungen& e, bool passwortImBund,
                    std::vector<std::string>& log) {
  std::string gespeichert[3];
  int zugang = 0;
  for (const Feld& f : tabelle()) {
    std::string wert;
    switch (f.art) {
      case Art::Text:
      case Art::Stil:
      case Art::NurSchreiben:
        wert = e.*f.text;
        break;
      case Art::Zugang:
        wert = (f.text == &Einstellungen::Password && passwortImBund) ? "" : TextVerwuerfeln(e.*f.text);
        gespeichert[zugang++] = wert;
        break;
      case Art::Zahl:
        wert = std::to_string(e.*f.zahl);
        break;
      case Art::Zeit:
        wert = platform::formatUhrzeit(e.*f.zeit);
        break;
      case Art::Version:
        wert = hoehereVersion(f, inhalt.lesenOderAnlegen(f.schluessel, f.name, f.standard), e.*f.text, log);
        break;
      case Art::NichtGehalten:
        wert = "1";
        break;
      case Art::Wahl:
        wert = wahlText(f, e);
        break;
    }
    inhalt.schreiben(f.schluessel, f.name, wert);
  }
  inhalt.schreiben(platform::kSchluesselUpdate, kFingerabdruck,
                   fingerabdruck(gespeichert[0], gespeichert[1], gespeichert[2]));
}

// Writes the password's field as it belongs where the password went, once
// the keyring has answered. Only a store in the scrambled form the
// write-back left is touched (another program may have stored plain texts
// meanwhile), and its fingerprint follows the new field.
void passwortFeldSchreiben(RegistryInhalt& inhalt, const std::string& passwort, bool imBund) {
  constexpr auto S = platform::kSchluesselSettings;
  constexpr auto U = platform::kSchluesselUpdate;
  const std::string user = inhalt.lesen(S, "Username").value_or("");
  const std::string email = inhalt.lesen(S, "Email").value_or("");
  const auto abdruck = inhalt.lesen(U, kFingerabdruck);
  const bool unserAbdruck =
      abdruck && *abdruck == fingerabdruck(user, inhalt.lesen(S, "Password").value_or(""), email);
  if (!unserAbdruck && inhalt.lesen(U, "Version").value_or("0") == "0") return;
  const std::string wert = imBund ? std::string() : TextVerwuerfeln(passwort);
  inhalt.schreiben(S, "Password", wert);
  if (unserAbdruck) inhalt.schreiben(U, kFingerabdruck, fingerabdruck(user, wert, email));
}

// The write-back; `passwortAblegen` false leaves the keyring alone (the load
// does while it reads the password from there).
void speichern(bool passwortAblegen) {
  const auto e = einstellungen();
  // Until the keyring has taken a new password, the store keeps it scrambled
  // as without a keyring; the keyring's worker then empties the field.
  const bool imBund = bekannterPasswortPlatz(e->Password) == PasswortPlatz::Schluesselbund;
  std::vector<std::string> log;
  platform::benutzerRegistry()->aendern([&](RegistryInhalt& inhalt) { werteSchreiben(inhalt, *e, imBund, log); });
  for (const auto& zeile : log) HauptLogZeile(zeile);
  // The keyring itself only on its worker; the field follows its answer.
  if (!passwortAblegen) return;
  // The store as it is now: the worker looks up no folder of its own.
  PasswortAblegenLassen(e->Password, [store = platform::benutzerRegistry()](const std::string& passwort,
                                                                           bool imSchluesselbund) {
    store->aendern([&](RegistryInhalt& inhalt) { passwortFeldSchreiben(inhalt, passwort, imSchluesselbund); });
  });
}

}  // namespace

// Works on the UTF-8 bytes directly: the exclusive-or touches the low five
// bits of a 16-bit code, which lie in the last byte of its UTF-8 form; of a
// character beyond the 16-bit range both halves of its UTF-16 pair are
// combined, which are also bits 10 to 14 of the character, held in the two
// bytes before the last.
std::string TextVerwuerfeln(std::string_view text, int schluessel) {
  const auto k = static_cast<unsigned char>(schluessel & 0x1F);
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    const std::size_t laenge = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (laenge == 0 || i + laenge > out.size() || !platform::isValidUtf8(std::string_view(out).substr(i, laenge))) {
      ++i;  // not UTF-8: the byte stays as it is
      continue;
    }
    if (laenge > 1 || b >= 32) out[i + laenge - 1] = static_cast<char>(out[i + laenge - 1] ^ k);
    if (laenge == 4) {
      out[i + 2] = static_cast<char>(out[i + 2] ^ ((k & 0x3) << 4));
      out[i + 1] = static_cast<char>(out[i + 1] ^ (k >> 2));
    }
    i += laenge;
  }
  return out;
}

void EinstellungenLaden() {
  Einstellungen e = *einstellungen();
  std::vector<std::string> log;
  bool gelesen = false;
  platform::benutzerRegistry()->aendern([&](RegistryInhalt& inhalt) {
    gelesen = true;
    werteLesen(inhalt, e, log);
  });
  if (!gelesen) {
    // The store cannot be used at all: the program goes on with defaults.
    RegistryInhalt leer;
    werteLesen(leer, e, log);
  }
  for (const auto& zeile : log) HauptLogZeile(zeile);
  // A password the store does not hold lives in the keyring: what this
  // process already knows of it is used at once, else it is read on the
  // keyring's worker and arrives as a change of the settings.
  if (e.Password.empty()) e.Password = bekanntesPasswort().value_or("");
  const bool lesen = e.Password.empty();
  setzeEinstellungen(std::move(e));
  if (lesen) PasswortLesenLassen();
  speichern(!lesen);
}

void EinstellungenSpeichern() { speichern(true); }

std::shared_ptr<const Einstellungen> einstellungen() {
  std::lock_guard lock(mutex_);
  return aktuelle();
}

void aendereEinstellungen(const std::function<void(Einstellungen&)>& aenderung) {
  // Changes run one after the other, but outside the readers' lock: a change
  // that logs (and so reads the settings) must not wait on itself. The
  // observers hear of it in the same order.
  std::lock_guard reihe(schreiber_);
  std::shared_ptr<const Einstellungen> kopie;
  {
    auto neu = std::make_shared<Einstellungen>(*einstellungen());
    aenderung(*neu);
    kopie = std::move(neu);
  }
  {
    std::lock_guard lock(mutex_);
    aktuelle() = kopie;
  }
  geaendert(kopie);
}

void setzeEinstellungen(Einstellungen neu) {
  std::lock_guard reihe(schreiber_);
  auto kopie = std::make_shared<const Einstellungen>(std::move(neu));
  {
    std::lock_guard lock(mutex_);
    aktuelle() = kopie;
  }
  geaendert(kopie);
}

EinstellungenBeobachtung::EinstellungenBeobachtung(EinstellungenBeobachter beobachter) {
  Beobachter& b = beobachterListe();
  std::lock_guard lock(b.m);
  nummer_ = ++b.naechste;
  b.liste.emplace_back(nummer_, std::move(beobachter));
}

EinstellungenBeobachtung::~EinstellungenBeobachtung() {
  Beobachter& b = beobachterListe();
  std::lock_guard lock(b.m);
  std::erase_if(b.liste, [this](const auto& e) { return e.first == nummer_; });
}

}  // namespace zelvarin::core
