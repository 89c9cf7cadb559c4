// The updater's flows against a real FTP server on loopback: what they put
// in place, which versions they store, and what a broken transfer, a
// tampered file or a bad signature leaves untouched.
#include "updater/UpdaterAblauf.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

#include "platform/registry.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"
#include "support/UpdateSignierer.h"

namespace zelvarin::updater {
namespace {

namespace fs = std::filesystem;
using platform::kSchluesselSettings;
using platform::kSchluesselUpdate;
using platform::RegLesen;
using test::TestFtpServer;

std::string lies(const fs::path& p) { return test::dateiInhalt(p); }

// Records what the window would show.
struct Aufzeichnung : UpdaterAnzeige {
  std::vector<std::string> status_;
  std::map<Zeile, std::string> marken;
  std::map<Kasten, bool> kaesten;
  bool countdown = false;
  std::string start;
  void status(const std::string& t) override { status_.push_back(t); }
  void sperren() override {}
  void freigeben() override {}
  void zeile(Zeile z, const std::string&, const std::string&, const std::string& m) override { marken[z] = m; }
  void ankreuzen(Kasten k, bool an) override { kaesten[k] = an; }
  void startText(const std::string& t) override { start = t; }
  void knoepfe(std::optional<bool>, std::optional<bool>) override {}
  void animation(bool) override {}
  void datei(const std::string&, std::int64_t) override {}
  void fortschritt(std::int64_t) override {}
  void countdownStarten() override { countdown = true; }
  bool sah(const std::string& t) const { return std::find(status_.begin(), status_.end(), t) != status_.end(); }
};

class UpdaterAblaufTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const fs::path s = server_.path();
    test::dateiAnlegen(s / "GUpdate.txt", "0002\r\n1204\r\n0005\r\n0006\r\n");
    test::dateiAnlegen(s / "zelvarin", "Programm 1204");
    test::dateiAnlegen(s / "zelvarin.alt", "Programm 1203");
    test::dateiAnlegen(s / "Histrorie.txt", "Historie neu");
    test::dateiAnlegen(s / "Lizenz.txt", "Lizenz neu");
    for (const auto& d : hilfeDateien()) test::dateiAnlegen(s / d.server, "neu " + d.server);
    for (const auto& d : skinDateien()) test::dateiAnlegen(s / d.server, "neu " + d.server);
    const fs::path i = install_.path();
    test::dateiAnlegen(i / "zelvarin", "Programm 1203");
    test::dateiAnlegen(i / "Help/ZelvarinHilfe.pdf", "alt");
    test::dateiAnlegen(i / "Help/Hilfe Support.pdf", "alt");
    test::dateiAnlegen(i / "Skins/Air.asz", "alt");
    platform::RegSchreiben(kSchluesselUpdate, "Programm", "1203");
    platform::RegSchreiben(kSchluesselUpdate, "Help", "0004");
    platform::RegSchreiben(kSchluesselUpdate, "Skins", "0005");
    platform::RegSchreiben(kSchluesselSettings, "Page", "01234567");
  }
  // Signs the server's files and starts the server.
  UpdaterAblauf& ablauf(test::TestFtpOptionen optionen = {}, const std::string* schluessel = nullptr) {
    signierer_.listeSchreiben(server_.path());
    ftp_ = std::make_unique<TestFtpServer>(server_.path(), optionen);
    services::UpdateKonto konto{ftp_->konto(), schluessel ? *schluessel : signierer_.oeffentlich()};
    ablauf_ = std::make_unique<UpdaterAblauf>(install_.path(), konto, anzeige_,
                                              platform::FtpZeitlimits{std::chrono::seconds(30), std::chrono::seconds(30)});
    ablauf_->RegistryVersionenLesen();
    return *ablauf_;
  }
  void sechsArgumente() {
    const std::string skinsLokal = "0005", skinsServer = "0006";
    ablauf_->argumenteUebernehmen({"1203", "0004", "1204", "0005"}, &skinsLokal, &skinsServer);
  }
  std::string ver(const char* name) { return RegLesen(kSchluesselUpdate, name, ""); }

  test::ScopedHome home_;
  test::TempDir server_, install_;
  test::UpdateSignierer signierer_;
  std::unique_ptr<TestFtpServer> ftp_;
  Aufzeichnung anzeige_;
  std::unique_ptr<UpdaterAblauf> ablauf_;
};

TEST_F(UpdaterAblaufTest, TheProgramUpdateReplacesTheProgramAndItsTextsAndRaisesItsVersion) {
  auto& a = ablauf();
  sechsArgumente();
  Auswahl auswahl;
  auswahl.programm = true;
  a.UpdateLaden(auswahl);
  EXPECT_EQ(lies(install_ / "zelvarin"), "Programm 1204");
  struct stat st {};
  ASSERT_EQ(stat((install_ / "zelvarin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(lies(install_ / "Daten/Histrorie.txt"), "Historie neu");
  EXPECT_TRUE(a.programmErsetzt());
  EXPECT_EQ(ver("Programm"), "1204");
  EXPECT_EQ(ver("Help"), "0004") << "the help box was not ticked";
  EXPECT_EQ(RegLesen(kSchluesselSettings, "Page", ""), "0-------");
  EXPECT_EQ(anzeige_.marken[Zeile::Programm], "=");
  EXPECT_EQ(anzeige_.status_.back(), "Update wurde durchgeführt. Sie können den Zelvarin Updater verlassen !!");
  EXPECT_TRUE(anzeige_.countdown);
  EXPECT_FALSE(fs::exists(install_ / "libcrypto-3.dll")) << "the system supplies the TLS libraries";
}

TEST_F(UpdaterAblaufTest, TheHelpUpdateReplacesTheWholeHelpAndDropsTheRetiredFiles) {
  auto& a = ablauf();
  sechsArgumente();
  Auswahl auswahl;
  auswahl.hilfe = true;
  a.UpdateLaden(auswahl);
  EXPECT_EQ(lies(install_ / "Help/Hilfe Support.pdf"), "neu Hilfe/Hilfe Support.pdf");
  EXPECT_TRUE(fs::exists(install_ / "Help/Hilfe Transferliste.pdf"));
  EXPECT_FALSE(fs::exists(install_ / "Help/ZelvarinHilfe.pdf"));
  EXPECT_EQ(ver("Help"), "0005");
  EXPECT_EQ(ver("Programm"), "1203");
  EXPECT_EQ(lies(install_ / "zelvarin"), "Programm 1203");
  EXPECT_FALSE(a.programmErsetzt());
}

TEST_F(UpdaterAblaufTest, ASkinMissingOnTheServerKeepsTheInstalledSkinsAndTheirVersion) {
  fs::remove(server_ / "Skins/Zest.asz");
  auto& a = ablauf();
  sechsArgumente();
  Auswahl auswahl;
  auswahl.skins = true;
  a.UpdateLaden(auswahl);
  EXPECT_TRUE(anzeige_.sah("Laden der Datei \"Zest.asz\" ist fehlgeschlagen !!"));
  EXPECT_EQ(lies(install_ / "Skins/Air.asz"), "alt");
  EXPECT_FALSE(fs::exists(install_ / "Skins/Acryl.asz"));
  EXPECT_EQ(ver("Skins"), "0005");
  EXPECT_EQ(anzeige_.marken[Zeile::Skins], "<");
}

TEST_F(UpdaterAblaufTest, AConnectionDroppedMidFileLeavesTheProgramAndItsVersion) {
  test::dateiAnlegen(server_ / "zelvarin", std::string(400000, 'p'));
  test::TestFtpOptionen optionen;
  optionen.abschneiden = {{"zelvarin", 100000}};
  auto& a = ablauf(optionen);
  sechsArgumente();
  Auswahl auswahl;
  auswahl.programm = true;
  a.UpdateLaden(auswahl);
  EXPECT_EQ(lies(install_ / "zelvarin"), "Programm 1203");
  EXPECT_EQ(ver("Programm"), "1203");
  EXPECT_FALSE(a.programmErsetzt());
  EXPECT_TRUE(anzeige_.sah("Laden der Datei \"zelvarin\" ist fehlgeschlagen !!"));
  EXPECT_EQ(std::distance(fs::directory_iterator(install_.path()), fs::directory_iterator()), 4)
      << "zelvarin, Help, Skins and Daten; no staged file left";
}

TEST_F(UpdaterAblaufTest, ATamperedFileOrABadSignatureReplacesNothing) {
  {
    auto& a = ablauf();
    test::dateiAnlegen(server_ / "Hilfe/Hilfe Support.pdf", "fremd");
    sechsArgumente();
    Auswahl auswahl;
    auswahl.hilfe = true;
    a.UpdateLaden(auswahl);
    EXPECT_EQ(lies(install_ / "Help/Hilfe Support.pdf"), "alt");
    EXPECT_TRUE(fs::exists(install_ / "Help/ZelvarinHilfe.pdf"));
    EXPECT_EQ(ver("Help"), "0004");
  }
  anzeige_ = Aufzeichnung{};
  const std::string fremd = test::UpdateSignierer().oeffentlich();
  auto& a = ablauf({}, &fremd);
  sechsArgumente();
  Auswahl alles;
  alles.programm = alles.hilfe = alles.skins = true;
  a.UpdateLaden(alles);
  EXPECT_EQ(anzeige_.status_.back(), "Laden ist fehlgeschlagen !!");
  EXPECT_EQ(lies(install_ / "zelvarin"), "Programm 1203");
  EXPECT_EQ(ver("Programm"), "1203");
  EXPECT_EQ(ver("Skins"), "0005");
}

TEST_F(UpdaterAblaufTest, TheManualCheckShowsTheMarksAndTicksWhatIsNewer) {
  auto& a = ablauf();
  a.UpdatePruefen({});
  EXPECT_EQ(anzeige_.marken[Zeile::Programm], "<");
  EXPECT_EQ(anzeige_.marken[Zeile::Hilfe], "<");
  EXPECT_EQ(anzeige_.marken[Zeile::Skins], "<");
  EXPECT_TRUE(anzeige_.kaesten[Kasten::Programm]);
  EXPECT_EQ(anzeige_.start, "Start");
  EXPECT_EQ(anzeige_.status_.back(), "Update liegt vor. Drücken Sie den Startbutton um den Download zu beginnen.");

  platform::RegSchreiben(kSchluesselUpdate, "Programm", "01204");
  platform::RegSchreiben(kSchluesselUpdate, "Help", "5");
  platform::RegSchreiben(kSchluesselUpdate, "Skins", "0006");
  anzeige_ = Aufzeichnung{};
  a.RegistryVersionenLesen();
  a.UpdatePruefen({});
  EXPECT_TRUE(anzeige_.kaesten.empty());
  EXPECT_EQ(anzeige_.status_.back(), "Es liegt kein Update vor. Sie könnnen den Zelvarin Updater verlassen.");
}

TEST_F(UpdaterAblaufTest, TheReloadMarksTheSmallInstallationCompleteOnlyWhenEverySkinArrived) {
  platform::RegSchreiben(kSchluesselUpdate, "FInstZelv", "0");
  {
    fs::rename(server_ / "Skins/Wood.asz", server_ / "Wood.asz");
    auto& a = ablauf();
    a.DateienNachladen();
    EXPECT_EQ(anzeige_.status_.back(),
              "Fehler bei dem Nachladen der benötigten Dateien. Installieren Sie den Zelvarin neu !!");
    EXPECT_EQ(ver("FInstZelv"), "0");
    EXPECT_FALSE(anzeige_.countdown);
    EXPECT_EQ(lies(install_ / "Help/Hilfe Support.pdf"), "neu Hilfe/Hilfe Support.pdf");
    fs::rename(server_ / "Wood.asz", server_ / "Skins/Wood.asz");
  }
  anzeige_ = Aufzeichnung{};
  auto& a = ablauf();
  a.DateienNachladen();
  EXPECT_EQ(anzeige_.status_.back(), "Dateien  wurden nachgeladen. Sie können den Zelvarin Updater verlassen !!");
  EXPECT_EQ(ver("FInstZelv"), "1");
  EXPECT_TRUE(anzeige_.countdown);
  EXPECT_EQ(lies(install_ / "Skins/Wood.asz"), "neu Skins/Wood.asz");
  EXPECT_EQ(lies(install_ / "Daten/Lizenz.txt"), "Lizenz neu");
  EXPECT_EQ(ver("Skins"), "0005") << "the reload keeps the stored versions";
}

}  // namespace
}  // namespace zelvarin::updater
