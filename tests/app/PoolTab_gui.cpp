// The pool tab against real FTP servers on loopback: listing the pools, a
// search off the GUI thread that keeps the window responsive and can be
// aborted, fetching ticked rows through the import, and the link-list tab's
// groups, refusals and the partner's hand-shake.
#include "app/pool/PoolTab.h"

#include "services/NzbPool.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "app/links/LinkListeTab.h"
#include "app/pool/PoolErgebnisModell.h"
#include "app/pool/TfrmDatenSenden.h"
#include "app/shell/Shellhelfer.h"
#include "support/Dateien.h"
#include "support/QtUmgebung.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"
#include "support/TestHttpServer.h"

namespace zelvarin::app {
namespace {

namespace fs = std::filesystem;
using test::TestFtpServer;


class PoolTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running at all.
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
  }
  // GoogleTest calls this even after SetUp has skipped, so it must not depend on anything a test
  // body created.
  void TearDown() override { services::NZBPoolTempLoeschen(); }
  test::ScopedHome heim_;
  test::TempDir index_, pool_, links_;
};

TEST_F(PoolTabTest, ListsPoolsSearchesOffTheGuiThreadAndFetchesTickedRows) {
  const auto heute = services::PoolHeute();
  // Both ends count: k from 0 to 14 gives 15 day folders with 200 files each, 3000 in all.
  for (int k = 0; k <= 14; ++k)
    for (int i = 0; i < 200; ++i)
      test::dateiAnlegen(pool_ / "nzb" / services::PoolOrdnerName(heute - std::chrono::days(k)) / ("f" + std::to_string(i) + ".nzb"),
               "<nzb/>");
  TestFtpServer poolServer(pool_.path());
  const auto k = poolServer.konto();
  // The index line names the pool server's host, port, folder and account, so that server must
  // already be running when the line is written.
  test::dateiAnlegen(index_ / "NZBPoolIndex/NZBPoolIndex", "Pool A;" + k.host + ";" + std::to_string(k.port) + ";nzb;" +
                                                     k.benutzer + ";" + k.passwort + ";Beschreibung A;\r\n");
  TestFtpServer indexServer(index_.path());

  PoolTab::Optionen o;
  o.konten.index = indexServer.konto();
  int fragen = 0;
  // The comma counts the question and then answers yes.
  o.jaNein = [&](const QString&) { return ++fragen, true; };
  std::vector<QString> boxen;
  o.information = [&](const QString& t) { boxen.push_back(t); };
  std::vector<fs::path> importiert;
  o.importieren = [&](const fs::path& p, std::function<void()> fertig) {
    importiert.push_back(p);
    EXPECT_TRUE(fs::exists(p));  // still there while the import reads it
    fertig();
  };
  // Null until the rating part below points it at its own QPointer. The callback captures it by
  // reference and so sees the later value, but it must not run before then.
  QPointer<TfrmDatenSenden>* gezeigt = nullptr;
  o.bewertungDialog = [&](TfrmDatenSenden& d) { *gezeigt = &d; };
  PoolTab tab(o);
  tab.cmdPoolSuchenNZBClick();
  // The listing runs in the background, so its results may be read only after warten.
  tab.warten();
  EXPECT_EQ(fragen, 1);
  auto* pools = tab.findChild<QListWidget*>("lstPoolServerAuswahl");
  ASSERT_EQ(pools->count(), 1);
  EXPECT_EQ(pools->currentRow(), 0);
  EXPECT_EQ(tab.findChild<QPlainTextEdit*>("txtBewertungNZB")->toPlainText(), "Beschreibung A");

  // A whole search: the GUI thread stays responsive while rows arrive.
  qint64 spaetestens = 0;
  QElapsedTimer takt;
  QTimer uhr;
  // The longest gap between two ticks shows how long the GUI thread was held up. An idle thread
  // would tick about every 10 ms.
  uhr.setInterval(10);
  QObject::connect(&uhr, &QTimer::timeout, [&] {
    if (takt.isValid()) spaetestens = std::max(spaetestens, takt.elapsed());
    takt.restart();
  });
  uhr.start();
  tab.cmdEinsGesamtNZBClick();
  // The click handler has returned while the search is still going: abort is now possible and a
  // second search is not. After warten both buttons are back in their idle state.
  EXPECT_TRUE(tab.beschaeftigt());
  EXPECT_TRUE(tab.findChild<QToolButton*>("cmdNZBPoolAbbruch")->isEnabled());
  EXPECT_FALSE(tab.findChild<QToolButton*>("cmdPoolSuchenNZB")->isEnabled());
  tab.warten();
  uhr.stop();
  EXPECT_EQ(tab.findChild<QComboBox*>("cboTageauswahl")->currentText(), "14 Tage");
  // The choice "14 Tage" covers today and the 14 days before it, hence 15 folders and 3000 rows.
  EXPECT_EQ(tab.ergebnisse().rowCount(), 15 * 200);
  EXPECT_TRUE(tab.findChild<QToolButton*>("cmdPoolSuchenNZB")->isEnabled());
  EXPECT_FALSE(tab.findChild<QToolButton*>("cmdNZBPoolAbbruch")->isEnabled());
  EXPECT_LT(spaetestens, 1000);  // generous under load; the bench measures the real figure

  // Abbruch during a search stops it early.
  tab.cmdEinsGesamtNZBClick();
  tab.findChild<QToolButton*>("cmdNZBPoolAbbruch")->click();
  tab.warten();
  // How many rows arrive before the abort depends on timing, so any number below 3000 is accepted.
  EXPECT_LT(tab.ergebnisse().rowCount(), 15 * 200);

  // The aborted search may have left too few rows, so a full one runs before rows 0 and 5 are
  // ticked.
  tab.cmdEinsGesamtNZBClick();
  tab.warten();
  auto& m = tab.ergebnisse();
  m.setzeHaken(0, true);
  m.setzeHaken(5, true);
  tab.cmdZumDownloadNZBClick();
  tab.warten();
  EXPECT_EQ(importiert.size(), 2u);
  // A row loses its tick once it has been fetched, so another click would not fetch it again.
  EXPECT_FALSE(m.angehakt(0));
  EXPECT_FALSE(m.angehakt(5));
  EXPECT_TRUE(boxen.empty());

  // A rating: an empty text is refused in the dialog, a text is stored and closes it.
  QPointer<TfrmDatenSenden> dialog;
  // From here on the callback stores the dialog in this QPointer, which turns null by itself when
  // the dialog is deleted.
  gezeigt = &dialog;
  // The rating is written for the selected row, and the same row's path later gives the name of
  // the stored file.
  tab.findChild<QTableView*>("txtNZBAusgabe")->selectRow(0);
  const std::string pfad = m.zeile(0).pfad;
  tab.cmdBewertungSchreibenNZBClick();
  ASSERT_TRUE(dialog);
  std::vector<QString> fehler;
  dialog->fehler = [&](const QString& t) { fehler.push_back(t); };
  // The refusal leaves the dialog usable, so the same one can be filled in and sent again.
  dialog->tbtUploadClick();
  EXPECT_EQ(fehler, (std::vector<QString>{"Keine Bewertung eingegeben !"}));
  dialog->text()->setPlainText("Gut.");
  dialog->tbtUploadClick();
  tab.warten();
  // Closing may hide the dialog or delete it, and either one ends the wait.
  EXPECT_TRUE(test::ereignisseBis([&] { return !dialog || !dialog->isVisible(); }));
  // Reads the file from the folder behind the FTP server, so it proves that the upload arrived.
  const std::string datei = test::dateiInhalt(pool_ / "nzb" / services::BewertungDateiname(pfad));
  EXPECT_NE(datei.find("\r\nGut.\r\n"), std::string::npos);
}

TEST_F(PoolTabTest, LinkListFillsItsGroupsOpensOnlyWebAddressesAndShakesHandsWithThePartner) {
  test::dateiAnlegen(links_ / "Linkliste", "Foren;http://forum.example;Forum;Usa;\r\nFavoriten;http://f.example;F;Usa;\r\n"
                                 "Indexing;file:///etc/passwd;Datei;Usa;\r\n");
  TestFtpServer server(links_.path());
  // Answers every request with the same text, whatever the path. That text goes into the hash
  // expected at the end.
  test::TestHttpServer http([](const test::TestHttpAnfrage&) {
    return test::TestHttpAntwort{test::TestHttpAntwort::Art::Antworten, 200, "192.0.2.7"};
  });
  LinkListeTab tab;
  // The accounts and the favourites file must be set before LinklisteLaden uses them.
  tab.konten.linkliste = server.konto();
  tab.konten.partnerBasis = "http://" + http.adresse();
  tab.konten.partnerHost = http.adresse();
  tab.favoritenDatei = heim_.data() / "Favoriten.txt";
  test::dateiAnlegen(tab.favoritenDatei, "Favoriten;https://mein.example;Meins;Lettland;\r\nForen;http://x;X;Usa;\r\n");
  std::vector<QString> geoeffnet;
  tab.oeffnen = [&](const QString& a) { return geoeffnet.push_back(a), true; };
  tab.LinklisteLaden();
  tab.warten();
  ASSERT_EQ(tab.gruppe("Favoriten")->count(), 1);
  EXPECT_EQ(tab.gruppe("Favoriten")->item(0)->data(Qt::UserRole).toInt(), 77);
  // Both the server's list and the local file contain a Foren row, but only the server's is shown:
  // the local file does not add to this group.
  ASSERT_EQ(tab.gruppe("Foren")->count(), 1);
  EXPECT_EQ(tab.gruppe("Foren")->item(0)->text(), "http://forum.example");
  EXPECT_EQ(tab.gruppe("Foren")->item(0)->toolTip(), "Forum");

  tab.linkOeffnen("http://forum.example");
  tab.linkOeffnen(tab.gruppe("Indexing")->item(0)->text());  // never opened
  // The file: address from the Indexing group must not reach oeffnen, so one entry remains.
  EXPECT_EQ(geoeffnet, (std::vector<QString>{"http://forum.example"}));

  // The address box can be used from the start; typing alone loads nothing, Enter does.
  auto* adresse = tab.findChild<QComboBox*>("txtLinkListeAdresse");
  ASSERT_NE(adresse, nullptr);
  EXPECT_TRUE(adresse->isEnabled());
  // The typed address lies on the partner's host, which is what brings on the hand-shake.
  adresse->setEditText("http://" + QString::fromStdString(http.adresse()) + "/start");
  EXPECT_EQ(geoeffnet.size(), 1u);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The key goes to the line edit inside the combo box, where typing would take place. sendEvent
  // delivers it before returning, but the request to the partner still needs warten.
  QCoreApplication::sendEvent(adresse->lineEdit(), &enter);
  tab.warten();
  ASSERT_EQ(geoeffnet.size(), 2u);
  // The typed /start is not what gets opened. The address is rebuilt from partnerBasis, with an id
  // hashed from the text the server returned followed by partnerKonstante.
  EXPECT_EQ(geoeffnet[1].toStdString(), tab.konten.partnerBasis + "/zelv.php?id=" +
                                            MD5Text("192.0.2.7" + tab.konten.partnerKonstante));
}

}  // namespace
}  // namespace zelvarin::app
