// Fetching from the update server: only files of a validly signed list,
// only with their listed sums, and never a half file in place.
#include "services/UpdateServer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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

std::size_t dateienIn(const fs::path& ordner) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()));
}

class UpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    test::dateiAnlegen(home_ / "GUpdate.txt", "0002\r\n1204\r\n0001\r\n0001\r\n");
    test::dateiAnlegen(home_ / "zelvarin", "neues Programm");
    test::dateiAnlegen(home_ / "Skins/Air.asz", std::string(300000, 's'));
    test::dateiAnlegen(home_ / "Skins/Blue Ice.asz", "blau");
    test::dateiAnlegen(install_ / "zelvarin", "altes Programm");
    test::dateiAnlegen(install_ / "Skins/Air.asz", "alt");
  }
  UpdateKonto konto(const TestFtpServer& s, const std::string& schluessel) {
    return UpdateKonto{s.konto(), schluessel};
  }
  test::TempDir home_, install_;
  test::UpdateSignierer signierer_;
};

TEST_F(UpdateServerTest, InstallsCheckedFilesTogetherAndExecutablesRunnable) {
  signierer_.listeSchreiben(home_.path());
  TestFtpServer ftp(home_.path());
  UpdateServer server(konto(ftp, signierer_.oeffentlich()));
  ASSERT_TRUE(server.verbinden()) << server.letzterFehler();
  const auto v = server.versionenLesen();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->programm, "1204");
  EXPECT_EQ(server.groesse("Skins/Air.asz"), 300000);

  Bereitstellung neu;
  ASSERT_TRUE(server.holen("zelvarin", install_ / "zelvarin", true, neu));
  ASSERT_TRUE(server.holen("Skins/Air.asz", install_ / "Skins/Air.asz", false, neu));
  ASSERT_TRUE(server.holen("Skins/Blue Ice.asz", install_ / "Skins/Blue Ice.asz", false, neu));
  EXPECT_EQ(lies(install_ / "zelvarin"), "altes Programm") << "nothing is in place before the step ends";
  ASSERT_TRUE(neu.einsetzen());
  EXPECT_EQ(lies(install_ / "zelvarin"), "neues Programm");
  EXPECT_EQ(lies(install_ / "Skins/Blue Ice.asz"), "blau");
  struct stat st {};
  ASSERT_EQ(stat((install_ / "zelvarin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((install_ / "Skins/Air.asz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(dateienIn(install_ / "Skins"), 2u);
}

TEST_F(UpdateServerTest, ATamperedOrUnlistedFileIsNeverStaged) {
  signierer_.listeSchreiben(home_.path());
  test::dateiAnlegen(home_ / "Skins/Blue Ice.asz", "fremd");
  test::dateiAnlegen(home_ / "unbekannt", "x");
  TestFtpServer ftp(home_.path());
  UpdateServer server(konto(ftp, signierer_.oeffentlich()));
  ASSERT_TRUE(server.verbinden());
  Bereitstellung neu;
  EXPECT_FALSE(server.holen("Skins/Blue Ice.asz", install_ / "Skins/Blue Ice.asz", false, neu));
  EXPECT_FALSE(server.holen("unbekannt", install_ / "unbekannt", false, neu));
  EXPECT_TRUE(neu.leer());
  EXPECT_FALSE(fs::exists(install_ / "Skins/Blue Ice.asz"));
  EXPECT_EQ(dateienIn(install_ / "Skins"), 1u) << "no staged file is left behind";
}

TEST_F(UpdateServerTest, AServerWithoutAValidListOrSignatureIsRefused) {
  TestFtpServer ftp(home_.path());
  {
    UpdateServer server(konto(ftp, signierer_.oeffentlich()));
    EXPECT_FALSE(server.verbinden()) << "no list";
  }
  signierer_.listeSchreiben(home_.path());
  test::UpdateSignierer fremd;
  UpdateServer server(konto(ftp, fremd.oeffentlich()));
  EXPECT_FALSE(server.verbinden()) << "signed with another key";
  EXPECT_FALSE(server.versionenLesen());
  test::dateiAnlegen(home_ / "GUpdate.txt", "9999\n9999\n9999\n9999\n");
  UpdateServer richtig(konto(ftp, signierer_.oeffentlich()));
  ASSERT_TRUE(richtig.verbinden());
  EXPECT_FALSE(richtig.versionenLesen()) << "a version file changed after signing";
}

TEST_F(UpdateServerTest, AConnectionDroppedMidFileLeavesTheInstalledFileWhole) {
  signierer_.listeSchreiben(home_.path());
  test::TestFtpOptionen optionen;
  optionen.abschneiden = {{"Air.asz", 100000}};
  TestFtpServer ftp(home_.path(), optionen);
  UpdateServer server(konto(ftp, signierer_.oeffentlich()));
  ASSERT_TRUE(server.verbinden());
  {
    Bereitstellung neu;
    ASSERT_TRUE(server.holen("zelvarin", install_ / "zelvarin", true, neu));
    EXPECT_FALSE(server.holen("Skins/Air.asz", install_ / "Skins/Air.asz", false, neu));
  }
  EXPECT_EQ(lies(install_ / "zelvarin"), "altes Programm");
  EXPECT_EQ(lies(install_ / "Skins/Air.asz"), "alt");
  EXPECT_EQ(dateienIn(install_.path()), 2u);
  EXPECT_EQ(dateienIn(install_ / "Skins"), 1u);
}

}  // namespace
}  // namespace zelvarin::services
