#include "app/shell/Programmstart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Fensterfixture.h"
#include "core/queue/Auftragsdatei.h"
#include "support/Kindprozess.h"
#include "support/NzbBuilder.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

class ProgrammstartTest : public Fensterfixture {};

TEST_F(ProgrammstartTest, AnExceptionWhileTheWindowIsCreatedEndsTheStartQuietlyWithAGermanMessage) {
  einstellung("Disclaimer", "yes");
  // The newsreader's server table cannot be read: a folder stands in its place.
  const fs::path liste = home_.data() / "Zelvarin" / "CacheReader" / "NewsServer.lst";
  fs::create_directories(liste);
  std::vector<std::string> meldungen;
  app::ProgrammStartOptionen o;
  o.meldungZeigen = [&](const std::string& t) { meldungen.push_back(t); };
  EXPECT_EQ(app::ProgrammStart(o), 1);
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_TRUE(meldungen[0].starts_with("Beim Start von Zelvarin ist ein Fehler aufgetreten")) << meldungen[0];
  EXPECT_NE(meldungen[0].find("NewsServer.lst"), std::string::npos) << meldungen[0];
  const fs::path gesichert = home_.path() / "hauptlog.txt";
  ASSERT_TRUE(core::LogsSpeichern(gesichert, core::kHauptLog));
  std::ifstream log(gesichert);
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("Beim Start von Zelvarin ist ein Fehler aufgetreten"), std::string::npos) << text;
  // The splash was marked done: it closes once its time is over.
  auto splash = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmSplash" && w->isVisible()) return true;
    return false;
  };
  EXPECT_TRUE(ereignisseBis([&] { return !splash(); }, 10000));
}

TEST(ProgrammTexte, TheTermsTheHistoryAndTheHelpLieWhereTheProgramLooks) {
  const fs::path programm = fs::path(ZELVARIN_PROGRAMM).parent_path();
  auto lies = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  };
  EXPECT_NE(lies(programm / "Daten" / "Lizenz.txt").find("Nutzungsbedingungen für Zelvarin"), std::string::npos);
  EXPECT_NE(lies(programm / "Daten" / "Histrorie.txt").find("Version 1.2.0.3"), std::string::npos);
  const std::string hilfe = lies(programm / "Help" / "ZelvarinHilfe.pdf");
  EXPECT_TRUE(hilfe.starts_with("%PDF-")) << hilfe.substr(0, 16);
  EXPECT_NE(hilfe.find("/Type /Page"), std::string::npos);
}

// Takes the documents the window asks the desktop to open.
class Oeffner : public QObject {
  Q_OBJECT
 public:
  std::vector<fs::path> geoeffnet;
 public slots:
  void oeffnen(const QUrl& url) { geoeffnet.emplace_back(url.toLocalFile().toStdString()); }
};

TEST_F(ProgrammstartTest, EveryEntryOfTheHelpMenuOpensAHelpDocumentThatIsShipped) {
  ASSERT_TRUE(fenster().FormCreate());
  Oeffner oeffner;
  QDesktopServices::setUrlHandler("file", &oeffner, "oeffnen");
  for (const char* eintrag : {"Hilfe1", "HilfeBrovaCommunity1", "HilfeBrovoSuchmaschine1",
                              "HilfeBrovoNZBPoolSuchmaschine1", "HilfeBrovoDownloadManager1", "HilfeTicketsystem1"}) {
    QAction* a = kind<QAction>(eintrag);
    ASSERT_NE(a, nullptr) << eintrag;
    a->trigger();
  }
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(oeffner.geoeffnet.size(), 6u);
  // The tests run beside their own folder; the documents lie in "Help" beside the program.
  const fs::path hilfe = fs::path(ZELVARIN_PROGRAMM).parent_path() / "Help";
  for (const fs::path& p : oeffner.geoeffnet) {
    EXPECT_EQ(p.parent_path().filename(), "Help") << p;
    std::ifstream f(hilfe / p.filename(), std::ios::binary);
    std::string kopf(5, '\0');
    f.read(kopf.data(), 5);
    EXPECT_EQ(kopf, "%PDF-") << p.filename() << " is not shipped";
  }
}

// Hands `pfad` and everything below it to uid/gid 65534.
void anFremden(const fs::path& pfad) {
  ASSERT_EQ(::lchown(pfad.c_str(), 65534, 65534), 0) << pfad;
  if (!fs::is_directory(pfad) || fs::is_symlink(pfad)) return;
  for (const auto& e : fs::recursive_directory_iterator(pfad)) {
    ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
  }
}

std::vector<std::string> inhalt(const fs::path& ordner) {
  std::vector<std::string> namen;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) namen.push_back(fs::relative(e.path(), ordner).string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

// The program as an installed package runs it: from a folder its user
// cannot write. Its job is autosaved in the user's data folder and nothing is
// written beside the program.
TEST_F(ProgrammstartTest, TheProgramRunsFromAReadOnlyFolderAndAutosavesInTheUsersDataFolder) {
  const bool root = ::geteuid() == 0;
  ::chmod(home_.path().c_str(), 0755);
  const fs::path programm = home_.path() / "programm";
  fs::create_directories(programm);
  fs::copy_file(ZELVARIN_PROGRAMM, programm / "zelvarin");
  ::chmod((programm / "zelvarin").c_str(), 0755);
  ::chmod(programm.c_str(), 0555);
  const auto vorher = inhalt(programm);

  einstellung("Disclaimer", "yes");
  einstellung("Modus", "0");  // beginner mode: the handed file's job starts, and a run's start autosaves
  einstellung("HostName", "127.0.0.1");
  einstellung("Port", "1");
  // The job folder as an earlier version stored it: the program folder.
  setze(platform::kSchluesselVerzeichnis, "ZVR-Pfad", programm.string() + "/");
  const fs::path nzb = home_.path() / "nzb" / "job.nzb";
  fs::create_directories(nzb.parent_path());
  nzbSchreiben(nzb, nzbDateien(1, 2));
  const fs::path laufzeit = home_.path() / "run";
  fs::create_directories(laufzeit);
  ::chmod(laufzeit.c_str(), 0700);
  std::vector<std::string> argv{(programm / "zelvarin").string(), nzb.string()};
  if (root) {
    // Root writes anywhere: the program runs as another user, for whom the
    // folder is read-only.
    for (const char* ordner : {"config", "data", "nzb", "run"}) anFremden(home_.path() / ordner);
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  test::Kindprozess zelvarin(argv, {"HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + home_.config().string(),
                                    "XDG_DATA_HOME=" + home_.data().string(), "XDG_RUNTIME_DIR=" + laufzeit.string(),
                                    "QT_QPA_PLATFORM=offscreen", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  const fs::path autosave = home_.data() / "Zelvarin" / "automatic.zvr";
  for (int i = 0; i < 600 && !fs::exists(autosave); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  zelvarin.signal(SIGKILL);
  const auto ende = zelvarin.warten(std::chrono::seconds(10));
  ASSERT_TRUE(fs::exists(autosave)) << ende.fehler;
  core::TTransferListe liste;
  core::TransferlisteLaden(liste, autosave);
  EXPECT_EQ(liste.Count(), 1);
  EXPECT_EQ(inhalt(programm), vorher);
}

}  // namespace
}  // namespace zelvarin::test

#include "Programmstart_gui.moc"
