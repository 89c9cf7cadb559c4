// The main program's update check against a real FTP server on loopback.
#include "services/OnlineUpdate.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"
#include "support/UpdateSignierer.h"

namespace zelvarin::services {
namespace {

std::string lies(const std::filesystem::path& p) { return test::dateiInhalt(p); }

namespace fs = std::filesystem;
using test::TestFtpServer;


// Records what the user sees and answers the questions from a script.
struct Benutzer : OnlineUpdateDialog {
  // Status lines, messages and questions share one list, each with a prefix for its kind, so a
  // test can check their order relative to each other.
  std::vector<std::string> gesehen;
  std::deque<bool> antworten;
  void status(const std::string& t) override {
    if (!t.empty()) gesehen.push_back("status " + t);
  }
  void splashVerbergen() override { gesehen.push_back("splash weg"); }
  void meldung(Art art, const std::string&, const std::string& t) override {
    // The title is ignored, and any kind other than Fehler is recorded as "info".
    gesehen.push_back((art == Art::Fehler ? "fehler " : "info ") + t);
  }
  bool frage(const std::string&, const std::string& t) override {
    gesehen.push_back("frage " + t);
    // With no scripted answer left the reply is No, so an unexpected question cannot start an
    // update but is still recorded.
    const bool ja = !antworten.empty() && antworten.front();
    if (!antworten.empty()) antworten.pop_front();
    return ja;
  }
};

// These constants include the prefix that Benutzer adds, so they compare directly with its
// entries.
constexpr const char* kPruefen = "status Prüfen ob ein Update vorliegt...";
constexpr const char* kFehlgeschlagen = "status Prüfen ob ein Update vorliegt ist fehlgeschlagen !";
constexpr const char* kFrageProgramm = "frage Es liegt ein Update des Zelvarins vor. Möchten Sie es jetzt herunterladen ?";
constexpr const char* kFrageSkins = "frage Es liegt ein Update des Skinsystems vor. Möchten Sie es jetzt herunterladen ?";
constexpr const char* kFrageHilfe = "frage Es liegt ein Update der Hilfe vor. Möchten Sie es jetzt herunterladen ?";

// Fixture for whole update checks. anbieten() publishes a version file and starts the server;
// umgebung() then builds the environment, whose callbacks write into the fixture's members instead
// of touching the system. Call them in that order, because the account is copied from the running
// server.
class OnlineUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    // The installed and the offered updater differ in content, so reading the installed file shows
    // whether it was replaced.
    test::dateiAnlegen(install_ / "Updater", "alter Updater");
    test::dateiAnlegen(home_ / "Updater", "neuer Updater");
  }
  // A server offering these four versions, signed with the configured key.
  void anbieten(const std::string& versionsDatei) {
    test::dateiAnlegen(home_ / "GUpdate.txt", versionsDatei);
    // The list is signed after the version file is written and before the server starts. A file
    // changed after this step no longer matches its signature.
    signierer_.listeSchreiben(home_.path());
    server_ = std::make_unique<TestFtpServer>(home_.path());
  }
  OnlineUpdateUmgebung umgebung() {
    OnlineUpdateUmgebung u;
    // Without a server the account keeps its default values, and the test has to fill in host and
    // port itself.
    if (server_) u.konto.ftp = server_->konto();
    u.konto.schluessel = signierer_.oeffentlich();
    u.limits = {std::chrono::seconds(30), std::chrono::seconds(30)};
    u.updaterPfad = install_ / "Updater";
    // Reads the member at the time of the call, so a test can change an installed version between
    // two checks.
    u.versionenLaden = [this] { return installiert_; };
    u.updaterVersionSpeichern = [this](const std::string& v) { gespeichert_ = v; };
    // No process is started: the arguments are recorded and success is returned.
    u.starten = [this](const fs::path& p, const std::vector<std::string>& a) {
      EXPECT_EQ(p, install_ / "Updater");
      gestartet_.push_back(a);
      return true;
    };
    // Adds up the requested time instead of sleeping, which keeps the tests fast and the wait
    // measurable.
    u.warten = [this](std::chrono::milliseconds ms) { gewartet_ += ms; };
    return u;
  }

  test::TempDir home_, install_;
  test::UpdateSignierer signierer_;
  std::unique_ptr<TestFtpServer> server_;
  // The order is updater, help, skins. The program's own version, 1203, is not among them and
  // shows up in the expected updater arguments.
  InstallierteVersionen installiert_{"0002", "0003", "0004"};
  std::string gespeichert_;
  std::vector<std::vector<std::string>> gestartet_;
  std::chrono::milliseconds gewartet_{0};
  Benutzer benutzer_;
};

TEST_F(OnlineUpdateTest, EqualVersionsAskNothing) {
  // The lines are updater, program, help and skins. Versions compare as numbers, so "2" equals the
  // installed "0002" and "04" equals "0004", and CR LF endings are accepted.
  anbieten("2\r\n1203\r\n0003\r\n04\r\n");
  const auto e = OnlineUpdate(umgebung(), benutzer_);
  EXPECT_EQ(e.text, kKeinUpdate);
  EXPECT_FALSE(e.updaterGestartet);
  EXPECT_EQ(benutzer_.gesehen, std::vector<std::string>{kPruefen});
  EXPECT_TRUE(gestartet_.empty());
}

TEST_F(OnlineUpdateTest, ANewerUpdaterIsInstalledWithoutAskingAndItsVersionStored) {
  // Just the updater is newer, 3 against 2. It is replaced without a question, and its version is
  // stored as the text from the file.
  anbieten("0003\n1203\n0003\n0004\n");
  const auto e = OnlineUpdate(umgebung(), benutzer_);
  EXPECT_EQ(e.text, "");
  EXPECT_FALSE(e.updaterGestartet);
  EXPECT_EQ(lies(install_ / "Updater"), "neuer Updater");
  EXPECT_EQ(gespeichert_, "0003");
  // The splash screen must go before the first message appears, and the exact list also shows that
  // no question was asked.
  EXPECT_EQ(benutzer_.gesehen,
            (std::vector<std::string>{
                kPruefen, "splash weg",
                "info Es liegt ein Update des Zelvarin Updateprogramms vor. Dieses wird nun heruntergeladen !",
                "status Update des Zelvarin Updateprogramms wird heruntergeladen. Bitte haben Sie ein wenig Geduld !",
                "info Download des Zelvarin Updateprogramms war erfolgreich !"}));
}

TEST_F(OnlineUpdateTest, ATamperedUpdaterIsNotInstalledAndTheCheckGoesOn) {
  anbieten("0003\n1204\n0003\n0004\n");
  // The file is swapped after anbieten() has signed it, so the download no longer matches the
  // signed list.
  test::dateiAnlegen(home_ / "Updater", "fremder Updater");
  benutzer_.antworten = {false};
  OnlineUpdate(umgebung(), benutzer_);
  EXPECT_EQ(lies(install_ / "Updater"), "alter Updater");
  // The new version number must not be stored when the old updater stays in place.
  EXPECT_EQ(gespeichert_, "");
  EXPECT_NE(std::find(benutzer_.gesehen.begin(), benutzer_.gesehen.end(),
                      "fehler Fehler beim Update des Zelvarin Updateprogramms (Herunterladen der Updater.exe "
                      "fehlgeschlagen) !"),
            benutzer_.gesehen.end());
  // The program is offered as 1204, so its question at the end proves that the failed updater did
  // not stop the check.
  EXPECT_EQ(benutzer_.gesehen.back(), kFrageProgramm);
}

TEST_F(OnlineUpdateTest, QuestionsComeInTheirOrderAndStartTheUpdaterWithSixVersions) {
  struct Fall {
    const char* versionen;
    std::deque<bool> antworten;
    std::vector<std::string> fragen;
    // gestartet says whether the updater ran, programmEndet whether the main program must close
    // for it. They differ when just the help is updated.
    bool gestartet, programmEndet;
    std::chrono::milliseconds wartezeit;
    std::string text;
  };
  // Installed are program 1203, help 3 and skins 4. In the second case 1204 is newer and declined,
  // help is equal and not asked about, and skins 5 is accepted. In the last case 10000 must beat
  // 1203, which holds for numbers but not for a comparison as text.
  const std::vector<Fall> faelle = {
      // A newer program, Yes: the program must end.
      {"2\n1204\n3\n4\n", {true}, {kFrageProgramm}, true, true, std::chrono::milliseconds(2000), ""},
      // A newer program, No, newer skins, Yes.
      {"2\n1204\n3\n5\n", {false, true}, {kFrageProgramm, kFrageSkins}, true, true, std::chrono::milliseconds(2000), ""},
      // Only help, Yes: the program keeps running, with no wait.
      {"2\n1203\n4\n4\n", {true}, {kFrageHilfe}, true, false, std::chrono::milliseconds(0), ""},
      // Only help, No.
      {"2\n1203\n4\n4\n", {false}, {kFrageHilfe}, false, false, std::chrono::milliseconds(0), kKeinUpdate},
      // Everything newer, No to all three.
      {"2\n10000\n4\n5\n", {false, false, false}, {kFrageProgramm, kFrageSkins, kFrageHilfe}, false, false,
       std::chrono::milliseconds(0), kKeinUpdate},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.versionen);
    anbieten(f.versionen);
    // A fresh user and cleared records for each case, otherwise the questions and starts of the
    // previous one would be counted again.
    benutzer_ = Benutzer{};
    benutzer_.antworten = f.antworten;
    gestartet_.clear();
    gewartet_ = std::chrono::milliseconds(0);
    const auto e = OnlineUpdate(umgebung(), benutzer_);
    std::vector<std::string> fragen;
    for (const auto& g : benutzer_.gesehen)
      if (g.starts_with("frage ")) fragen.push_back(g);
    EXPECT_EQ(fragen, f.fragen);
    // The flag in the result tells the caller to end the program. For a help update it stays false
    // although the updater was started.
    EXPECT_EQ(e.updaterGestartet, f.programmEndet);
    EXPECT_EQ(e.text, f.text);
    EXPECT_EQ(gewartet_, f.wartezeit);
    ASSERT_EQ(gestartet_.size(), f.gestartet ? 1u : 0u);
    if (f.gestartet) {
      auto online = *versionsDateiLesen(f.versionen);
      // The order of the arguments is fixed: installed program and help, online program and help,
      // then installed and online skins. The online values come from the parser, so they have the
      // form it gives them.
      EXPECT_EQ(gestartet_[0], (std::vector<std::string>{"1203", "0003", online.programm, online.hilfe, "0004",
                                                         online.skins}));
    }
  }
}

TEST_F(OnlineUpdateTest, ABrokenOrMissingVersionFileOrServerFailsTheCheckQuietly) {
  // One line too few, a web page, and a third line that is not a number. Two of them offer a newer
  // program, so using a half-valid file would raise a question.
  const std::vector<std::string> dateien = {"0002\n1204\n0003\n", "<html>Fehler</html>\n", "2\n1204\nx\n4\n"};
  for (const auto& inhalt : dateien) {
    SCOPED_TRACE(inhalt);
    anbieten(inhalt);
    benutzer_ = Benutzer{};
    const auto e = OnlineUpdate(umgebung(), benutzer_);
    EXPECT_EQ(e.text, kKeinUpdate);
    // Comparing the whole list shows that a failed check leaves two status lines and no message or
    // question.
    EXPECT_EQ(benutzer_.gesehen, (std::vector<std::string>{kPruefen, kFehlgeschlagen}));
  }
  // An installed version that is not a number.
  anbieten("2\n1204\n3\n4\n");
  // One unreadable installed version fails the whole check, even though the offered program is
  // newer.
  installiert_.hilfe = "abc";
  benutzer_ = Benutzer{};
  EXPECT_EQ(OnlineUpdate(umgebung(), benutzer_).text, kKeinUpdate);
  EXPECT_EQ(benutzer_.gesehen.back(), kFehlgeschlagen);
  // Restored so that the cases below cannot fail for this reason instead of their own.
  installiert_.hilfe = "0003";

  // The version file missing from the server, a bad signature, no server.
  fs::remove(home_ / "GUpdate.txt");
  benutzer_ = Benutzer{};
  EXPECT_EQ(OnlineUpdate(umgebung(), benutzer_).text, kKeinUpdate);
  EXPECT_EQ(benutzer_.gesehen.back(), kFehlgeschlagen);
  anbieten("2\n1204\n3\n4\n");
  auto fremd = umgebung();
  // A new signer has a different key, so the list signed by the fixture's signer must be rejected.
  fremd.konto.schluessel = test::UpdateSignierer().oeffentlich();
  benutzer_ = Benutzer{};
  EXPECT_EQ(OnlineUpdate(fremd, benutzer_).text, kKeinUpdate);
  EXPECT_EQ(benutzer_.gesehen.back(), kFehlgeschlagen);
  // The server is stopped before umgebung() is called; the account then points to a loopback port
  // where no test server listens.
  server_.reset();
  auto weg = umgebung();
  weg.konto.ftp.host = "127.0.0.1";
  weg.konto.ftp.port = 1;
  benutzer_ = Benutzer{};
  EXPECT_EQ(OnlineUpdate(weg, benutzer_).text, kKeinUpdate);
  EXPECT_EQ(benutzer_.gesehen, (std::vector<std::string>{kPruefen, kFehlgeschlagen}));
  // gestartet_ is not cleared anywhere in this test, so this one check covers all the cases above.
  EXPECT_TRUE(gestartet_.empty());
}

}  // namespace
}  // namespace zelvarin::services
