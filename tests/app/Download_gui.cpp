// The whole program path through the window: an NZB chosen in the open
// dialog, the start button, the run on its worker thread against the scripted
// news server on loopback, and every row and byte checked afterwards.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <QPlainTextEdit>

#include <fstream>

#include "Fensterfixture.h"
#include "app/protocol/LogMemo.h"
#include "app/protocol/ProtokollTab.h"
#include "app/transfer/TransferModell.h"
#include "core/run/Zeitvorgaben.h"
#include "support/Dateien.h"
#include "support/NzbBuilder.h"
#include "support/TestNewsServer.h"
#include "support/YencEncoder.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

// Each posten() call feeds three places under one name: the articles go to the server, their
// description to nzb_ and the source bytes to quellen_. A test can therefore compare what lands on
// disk with what was posted.
class DownloadTest : public Fensterfixture {
 protected:
  void SetUp() override {
    Fensterfixture::SetUp();
    vorher_ = core::zeitvorgaben();
    // Scales the default time limits to a fiftieth, so a wait of 10 s would take 200 ms. The
    // values are global, hence the copy in vorher_ that TearDown puts back.
    core::setzeZeitvorgaben(core::skaliert(core::Zeitvorgaben{}, 0.02));
    // The server's port is known only at run time, so it is added here to the usual ones. This has
    // to happen before the first call of fenster(), which builds the engine from leitungen_.
    leitungen_.ports = {{{std::stoi(server_.port()), false}, {80, false}, {443, true}, {563, true}}};
  }
  void TearDown() override {
    // The base class destroys the window and the engine first, so no run is left when the time
    // limits change back.
    Fensterfixture::TearDown();
    core::setzeZeitvorgaben(vorher_);
  }
  void posten(const std::string& name, const std::string& daten) {
    NzbDatei d;
    d.subject = "\"" + name + "\" yEnc";
    const auto teile = yencEncodeFile(name, daten, 20000, 128, true);
    for (std::size_t t = 0; t < teile.size(); ++t) {
      const std::string id = name + "." + std::to_string(t + 1) + "@zelvarin.test";
      // The segment and the article must carry the same id, or the server could not find the body
      // asked for. Numbers count from 1 while t counts from 0. The declared size is 20000 whatever
      // the real length, even for a file of 5 bytes.
      d.segments.push_back({id, 20000, static_cast<int>(t + 1)});
      server_.artikel({id, "Subject: " + name + "\r\n", teile[t]});
    }
    nzb_.push_back(d);
    quellen_[name] = daten;
  }
  // A job of one larger file in an NZB on disk whose bodies trickle in, so a
  // run is still busy when the test acts on it.
  fs::path langsamerAuftrag(unsigned saat) {
    posten("gross.bin", zufallsBytes(400000, saat));
    const fs::path datei = home_.path() / "nzb" / "auftrag.nzb";
    fs::create_directories(datei.parent_path());
    nzbSchreiben(datei, nzb_);
    TestRegel langsam;
    // At 2000 bytes per 5 ms, the 400000 bytes need about 200 pauses, roughly one second on one
    // line or half a second on two. That is the time a test has to act on the running job.
    langsam.tropfenPause = std::chrono::milliseconds(5);
    langsam.tropfenBytes = 2000;
    server_.regel("BODY", langsam);
    return datei;
  }
  // The account of the test server with two lines.
  void kontoSetzen() {
    // Both callers do this after the window's first showing, because that showing reloads the
    // settings and would overwrite values set earlier.
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.HostName = server_.host();
      e.Port = std::stoi(server_.port());
      e.Username = "nutzer";
      e.Password = "geheim";
      e.TarifLeitungen = 2;
    });
  }
  std::optional<std::string> ausgabe(const std::string& name) const {
    std::error_code ec;
    const fs::path download = core::einstellungen()->DownloadVerzeichnis;
    // With the error_code a missing download folder gives the end iterator at once, so the result
    // is no value rather than an exception. The search goes through subfolders and takes the first
    // file of that name.
    for (auto it = fs::recursive_directory_iterator(download, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename() == name) {
        std::ifstream in(it->path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
    return std::nullopt;
  }

  TestNewsServer server_;
  core::Zeitvorgaben vorher_;
  std::vector<NzbDatei> nzb_;
  std::map<std::string, std::string> quellen_;
};

TEST_F(DownloadTest, AnNzbLoadedThroughTheWindowIsDownloadedToTheSourceBytes) {
  posten("eins.bin", zufallsBytes(150000, 1));
  posten("zwei.bin", zufallsBytes(61000, 2));
  posten("drei.bin", zufallsBytes(5, 3));
  const fs::path datei = home_.path() / "nzb" / "auftrag.nzb";
  fs::create_directories(datei.parent_path());
  nzbSchreiben(datei, nzb_);

  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();  // its first showing reloads the settings in full mode
  ereignisseVerarbeiten();
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.HostName = server_.host();
    e.Port = std::stoi(server_.port());
    e.Username = "nutzer";
    e.Password = "geheim";
    e.TarifLeitungen = 4;
    e.DownloadCenter = false;  // finished rows stay in the list
  });
  QString ordner;
  fenster().rueckfragen.oeffnen = [&](const QString&, const QString& o, const QString&, bool) {
    ordner = o;
    return QStringList{QString::fromStdString(datei.string())};
  };
  kind<QToolButton>("cmdNZBImport")->click();
  EXPECT_EQ(ordner.toStdString(), (home_.path() / "nzb").string() + "/");
  auto* modell = kind<QAbstractItemView>("txtXMLAusgabe")->model();
  ASSERT_TRUE(ereignisseBis([&] { return modell->rowCount() == 3; }));
  // What the view is told of the last row's status cell: the decode's end
  // status must reach it as a change, not only through some other repaint.
  std::vector<QString> gemeldet;
  QObject::connect(modell, &QAbstractItemModel::dataChanged, [&](const QModelIndex& von, const QModelIndex& bis) {
    if (von.row() <= 2 && bis.row() >= 2 && von.column() <= app::TransferModell::Status &&
        bis.column() >= app::TransferModell::Status)
      gemeldet.push_back(modell->index(2, app::TransferModell::Status).data().toString());
  });

  // The import frees the transfer controls once it has ended, which may come
  // after its rows are shown; a click on a disabled button does nothing.
  ASSERT_TRUE(ereignisseBis([&] { return kind<QWidget>("cmdXMLDownload")->isEnabled(); }));
  kind<QToolButton>("cmdXMLDownload")->click();
  ASSERT_TRUE(ereignisseBis([&] { return engine_->laeuft(); }, 3000));
  ASSERT_TRUE(ereignisseBis([&] { return !kind<QWidget>("cmdXMLDownload")->isEnabled() || !engine_->laeuft(); }));
  ASSERT_TRUE(ereignisseBis([&] { return !engine_->laeuft(); }, 60000));
  ereignisseVerarbeiten();
  ASSERT_TRUE(ereignisseBis([&] { return !gemeldet.empty() && gemeldet.back() == "Download erfolgreich"; }, 2000))
      << (gemeldet.empty() ? "keine Meldung" : gemeldet.back().toStdString());

  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(modell->index(i, app::TransferModell::Status).data().toString(), "Download erfolgreich") << i;
  for (const auto& [name, daten] : quellen_) {
    const auto inhalt = ausgabe(name);
    ASSERT_TRUE(inhalt) << name;
    EXPECT_EQ(*inhalt, daten) << name;
  }
  // The end was told, and the window is free for the next job.
  EXPECT_FALSE(dialoge_.empty());
  EXPECT_TRUE(kind<QWidget>("cmdXMLDownload")->isEnabled());
  EXPECT_FALSE(kind<QWidget>("cmdXMLAbort")->isEnabled());
  EXPECT_TRUE(fenster().protokoll()->memo(core::kHauptLog)->toPlainText().contains("Beginne mit dem Download"));
}

TEST_F(DownloadTest, AStandbyStopsTheRunningJobAndTheResumeStartsItAgain) {
  const fs::path datei = langsamerAuftrag(4);

  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  ereignisseVerarbeiten();
  kontoSetzen();
  kind<QToolButton>("cmdXMLDownloadShut")->click();
  EXPECT_TRUE(engine_->herunterfahrenAngefordert());
  kind<QToolButton>("cmdXMLDownloadShut")->click();
  EXPECT_FALSE(engine_->herunterfahrenAngefordert());
  fenster().DateienUebernehmen({QString::fromStdString(datei.string())});
  engine_->importAbwarten();  // the file is parsed on the engine's import thread
  ASSERT_TRUE(engine_->downloadStarten());
  ASSERT_TRUE(ereignisseBis([&] { return server_.befehle().size() > 8; }, 10000));

  fenster().StandbyBeginnt();
  EXPECT_FALSE(engine_->laeuft());
  EXPECT_TRUE(ereignisseBis([&] {
    return fenster().protokoll()->memo(core::kHauptLog)->toPlainText().contains(
        "Der Rechner geht in den Standby Betrieb. Download wird unterbrochen !");
  }));
  auto* start = kind<QTimer>("tmrBeginDownload");
  EXPECT_FALSE(start->isActive());
  fenster().StandbyEndet();
  EXPECT_TRUE(start->isActive());
  start->stop();
  EXPECT_TRUE(ereignisseBis([&] {
    return fenster().protokoll()->memo(core::kHauptLog)->toPlainText().contains(
        "Der PC wird aus dem Standby Betrieb gebootet. Der Download wird fortgesetzt !");
  }));
  // A second resume without a standby in between starts nothing.
  fenster().StandbyEndet();
  EXPECT_FALSE(start->isActive());
}

TEST_F(DownloadTest, TheProgramEndsWhileARunIsActiveWithoutWaitingForAnAnswer) {
  const fs::path datei = langsamerAuftrag(5);
  einstellung("Disclaimer", "");  // closing then asks nothing and stops nothing
  ASSERT_TRUE(fenster().FormCreate());
  fenster().show();
  ereignisseVerarbeiten();
  kontoSetzen();
  fenster().DateienUebernehmen({QString::fromStdString(datei.string())});
  engine_->importAbwarten();  // the file is parsed on the engine's import thread
  ASSERT_TRUE(engine_->downloadStarten());
  ASSERT_TRUE(ereignisseBis([&] { return server_.befehle().size() > 8; }, 10000));
  EXPECT_TRUE(fenster().close());
  const auto beginn = std::chrono::steady_clock::now();
  fenster_.reset();
  engine_.reset();  // stops the run; its ending's question gets the default
  EXPECT_LT(std::chrono::steady_clock::now() - beginn, std::chrono::seconds(30));
}

}  // namespace
}  // namespace zelvarin::test
