/*
 * Tests the way of the settings from the store file into the snapshot in memory and back,
 * including defaults, unreadable values, scrambled credentials and the keyring. EinstellungenLaden
 * fills the snapshot and writes the store back, aendereEinstellungen and setzeEinstellungen change
 * the snapshot, and EinstellungenSpeichern stores it. The snapshot, the event receiver and the
 * keyring are shared by the whole process, so the fixture sets them before each test and resets
 * them afterwards, with a temporary home for the store. The keyring is written by a worker, so a
 * test waits for it before it looks at the result.
 */
#include "core/base/Einstellungen.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

#include "core/base/Logging.h"
#include "core/base/PasswortAblage.h"
#include "core/run/Ereignisse.h"
#include "platform/registry.h"
#include "platform/secrets.h"
#include "support/TempDir.h"

namespace zelvarin::core {
namespace {

using platform::kSchluesselSettings;
using platform::kSchluesselSilentDownload;
using platform::kSchluesselUpdate;
using platform::kSchluesselVerzeichnis;
using platform::Registry;

// Keeps the lines of the main log so that tests can count warnings. The lock is there because
// lines may come from another thread than the one that counts.
class Hauptlog : public Ereignisse {
 public:
  void memoZeile(int memo, const std::string& zeile) override {
    std::lock_guard lock(m_);
    if (memo == kHauptLog) zeilen_.push_back(zeile);
  }
  // How many main-log lines hold `teil`.
  int zaehle(std::string_view teil) {
    std::lock_guard lock(m_);
    int n = 0;
    // Adds 0 or 1 per line, so a line that holds the text twice still counts once.
    for (const auto& z : zeilen_) n += z.find(teil) != std::string::npos;
    return n;
  }

 private:
  std::mutex m_;
  std::vector<std::string> zeilen_;
};

// A keyring in memory. Built with false it behaves like one that does not answer: reading gives
// nothing, and saving keeps nothing and returns false. The map has no lock, so tests look into it
// after waiting for the worker.
class FakeBund : public platform::Schluesselbund {
 public:
  explicit FakeBund(bool da) : da_(da) {}
  bool verfuegbar() override { return da_; }
  std::optional<std::string> lesen(const std::string& name) override {
    // Asks with contains first, because operator[] would add an empty entry for an unknown name
    // and a later contains would then find it.
    if (!da_ || !werte.contains(name)) return std::nullopt;
    return werte[name];
  }
  bool speichern(const std::string& name, const std::string& passwort) override {
    // Counts each attempt, refused ones included, so that a test can tell whether a password was
    // sent again.
    ++speicherungen;
    if (da_) werte[name] = passwort;
    return da_;
  }
  bool loeschen(const std::string& name) override {
    werte.erase(name);
    return da_;
  }
  std::map<std::string, std::string> werte;
  int speicherungen = 0;

 private:
  bool da_;
};

class EinstellungenTest : public ::testing::Test {
 protected:
  // The log is set first so that it receives whatever the steps after it and the test report. A
  // test starts without a keyring and has to ask for one with mitBund.
  void SetUp() override {
    setzeEreignisse(log);
    keinBund();
    setzeEinstellungen({});
  }
  void TearDown() override {
    // The keyring's worker ends what a load or save queued before this
    // home and its store go away.
    EXPECT_TRUE(PasswortAbwarten(std::chrono::seconds(30)));
    platform::setzeSchluesselbund(std::make_shared<FakeBund>(false));
    setzeEreignisse(nullptr);
    // Tests without this fixture read the same snapshot, so no values may stay behind.
    setzeEinstellungen({});
  }
  void keinBund() { platform::setzeSchluesselbund(std::make_shared<FakeBund>(false)); }
  // The keyring's worker has done what the load or write-back queued.
  static void bundAbwarten() { ASSERT_TRUE(PasswortAbwarten(std::chrono::seconds(10))); }
  // The test and the platform share one object, so the test can look at what was stored. Call it
  // before EinstellungenLaden, so that the load already meets this keyring.
  std::shared_ptr<FakeBund> mitBund() {
    auto b = std::make_shared<FakeBund>(true);
    platform::setzeSchluesselbund(b);
    return b;
  }
  // What is in the store file now (read by a store of its own, as another
  // process would).
  std::optional<std::string> gespeichert(std::string_view schluessel, std::string_view name) {
    return Registry(platform::registryOrdner()).lesen(schluessel, name);
  }
  // Writes to the store past the snapshot, as another program would. The running settings do not
  // change until the next load.
  void speichere(std::string_view schluessel, std::string_view name, std::string_view wert) {
    Registry(platform::registryOrdner()).aendern([&](platform::RegistryInhalt& i) { i.schreiben(schluessel, name, wert); });
  }

  test::ScopedHome home;
  std::shared_ptr<Hauptlog> log = std::make_shared<Hauptlog>();
};

TEST_F(EinstellungenTest, ErsterStartLegtJedenWertMitStandardAn) {
  // The home is fresh, so there is no store yet; the load has to create it and write each default.
  EinstellungenLaden();
  const std::string daten = home.data().string();
  struct Erwartet {
    std::string_view schluessel, name;
    std::string wert;
  };
  const std::vector<Erwartet> tabelle = {
      {kSchluesselSettings, "Username", ""},  {kSchluesselSettings, "Password", ""},
      {kSchluesselSettings, "Email", ""},     {kSchluesselSettings, "Port", "563"},
      {kSchluesselSettings, "HostName", ""},  {kSchluesselSettings, "PortSSL", "1"},
      {kSchluesselSettings, "Sprache", "0"},  {kSchluesselSettings, "Kurzhilfe", "0"},
      {kSchluesselSettings, "DownloadCenter", "1"}, {kSchluesselSettings, "Disclaimer", "no"},
      {kSchluesselSettings, "Page", "0-------"}, {kSchluesselSettings, "Priorität", "Normal"},
      {kSchluesselSettings, "Modus", "1"},    {kSchluesselSettings, "Logs", "1"},
      {kSchluesselSettings, "DebugModus", "0"}, {kSchluesselSettings, "Style", "Windows 10 (internal)"},
      {kSchluesselSettings, "Automatic", "20000"}, {kSchluesselSettings, "ParNRar", "0"},
      {kSchluesselSettings, "ParNRarPause", "0"}, {kSchluesselSettings, "ParDownloadPause", "0"},
      {kSchluesselSettings, "Tray", "1"},     {kSchluesselSettings, "Maximiert", "0"},
      {kSchluesselSettings, "TarifAuswahl", "Automatisch"}, {kSchluesselSettings, "TarifLeitungen", "1"},
      {kSchluesselSettings, "FormLeft", "194"}, {kSchluesselSettings, "FormTop", "107"},
      {kSchluesselSettings, "FormHeight", "842"}, {kSchluesselSettings, "FormWidth", "1043"},
      {kSchluesselSilentDownload, "Aktiviert", "0"}, {kSchluesselSilentDownload, "Verzeichnis", ""},
      {kSchluesselSilentDownload, "AutomaticZeit", "30000"}, {kSchluesselSilentDownload, "Von", "00:00:00"},
      {kSchluesselSilentDownload, "Bis", "00:00:00"}, {kSchluesselUpdate, "Help", "0000"},
      {kSchluesselUpdate, "Update", "0000"},  {kSchluesselUpdate, "Version", "1"},
      {kSchluesselUpdate, "Skins", "0000"},   {kSchluesselUpdate, "Programm", "0000"},
      {kSchluesselVerzeichnis, "Download", daten + "/Zelvarin/Download"},
      {kSchluesselVerzeichnis, "Cache", daten + "/Zelvarin/Cache"},
      {kSchluesselVerzeichnis, "ZVR-Pfad", daten + "/Zelvarin/"}, {kSchluesselVerzeichnis, "NZB-Pfad", daten + "/Zelvarin/NZB/"},
  };
  // Reads the file and not the snapshot: a default that was held in memory but not written would
  // fail here.
  for (const auto& t : tabelle) EXPECT_EQ(gespeichert(t.schluessel, t.name), t.wert) << t.name;

  const auto e = einstellungen();
  EXPECT_EQ(e->Port, 563);
  EXPECT_EQ(e->FormWidth, 1043);
  EXPECT_EQ(e->Style, "Windows 10 (internal)");
  EXPECT_EQ(e->CacheVerzeichnis, daten + "/Zelvarin/Cache");
  EXPECT_EQ(e->SilentDownloadBis, (platform::Uhrzeit{0, 0, 0}));
  // A value that is missing is not a malformed one, so a first start must not fill the log with
  // complaints.
  EXPECT_EQ(log->zaehle("keine Zahl"), 0);
}

TEST_F(EinstellungenTest, EinAlsAuftragsordnerGespeicherterProgrammordnerGiltAlsDerNeueStandard) {
  // On Linux this link names the running executable, here the test program, so its parent is what
  // the settings code sees as the program folder.
  const std::string programm = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  // Four spellings of one folder: with a slash, without, with two and with "/.". Comparing the
  // plain text would recognise one of them at most.
  for (const std::string& alt : {programm + "/", programm, programm + "//", programm + "/."}) {
    platform::RegSchreiben(kSchluesselVerzeichnis, "ZVR-Pfad", alt);
    platform::RegSchreiben(kSchluesselVerzeichnis, "NZB-Pfad", alt);
    EinstellungenLaden();
    EXPECT_EQ(einstellungen()->ZVRPfad, home.data().string() + "/Zelvarin/") << alt;
    EXPECT_EQ(einstellungen()->NZBPfad, home.data().string() + "/Zelvarin/NZB/") << alt;
  }
  // Folders below the program folder are a different case: they share its path as a prefix but are
  // not the folder itself, so a comparison by prefix would wrongly replace them.
  platform::RegSchreiben(kSchluesselVerzeichnis, "ZVR-Pfad", programm + "/eigene/");
  platform::RegSchreiben(kSchluesselVerzeichnis, "NZB-Pfad", programm + "/nzb/");
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->ZVRPfad, programm + "/eigene/") << "a folder the user chose stays";
  EXPECT_EQ(einstellungen()->NZBPfad, programm + "/nzb/") << "a folder the user chose stays";
}

TEST(TextVerwuerfeln, ZweimalGibtDenTextZurueckUndSteuerzeichenBleiben) {
  // aendertSich says whether scrambling alters the text at all. It is false for the empty text,
  // for pure control characters and for bytes that are not UTF-8.
  struct Fall {
    std::string text;
    bool aendertSich;
  };
  const std::vector<Fall> faelle = {{"", false},
                                    {"benutzer", true},
                                    {"pass\twort\n", true},
                                    {"Grüße €", true},
                                    {"emoji 😀 ok", true},
                                    {std::string("\x01\x1f", 2), false},
                                    {"\xff\xc3", false}};  // bytes that are no UTF-8 stay
  for (const auto& f : faelle) {
    const std::string v = TextVerwuerfeln(f.text);
    // Scrambling is its own inverse, so the same function serves for storing and for reading.
    EXPECT_EQ(TextVerwuerfeln(v), f.text);
    EXPECT_EQ(v != f.text, f.aendertSich) << f.text;
    // Reads as an implication: valid UTF-8 going in must come out valid, while nothing is asked of
    // input that was invalid already.
    EXPECT_TRUE(platform::isValidUtf8(v) || !platform::isValidUtf8(f.text)) << f.text;
  }
  // Codes below 32 stay in place, the others stay at 32 or above.
  const std::string v = TextVerwuerfeln("a\tb ");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], '\t');
  EXPECT_GE(static_cast<unsigned char>(v[0]), 32);
  EXPECT_GE(static_cast<unsigned char>(v[3]), 32);
  // 'a' is 0x61, and 0x61 ^ 1 = 0x60, the backtick.
  EXPECT_EQ(TextVerwuerfeln("a", 1), "`");
  // By 16-bit codes: U+00E9 ^ 19 = U+00FA; U+1F600 is D83D DE00 in UTF-16,
  // which gives D82E DE13, that is U+1BA13.
  EXPECT_EQ(TextVerwuerfeln("é", 19), "ú");
  // U+1BA13 in groups of 3, 6, 6 and 6 bits is 000 011011 101000 010011, which gives the bytes F0
  // 9B A8 93.
  EXPECT_EQ(TextVerwuerfeln("😀", 19), "\xF0\x9B\xA8\x93");
}

TEST_F(EinstellungenTest, ZugangsdatenMitTabUeberlebenSpeichernUndLaden) {
  const std::string name = "max\tmuster", passwort = "ge\theim", mail = "m@x.de";
  EinstellungenLaden();
  aendereEinstellungen([&](Einstellungen& e) {
    e.Username = name;
    e.Password = passwort;
    e.Email = mail;
  });
  EinstellungenSpeichern();
  // Stored scrambled, the tab unchanged.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Username"), TextVerwuerfeln(name));
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Password"), TextVerwuerfeln(passwort));
  // "max" has three characters, so the tab is still at index 3 after scrambling.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Username")->find('\t'), 3u);
  // Empties the snapshot, so that the values compared below can come from nowhere but the store.
  setzeEinstellungen({});
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Username, name);
  EXPECT_EQ(einstellungen()->Password, passwort);
  EXPECT_EQ(einstellungen()->Email, mail);
}

// Version "0" marks credentials that may be in plain text. The load takes them as they are, stores
// them scrambled and raises the version to "1".
TEST_F(EinstellungenTest, Version0MitKlartextWirdEinmalUmgestellt) {
  speichere(kSchluesselUpdate, "Version", "0");
  speichere(kSchluesselSettings, "Username", "alt\tname");
  speichere(kSchluesselSettings, "Password", "altpass");
  speichere(kSchluesselSettings, "Email", "alt@mail.de");
  EinstellungenLaden();
  bundAbwarten();
  EXPECT_EQ(einstellungen()->Username, "alt\tname");
  EXPECT_EQ(einstellungen()->Password, "altpass");
  EXPECT_EQ(gespeichert(kSchluesselUpdate, "Version"), "1");
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Username"), TextVerwuerfeln("alt\tname"));
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Email"), TextVerwuerfeln("alt@mail.de"));
  // The second load proves that the conversion happens once. As scrambling undoes itself,
  // converting again would put the plain text back into the store.
  setzeEinstellungen({});
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Username, "alt\tname");
  EXPECT_EQ(einstellungen()->Password, "altpass");
  EXPECT_EQ(einstellungen()->Email, "alt@mail.de");
}

// The updater writes "Version" "0" when it restores an earlier program; the
// credentials it leaves behind are still the scrambled ones.
TEST_F(EinstellungenTest, Version0NachWiederherstellungLaesstVerwuerfelteZugangsdatenLesbar) {
  EinstellungenLaden();
  aendereEinstellungen([](Einstellungen& e) {
    e.Username = "kunde";
    e.Password = "geheim";
    e.Email = "k@example.org";
  });
  EinstellungenSpeichern();
  bundAbwarten();
  // The version now says "0" while the stored texts are scrambled, so the load cannot go by the
  // version alone and has to look at the texts as well.
  speichere(kSchluesselUpdate, "Version", "0");
  setzeEinstellungen({});
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Username, "kunde");
  EXPECT_EQ(einstellungen()->Password, "geheim");
  EXPECT_EQ(einstellungen()->Email, "k@example.org");
  // Scrambled exactly once: another pass would have left "kunde" readable in the store.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Username"), TextVerwuerfeln("kunde"));

  // An earlier program that stored them in plain text again is read as plain.
  speichere(kSchluesselUpdate, "Version", "0");
  // Just the name is plain now, while the stored password is still scrambled. Name and password
  // are judged together, so the plain name makes the load take the password as plain too.
  speichere(kSchluesselSettings, "Username", "neu");
  setzeEinstellungen({});
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Username, "neu");
  EXPECT_EQ(einstellungen()->Password, TextVerwuerfeln("geheim"));  // now taken as plain, as stored
}

TEST_F(EinstellungenTest, PasswortImSchluesselbundWennEinerAntwortet) {
  auto bund = mitBund();
  // A password from a time without keyring moves into it.
  speichere(kSchluesselUpdate, "Version", "1");
  // Stored the way a machine without a keyring leaves it: scrambled, with the version already at
  // "1".
  speichere(kSchluesselSettings, "Password", TextVerwuerfeln("vorher"));
  EinstellungenLaden();
  bundAbwarten();
  EXPECT_EQ(einstellungen()->Password, "vorher");
  EXPECT_EQ(bund->werte[kPasswortImSchluesselbund], "vorher");
  // Once the keyring has the password, the store must not keep a second copy.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Password"), "");

  aendereEinstellungen([](Einstellungen& e) { e.Password = "neu\tes"; });
  EinstellungenSpeichern();
  EinstellungenSpeichern();
  bundAbwarten();
  // One call for the move during the load and one for the changed password; the second save had
  // nothing new to send.
  EXPECT_EQ(bund->speicherungen, 2);  // an unchanged password is not sent again
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Password"), "");
  setzeEinstellungen({});
  // The store field is empty at this point, so the password compared next has to come from the
  // keyring.
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Password, "neu\tes");

  aendereEinstellungen([](Einstellungen& e) { e.Password.clear(); });
  EinstellungenSpeichern();
  bundAbwarten();
  // Clearing the password removes the entry; storing an empty one would leave the name behind in
  // the keyring.
  EXPECT_FALSE(bund->werte.contains(kPasswortImSchluesselbund));
  EXPECT_EQ(log->zaehle("Schlüsselbund"), 0);
}

TEST_F(EinstellungenTest, OhneSchluesselbundVerwuerfeltImStoreMitEinerWarnung) {
  EinstellungenLaden();
  bundAbwarten();
  EXPECT_EQ(log->zaehle("Schlüsselbund"), 0);  // no password, nothing to warn about
  aendereEinstellungen([](Einstellungen& e) { e.Password = "pw"; });
  EinstellungenSpeichern();
  EinstellungenSpeichern();
  bundAbwarten();
  EinstellungenLaden();
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Password"), TextVerwuerfeln("pw"));
  EXPECT_EQ(einstellungen()->Password, "pw");
  // Two saves and another load without a keyring give one warning between them, not one each.
  EXPECT_EQ(log->zaehle("Schlüsselbund"), 1);
  // The warning must not carry the password itself into the log.
  EXPECT_EQ(log->zaehle("pw"), 0);
}

TEST_F(EinstellungenTest, StilZiffernWerdenZumStandard) {
  // Exactly the texts "0" to "3" are replaced. "02" stays, so the comparison is by text and not by
  // number, and an empty style stays empty instead of becoming the default.
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"0", "Windows 10 (internal)"}, {"1", "Windows 10 (internal)"}, {"2", "Windows 10 (internal)"},
      {"3", "Windows 10 (internal)"}, {"4", "4"}, {"Office 2019", "Office 2019"}, {"", ""}, {"02", "02"}};
  for (const auto& [gespeicherterStil, erwartet] : faelle) {
    speichere(kSchluesselSettings, "Style", gespeicherterStil);
    EinstellungenLaden();
    EXPECT_EQ(einstellungen()->Style, erwartet) << gespeicherterStil;
    // The load writes the replaced value back, without a separate save.
    EXPECT_EQ(gespeichert(kSchluesselSettings, "Style"), erwartet) << gespeicherterStil;
  }
}

TEST_F(EinstellungenTest, HilfeUndSkinsWerdenNieHerabgesetzt) {
  struct Fall {
    // The text in the store, the text held in memory, and the one that must be in the store after
    // saving.
    std::string gespeichert, gehalten, erwartet;
  };
  // The larger number wins: 5 over 3 keeps the stored text, 2 under 3 is raised. "003" and "0003"
  // are equal as numbers, so the held text is written. "abc" is no number and gives way to the
  // held text.
  const std::vector<Fall> faelle = {
      {"0005", "0003", "0005"}, {"0002", "0003", "0003"}, {"003", "0003", "0003"}, {"abc", "0003", "0003"}};
  EinstellungenLaden();
  for (const auto& f : faelle) {
    for (const char* name : {"Help", "Skins"}) {
      // Written after the load, so the save meets a value it has not seen and must compare with
      // the store and not with what was loaded.
      speichere(kSchluesselUpdate, name, f.gespeichert);  // as the updater would, while we run
      // The conditional picks the member to assign to. Wrapping "Help" in a std::string makes this
      // a comparison of texts and not of pointers.
      aendereEinstellungen([&](Einstellungen& e) { (name == std::string("Help") ? e.VersionHilfe : e.VersionSkins) = f.gehalten; });
      EinstellungenSpeichern();
      EXPECT_EQ(gespeichert(kSchluesselUpdate, name), f.erwartet) << name << " " << f.gespeichert;
    }
  }
  // Once for Help and once for Skins; the three other cases are numbers and add no line.
  EXPECT_EQ(log->zaehle("\"abc\""), 2);
}

TEST_F(EinstellungenTest, KeineZahlOderUhrzeitGiltAlsStandardMitLogzeile) {
  speichere(kSchluesselSettings, "Port", "abc");
  speichere(kSchluesselSettings, "TarifLeitungen", "");
  speichere(kSchluesselSettings, "FormLeft", "12x");
  // Digits throughout, but beyond the range of a 32-bit int (2147483647), so it counts as no
  // number instead of being cut off.
  speichere(kSchluesselSettings, "FormTop", "99999999999");
  speichere(kSchluesselSettings, "FormHeight", "-5");  // a number, taken as it is
  speichere(kSchluesselSilentDownload, "Von", "25:99");
  speichere(kSchluesselSilentDownload, "Bis", "22:30:00");
  EinstellungenLaden();
  const auto e = einstellungen();
  EXPECT_EQ(e->Port, 563);
  EXPECT_EQ(e->TarifLeitungen, 1);
  EXPECT_EQ(e->FormLeft, 194);
  EXPECT_EQ(e->FormTop, 107);
  EXPECT_EQ(e->FormHeight, -5);
  EXPECT_EQ(e->SilentDownloadVon, (platform::Uhrzeit{0, 0, 0}));
  EXPECT_EQ(e->SilentDownloadBis, (platform::Uhrzeit{22, 30, 0}));
  // "abc", the empty text, "12x" and the number that is too large. "-5" is a number and "25:99" is
  // reported as a time, so neither is among the four.
  EXPECT_EQ(log->zaehle("keine Zahl"), 4);
  EXPECT_EQ(log->zaehle("\"Port\" (\"abc\")"), 1);
  EXPECT_EQ(log->zaehle("keine Uhrzeit"), 1);
  // The write-back stores the values held.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Port"), "563");
  EXPECT_EQ(gespeichert(kSchluesselSilentDownload, "Von"), "00:00:00");
  EXPECT_EQ(gespeichert(kSchluesselSilentDownload, "Bis"), "22:30:00");
}

TEST_F(EinstellungenTest, BeschaedigterStoreGibtStandardwerteUndLogzeile) {
  const auto ordner = platform::registryOrdner();
  // An output stream does not create folders, and in a fresh home this one may not exist yet.
  std::filesystem::create_directories(ordner);
  // Looks like a setting but is not in the store's format. The load must not pick 119 out of it;
  // it reports the damage once and goes on with the defaults.
  std::ofstream(ordner / "Einstellungen.txt") << "Port=119\n";
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Port, 563);
  EXPECT_EQ(log->zaehle("beschädigt"), 1);
  // The store works again after the load: the defaults were written in place of the damaged
  // content.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Page"), "0-------");
}

TEST_F(EinstellungenTest, UnbenutzbarerStoreGibtStandardwerte) {
  // A regular file stands where the store needs its folder, so the store can be neither read nor
  // written. The snapshot still has to be filled with the defaults.
  std::ofstream(home.config() / "Zelvarin") << "kein Ordner";
  EinstellungenLaden();
  EXPECT_EQ(einstellungen()->Page, "0-------");
  EXPECT_EQ(einstellungen()->Port, 563);
  // At least one line, since both the reading and the write-back may complain.
  EXPECT_GE(log->zaehle("Einstellungen"), 1);
}

}  // namespace
}  // namespace zelvarin::core

namespace zelvarin::core {
namespace {

TEST(EinstellungenAendern, AChangeMayReadTheSettingsItChanges) {
  const std::string vorher = einstellungen()->HostName;
  // The inner call reads the snapshot from before the change. If reading waited for the lock that
  // a change holds, this line would never return.
  aendereEinstellungen([](Einstellungen& e) { e.HostName = einstellungen()->HostName + "x"; });
  EXPECT_EQ(einstellungen()->HostName, vorher + "x");
  // There is no fixture here to reset the snapshot, so the test puts the old name back itself.
  aendereEinstellungen([&](Einstellungen& e) { e.HostName = vorher; });
}

// A snapshot set while a change is under way is not overwritten by that
// change's older copy: the two take turns.
TEST(EinstellungenAendern, ASnapshotSetDuringAChangeIsNotLost) {
  // Declared outside the change because it must be joined after it: the thread waits for the
  // change to end, so joining inside would block both for good.
  std::thread setzer;
  aendereEinstellungen([&](Einstellungen& e) {
    e.HostName = "aus der Aenderung";
    setzer = std::thread([] {
      Einstellungen neu;
      neu.HostName = "gesetzt";
      setzeEinstellungen(std::move(neu));
    });
    // Gives the other thread time to reach its call while the change is still open. If it gets
    // there late, its value is still the last one set, so a slow machine cannot make the test
    // fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  setzer.join();
  EXPECT_EQ(einstellungen()->HostName, "gesetzt");
  setzeEinstellungen({});
}

}  // namespace
}  // namespace zelvarin::core

namespace zelvarin::core {
namespace {

TEST_F(EinstellungenTest, SwitchesAndChoicesAreHeldTypedAndATextOfAnotherProgramStaysAsStored) {
  const std::vector<std::pair<std::string_view, std::string_view>> gespeicherteWerte = {
      {"PortSSL", "0"},   {"Kurzhilfe", "1"},        {"Modus", "0"},        {"Priorität", "Leerlauf"},
      {"Sprache", "3"},   {"Disclaimer", "yes"},     {"ParNRarPause", "1"}, {"DownloadCenter", "0"},
      {"Logs", "7"},      {"Maximiert", "ja"},
  };
  // Goes straight into the store, so the load sees these texts as if another program had written
  // them.
  for (const auto& [name, wert] : gespeicherteWerte) speichere(kSchluesselSettings, name, wert);
  EinstellungenLaden();
  const auto e = einstellungen();
  EXPECT_FALSE(e->PortSSL);
  // Stored the other way round from PortSSL: "1" means off here.
  EXPECT_FALSE(e->Kurzhilfe);
  EXPECT_EQ(e->Modus, Benutzermodus::Beginner);
  EXPECT_EQ(e->Prioritaet, Prioritaetsstufe::Leerlauf);
  EXPECT_EQ(e->Sprache, Sprachwahl::Italienisch);
  EXPECT_EQ(e->Disclaimer, Zustimmung::Ja);
  EXPECT_EQ(e->ParNRarPause, ParRarPause::Angehalten);
  EXPECT_FALSE(e->DownloadCenter);
  // Texts the program never writes: held by the readers' rule, stored as read.
  EXPECT_FALSE(e->Logs);
  EXPECT_FALSE(e->Maximiert);
  // The load writes the store back, and even so "7" and "ja" must come through unchanged.
  for (const auto& [name, wert] : gespeicherteWerte) EXPECT_EQ(gespeichert(kSchluesselSettings, name), wert) << name;

  // A change writes the value's own text.
  aendereEinstellungen([](Einstellungen& x) {
    x.Logs = true;
    x.Maximiert = false;  // unchanged: the foreign text stays
    x.PortSSL = true;
    x.Prioritaet = Prioritaetsstufe::UeberNormal;
  });
  EinstellungenSpeichern();
  // Logs is inverted as well, so switching it on stores "0". The foreign "7" is replaced because
  // the held value really changed.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Logs"), "0");
  // The value held for "ja" was already false, so setting false again is no change and the foreign
  // text is left alone.
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Maximiert"), "ja");
  EXPECT_EQ(gespeichert(kSchluesselSettings, "PortSSL"), "1");
  EXPECT_EQ(gespeichert(kSchluesselSettings, "Priorität"), "über Normal");
}

TEST_F(EinstellungenTest, EachChangeIsToldOnceToEveryObserverUntilItsObservationEnds) {
  std::vector<int> ports;
  {
    // The observation lasts as long as this object. Leaving the block ends it, so the later change
    // to 443 must not arrive.
    EinstellungenBeobachtung beobachtung([&](const std::shared_ptr<const Einstellungen>& neu) { ports.push_back(neu->Port); });
    aendereEinstellungen([](Einstellungen& e) { e.Port = 119; });
    Einstellungen ganz;
    ganz.Port = 80;
    // Replacing the whole snapshot is reported like a change of one field, with the new snapshot
    // handed to the observer.
    setzeEinstellungen(ganz);
  }
  aendereEinstellungen([](Einstellungen& e) { e.Port = 443; });
  EXPECT_EQ(ports, (std::vector<int>{119, 80}));
}

}  // namespace
}  // namespace zelvarin::core
