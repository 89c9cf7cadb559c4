#include "app/shell/TarifAnzeige.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <mutex>

#include "Fensterfixture.h"
#include "app/shell/Hauptleiste.h"
#include "app/shell/Statusleiste.h"
#include "support/TestHttpServer.h"

namespace zelvarin::test {
namespace {

// The provider's two services on one test server: the tariff service
// answers by its "funktion", the volume page with `volumen_`; the tariff
// query may hang.
class TarifAnzeigeTest : public Fensterfixture {
 protected:
  void SetUp() override {
    Fensterfixture::SetUp();
    server_ = std::make_unique<TestHttpServer>([this](const TestHttpAnfrage& a) { return antworten(a); });
    einstellung("Username", "kunde");
    einstellung("HostName", "127.0.0.1");  // resolves to itself: a tariff host
    einstellung("VolumenAdressen", "127.0.0.2");
    einstellung("TarifWebHost", server_->adresse());
    einstellung("VolumenWebHost", server_->adresse());
    fenster().tarifZeitlimits = {std::chrono::seconds(1), std::chrono::seconds(1)};
  }
  TestHttpAntwort antworten(const TestHttpAnfrage& a) {
    std::lock_guard lock(m_);
    if (a.ziel.find("volumenanzeige.php") != std::string::npos)
      return {TestHttpAntwort::Art::Antworten, 200, "12 MB"};
    if (a.ziel.find("funktion=Leitungen") != std::string::npos) return {TestHttpAntwort::Art::Antworten, 200, "5"};
    if (tarifHaengt_) return {TestHttpAntwort::Art::Haengen, 0, ""};
    if (tarifTroepfelt_) return {TestHttpAntwort::Art::Troepfeln, 200, ""};
    return {TestHttpAntwort::Art::Antworten, 200, "Tarif: 30 Mbit Flat\r\n"};
  }
  int anfragen(const std::string& teil) const {
    int n = 0;
    for (const auto& a : server_->anfragen()) n += a.ziel.find(teil) != std::string::npos;
    return n;
  }
  QString panel0() { return fenster().statusleiste()->panel(0); }
  static std::string gespeicherteLeitungen() {
    return platform::RegLesen(platform::kSchluesselSettings, "TarifLeitungen", "");
  }

  std::mutex m_;
  bool tarifHaengt_ = false;
  bool tarifTroepfelt_ = false;
  std::unique_ptr<TestHttpServer> server_;
};

TEST_F(TarifAnzeigeTest, TheStartShowsTheTariffInTheFirstPanelAndTakesTheLinesOfTheAccount) {
  ASSERT_TRUE(fenster().FormCreate());
  ASSERT_TRUE(ereignisseBis([&] { return panel0() == "Tarif: 30 Mbit Flat"; })) << panel0().toStdString();
  // "Automatisch": the lines of the account are taken and stored.
  ASSERT_TRUE(ereignisseBis([] { return gespeicherteLeitungen() == "5"; }));
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 5);
  EXPECT_EQ(anfragen("funktion=Tarif&username=kunde"), 1);
  EXPECT_EQ(anfragen("volumenanzeige.php"), 0);
}

TEST_F(TarifAnzeigeTest, ANewHostInTheToolBarQueriesAgainAndItsVolumeReplacesTheTariff) {
  ASSERT_TRUE(fenster().FormCreate());
  ASSERT_TRUE(ereignisseBis([&] { return panel0() == "Tarif: 30 Mbit Flat"; }));
  auto* host = fenster().hauptleiste()->host();
  host->setEditText("127.0.0.2");  // one of the volume addresses
  emit fenster().hauptleiste()->hostGewechselt();
  ASSERT_TRUE(ereignisseBis([&] { return panel0() == "Restvolumen : 12 MB"; })) << panel0().toStdString();
  // "12 MB" allows one line; the display stores it after the tool bar's own store.
  ASSERT_TRUE(ereignisseBis([] { return gespeicherteLeitungen() == "1"; }));
  EXPECT_EQ(platform::RegLesen(platform::kSchluesselSettings, "HostName", ""), "127.0.0.2");
  // Two volume queries of the display and one of the line update.
  ASSERT_TRUE(ereignisseBis([&] { return anfragen("volumenanzeige.php?name=kunde") == 3; }));

  // Only a change other than in letter case asks again.
  emit fenster().hauptleiste()->hostGewechselt();
  EXPECT_FALSE(ereignisseBis([&] { return anfragen("volumenanzeige.php") > 3; }, 500));
}

TEST_F(TarifAnzeigeTest, ANewUserNameQueriesAgainWithThatAccount) {
  ASSERT_TRUE(fenster().FormCreate());
  ASSERT_TRUE(ereignisseBis([&] { return anfragen("funktion=Tarif&username=kunde") == 1; }));
  fenster().hauptleiste()->benutzer()->setText("neuer kunde");
  emit fenster().hauptleiste()->benutzer()->editingFinished();
  ASSERT_TRUE(ereignisseBis([&] { return anfragen("funktion=Tarif&username=neuer%20kunde") == 1; }));
  ASSERT_TRUE(ereignisseBis([&] { return panel0() == "Tarif: 30 Mbit Flat"; }));
}

TEST_F(TarifAnzeigeTest, AHangingServiceLeavesTheWindowResponsiveUntilItsTimeOutShowsNA) {
  tarifHaengt_ = true;
  ASSERT_TRUE(fenster().FormCreate());
  // The query hangs on its worker while the GUI thread goes on.
  ASSERT_TRUE(ereignisseBis([&] { return anfragen("funktion=Tarif") == 1; }));
  bool getickt = false;
  QTimer::singleShot(0, [&] { getickt = true; });
  EXPECT_TRUE(ereignisseBis([&] { return getickt && panel0() == "Tarif:"; })) << panel0().toStdString();
  EXPECT_TRUE(ereignisseBis([&] { return panel0() == "Tarif: N/A"; })) << panel0().toStdString();
}

TEST_F(TarifAnzeigeTest, ClosingTheWindowDuringATariffQueryThatDripsEndsTheQueryAtOnce) {
  tarifTroepfelt_ = true;
  // The program's own limits: without the abort the close would wait a
  // minute for each request of the sequence.
  fenster().tarifZeitlimits = services::kTarifZeitlimits;
  ASSERT_TRUE(fenster().FormCreate());
  ASSERT_TRUE(ereignisseBis([&] { return anfragen("funktion=Tarif") == 1; }));
  ereignisseBis([] { return false; }, 300);  // the body is dripping now

  const auto vorher = std::chrono::steady_clock::now();
  fenster_.reset();
  engine_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::seconds(20));
  // No later request of the sequence went out.
  EXPECT_EQ(server_->anfragen().size(), 1u);
}

}  // namespace
}  // namespace zelvarin::test
