/*
 * Exercises the settings store on real files, each test in a home folder of its own. Some tests go
 * through the free functions RegLesen and RegSchreiben, others build Registry objects on the same
 * folder, which stand for a restart or for another process. Changes run as a callback inside
 * aendern, and a newly built Registry then shows what really reached the disk. The later tests
 * cover damaged files and processes that write at the same time.
 */
#include "platform/registry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

using test::ScopedHome;
constexpr std::string_view kS = kSchluesselSettings;

std::string dateiText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modus(const std::filesystem::path& p) {
  struct stat st {};
  // If the call fails, the zeroed struct makes the result 0, which matches none of the expected
  // modes.
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// Collects the store's messages while it lives. The registered callback holds `this`, so the
// destructor has to take it out again before `zeilen` is gone.
struct Meldungen {
  std::vector<std::string> zeilen;
  Meldungen() {
    Registry::setzeMeldung([this](const std::string& m) { zeilen.push_back(m); });
  }
  ~Meldungen() { Registry::setzeMeldung(nullptr); }
};

TEST(Registry, LiegtImKonfigurationsordnerMitEigenenRechten) {
  ScopedHome home;
  RegSchreiben(kS, "HostName", "news.example");
  const auto ordner = home.config() / "Zelvarin";
  EXPECT_EQ(registryOrdner(), ordner);
  EXPECT_EQ(modus(ordner), 0700u);
  EXPECT_EQ(modus(ordner / "Einstellungen.txt"), 0600u);

  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
  setenv("XDG_CONFIG_HOME", "relativ", 1);
  EXPECT_EQ(registryOrdner(), home.path() / ".config" / "Zelvarin");
}

TEST(Registry, JederWertKommtUnveraendertZurueck) {
  ScopedHome home;
  // Starts at 1; the zero byte is covered by the "nul" entry, whose length of 9 is given because
  // the literal would otherwise end at that byte.
  std::string alleBytes;
  for (int c = 1; c < 256; ++c) alleBytes += static_cast<char>(c);
  // Each entry holds something the file format could mistake for its own syntax: separators,
  // section brackets, a text that looks like an escape, line breaks, blanks at the edges.
  const std::vector<std::string> werte = {
      "",       "a=b",        "x;y;",          "\"quoted\" 'single'", "C:\\Pfad\\mit\\",   "[Abschnitt]",
      "%41%",   "zeile1\nzeile2\r\n", "\ttab\t", std::string("nul\0mitte", 9), "Grüße € 日本", "  Leerzeichen  ",
      alleBytes};
  {
    Registry r(registryOrdner());
    ASSERT_TRUE(r.aendern([&](RegistryInhalt& i) {
      for (std::size_t n = 0; n < werte.size(); ++n) i.schreiben(kS, "Wert" + std::to_string(n), werte[n]);
      // Names may hold the separators too.
      i.schreiben(kS, "[name=mit;zeichen]", "v");
    }));
  }
  Registry frisch(registryOrdner());  // reads the file anew
  for (std::size_t n = 0; n < werte.size(); ++n)
    EXPECT_EQ(frisch.lesen(kS, "Wert" + std::to_string(n)), werte[n]) << "Wert" << n;
  EXPECT_EQ(frisch.lesen(kS, "[name=mit;zeichen]"), "v");
  // One value a line: no stored line break survives unescaped.
  const std::string text = dateiText(frisch.datei());
  // 13 values make 16 line breaks: the head line, the section line, the 13 values and the one with
  // separators in its name.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(werte.size() + 3));
}

TEST(Registry, NamenUndSchluesselOhneRuecksichtAufGrossschreibung) {
  ScopedHome home;
  RegSchreiben(kS, "Priorität", "Normal");
  // The upper-case "Ä" shows that folding case has to go beyond ASCII.
  EXPECT_EQ(RegLesen("SOFTWARE\\USENET\\ZELVARN\\SETTINGS", "PRIORITÄT", "x"), "Normal");
  // The trailing backslash must not lead to a second key.
  RegSchreiben("software\\usenet\\zelvarn\\settings\\", "priorität", "niedrig");
  auto inhalt = benutzerRegistry()->inhalt();
  ASSERT_TRUE(inhalt);
  EXPECT_EQ(inhalt->lesen(kS, "Priorität"), "niedrig");
  // Written once, under the first spelling.
  EXPECT_NE(dateiText(benutzerRegistry()->datei()).find("Priorität=niedrig"), std::string::npos);
}

TEST(Registry, RegLesenLegtFehlendeWerteMitStandardAn) {
  ScopedHome home;
  EXPECT_EQ(RegLesen(kS, "Port", "563"), "563");
  // A second store sees the value, so the read above wrote its default to the file.
  EXPECT_EQ(Registry(registryOrdner()).lesen(kS, "Port"), "563");
  RegSchreiben(kS, "Port", "119");
  EXPECT_EQ(RegLesen(kS, "Port", "563"), "119");
  EXPECT_EQ(RegLesen(kS, "Leer", ""), "");
  // An empty default is stored too: lesen gives an optional, and a missing value would not equal
  // "".
  EXPECT_EQ(Registry(registryOrdner()).lesen(kS, "Leer"), "");
}

TEST(Registry, UnbenutzbarerOrdnerGibtLeerenTextUndSchreibtNichts) {
  ScopedHome home;
  Meldungen meldungen;
  // A plain file now stands where the folder belongs, so the folder can't be created.
  std::ofstream(home.config() / "Zelvarin") << "kein Ordner";
  // Not even the default passed in comes back.
  EXPECT_EQ(RegLesen(kS, "Port", "563"), "");
  RegSchreiben(kS, "Port", "119");
  EXPECT_EQ(dateiText(home.config() / "Zelvarin"), "kein Ordner");
  EXPECT_FALSE(meldungen.zeilen.empty());
}

TEST(Registry, LiestNeuWennEinAndererProzessGeschriebenHat) {
  ScopedHome home;
  // Two stores on one folder play two processes; each may have read the file before the other
  // changes it.
  Registry wir(registryOrdner()), updater(registryOrdner());
  ASSERT_TRUE(wir.aendern([](RegistryInhalt& i) { i.schreiben(kSchluesselUpdate, "Help", "0001"); }));
  EXPECT_EQ(updater.lesen(kSchluesselUpdate, "Help"), "0001");
  ASSERT_TRUE(updater.aendern([](RegistryInhalt& i) { i.schreiben(kSchluesselUpdate, "Help", "0002"); }));
  EXPECT_EQ(wir.lesen(kSchluesselUpdate, "Help"), "0002");
  // A write of ours keeps the value the other one wrote.
  ASSERT_TRUE(wir.aendern([](RegistryInhalt& i) { i.schreiben(kSchluesselUpdate, "Skins", "0003"); }));
  EXPECT_EQ(updater.lesen(kSchluesselUpdate, "Help"), "0002");
  EXPECT_EQ(updater.lesen(kSchluesselUpdate, "Skins"), "0003");
}

TEST(Registry, UnveraenderterInhaltWirdNichtGeschrieben) {
  ScopedHome home;
  Registry r(registryOrdner());
  ASSERT_TRUE(r.aendern([](RegistryInhalt& i) { i.schreiben(kS, "A", "1"); }));
  struct stat vorher {};
  ASSERT_EQ(::stat(r.datei().c_str(), &vorher), 0);
  // "a" names the same value as "A", so this change leaves the content as it was.
  ASSERT_TRUE(r.aendern([](RegistryInhalt& i) { i.schreiben(kS, "a", "1"); }));
  struct stat nachher {};
  ASSERT_EQ(::stat(r.datei().c_str(), &nachher), 0);
  // Replacing the file with a new one would give it another inode.
  EXPECT_EQ(vorher.st_ino, nachher.st_ino);
}

TEST(Registry, BeschaedigteDateiWirdBeiseiteGelegt) {
  ScopedHome home;
  Meldungen meldungen;
  const auto ordner = registryOrdner();
  // One fault each: no head line, a value before any section, a line without "=", an escape cut
  // short, an unclosed section bracket, and a file with nothing in it.
  const std::vector<std::string> kaputt = {
      "kein Kopf\n", "Zelvarin-Registry 1\nName=ohne Schluessel\n",
      "Zelvarin-Registry 1\n[Software]\nohne Gleichheitszeichen\n", "Zelvarin-Registry 1\n[Software]\nA=%4\n",
      "Zelvarin-Registry 1\n[Software\n", ""};
  for (const auto& text : kaputt) {
    // Starts each round with an empty folder, or the count below would include files set aside
    // earlier.
    std::filesystem::remove_all(ordner);
    std::filesystem::create_directories(ordner);
    std::ofstream(ordner / "Einstellungen.txt", std::ios::binary) << text;
    meldungen.zeilen.clear();

    EXPECT_EQ(RegLesen(kS, "Port", "563"), "563") << text;
    // Exactly one message, though the call both reads the damaged file and stores the default.
    // Fatal, because the next line takes element 0.
    ASSERT_EQ(meldungen.zeilen.size(), 1u) << text;
    EXPECT_NE(meldungen.zeilen[0].find("beschädigt"), std::string::npos);
    int beiseite = 0;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
      if (e.path().filename().string().starts_with("Einstellungen.txt.defekt-")) {
        ++beiseite;
        EXPECT_EQ(dateiText(e.path()), text);
      }
    EXPECT_EQ(beiseite, 1) << text;
    // The default now stands in a new, readable file.
    EXPECT_EQ(Registry(ordner).lesen(kS, "Port"), "563");
  }
}

// Several processes change the store at once, each its own values and
// one shared counter; afterwards every value and every increment is there.
TEST(Registry, ZweiProzesseVerlierenNichtsVoneinander) {
  ScopedHome home;
  constexpr int kProzesse = 4, kWerte = 40;
  std::vector<pid_t> kinder;
  for (int p = 0; p < kProzesse; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A failed check in a child would not reach the parent, so the result travels in the exit
    // status. Leaving through _exit also keeps the child from running the destructor of `home`,
    // which it shares with the others.
    if (pid == 0) {
      Registry r(registryOrdner());
      bool ok = true;
      for (int n = 0; n < kWerte; ++n) {
        // Reading and raising the counter must happen within one change. If the read stood
        // outside, two processes could both see 7 and both write 8, and one increment would be
        // lost.
        ok &= r.aendern([&](RegistryInhalt& i) {
          i.schreiben(kS, "P" + std::to_string(p) + "W" + std::to_string(n), std::to_string(n));
          const int zaehler = std::stoi(i.lesen(kS, "Zaehler").value_or("0"));
          i.schreiben(kS, "Zaehler", std::to_string(zaehler + 1));
        });
        ok &= r.lesen(kS, "P" + std::to_string(p) + "W" + std::to_string(n)) == std::to_string(n);
      }
      ::_exit(ok ? 0 : 1);
    }
    kinder.push_back(pid);
  }
  // All children must have ended before the totals are read.
  for (pid_t pid : kinder) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry r(registryOrdner());
  for (int p = 0; p < kProzesse; ++p)
    for (int n = 0; n < kWerte; ++n)
      EXPECT_EQ(r.lesen(kS, "P" + std::to_string(p) + "W" + std::to_string(n)), std::to_string(n));
  // 4 processes with 40 increments each give 160; a smaller number means that one write replaced
  // another.
  EXPECT_EQ(r.lesen(kS, "Zaehler"), std::to_string(kProzesse * kWerte));
  // No temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(registryOrdner()))
    EXPECT_TRUE(e.path().filename() == "Einstellungen.txt" || e.path().filename() == "Einstellungen.lock")
        << e.path();
}

}  // namespace
}  // namespace zelvarin::platform
