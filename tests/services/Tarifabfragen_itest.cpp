#include "services/Tarifabfragen.h"

#include <gtest/gtest.h>

#include <map>

#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace zelvarin::services {
namespace {

using test::TestHttpAnfrage;
using test::TestHttpAntwort;

// Answers by the query's "funktion"; a missing entry is a 404.
struct Dienst {
  std::map<std::string, TestHttpAntwort> antworten;
  TestHttpAntwort operator()(const TestHttpAnfrage& a) const {
    for (const auto& [funktion, antwort] : antworten) {
      const std::string wert = "funktion=" + funktion;
      const auto pos = a.ziel.find(wert);
      // When nothing was found this sum is meaningless, but it is used only after pos has been
      // tested.
      const auto ende = pos + wert.size();
      // The value has to end at "&" or at the end of the target, or a short name would also match
      // a longer one that begins with it.
      if (pos != std::string::npos && (ende == a.ziel.size() || a.ziel[ende] == '&')) return antwort;
    }
    return {TestHttpAntwort::Art::Antworten, 404, "nicht da"};
  }
};

TestHttpAntwort ok(std::string koerper) { return {TestHttpAntwort::Art::Antworten, 200, std::move(koerper)}; }
// The body would be a valid tariff, so a test that sees "N/A" proves that the status code is
// looked at and not just the text.
TestHttpAntwort fehler() { return {TestHttpAntwort::Art::Antworten, 500, "Tarif: 30 Mbit Flat"}; }
// Gives no reply at all, so the query ends only through its time limit. The fixture sets limits of
// 2 seconds and 500 milliseconds to keep such cases short.
TestHttpAntwort haengen() { return {TestHttpAntwort::Art::Haengen, 0, ""}; }
TestHttpAntwort schliessen() { return {TestHttpAntwort::Art::Schliessen, 0, ""}; }

class TarifabfragenTest : public ::testing::Test {
 protected:
  // `volumenHost`: the configured host resolves to a volume address.
  void starten(Dienst dienst, bool volumenHost = false, std::string tarif = "Benutzerdefiniert") {
    // The server has to exist before the settings are changed, because its address is written into
    // them.
    server_ = std::make_unique<test::TestHttpServer>(dienst);
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      // Blanks at both ends and one inside: the outer ones have to be trimmed, the inner one
      // encoded as %20.
      e.Username = "  kunde 1 ";
      e.HostName = "news.brova.example";
      e.TarifWebHost = server_->adresse();
      e.VolumenWebHost = server_->adresse();
      // The volume case resolves to the middle address, so the list has to be searched entry by
      // entry.
      e.VolumenAdressen = "192.0.2.10 192.0.2.11 192.0.2.12";
      e.TarifAuswahl = tarif;
      // A starting number that no service answer in these tests gives, so a 3 afterwards means
      // that nothing was written.
      e.TarifLeitungen = 3;
    });
    const std::string adresse = volumenHost ? "192.0.2.11" : "198.51.100.7";
    abfragen_ = std::make_unique<Tarifabfragen>([this](const std::string& t) { panels_.push_back(t); },
                                                [adresse](const std::string&) { return adresse; },
                                                platform::HttpZeitlimits{std::chrono::seconds(2), std::chrono::milliseconds(500)});
  }
  std::string letztesPanel() const { return panels_.empty() ? "" : panels_.back(); }

  test::ScopedHome home_;
  std::unique_ptr<test::TestHttpServer> server_;
  std::unique_ptr<Tarifabfragen> abfragen_;
  // starten does not empty this, so texts pile up over several calls in one test. Comparing the
  // whole list works only after the first call.
  std::vector<std::string> panels_;
};

TEST_F(TarifabfragenTest, TheTariffQueryShowsEachReplyFormAndItsFailureTexts) {
  struct Fall {
    const char* name;
    TestHttpAntwort tarif;
    TestHttpAntwort volumen;
    std::string ergebnis;
  };
  // A tariff with "Block" leads to a second query, and the remaining volume takes the place of the
  // tariff text. If that second query fails, the result is the same as for a used-up account,
  // "Restvolumen : 0,00 MB". A failed tariff query likewise looks the same as the service's own
  // N/A.
  const std::vector<Fall> faelle = {
      {"plain tariff, first line trimmed", ok("  Tarif: 30 Mbit Flat \r\nzweite Zeile"), ok(""), "Tarif: 30 Mbit Flat"},
      {"tariff service says N/A", ok("Tarif: N/A\n"), ok(""), "Tarif: N/A"},
      {"tariff service fails", fehler(), ok(""), "Tarif: N/A"},
      {"block account with volume left", ok("Tarif: 16 Mbit Block\r\n"), ok("Restvolumen : 12,50 GB\r\n"),
       "Restvolumen : 12,50 GB"},
      {"block account used up", ok("Tarif: 16 Mbit Block"), ok("Restvolumen : 0,00 MB"), "Restvolumen : 0,00 MB"},
      {"block account, volume query fails", ok("Tarif: 16 Mbit Block"), fehler(), "Restvolumen : 0,00 MB"},
      {"server closes without a reply", schliessen(), ok(""), "Tarif: N/A"},
      {"server never answers", haengen(), ok(""), "Tarif: N/A"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    starten(Dienst{{{"Tarif", f.tarif}, {"Volumen", f.volumen}}});
    EXPECT_EQ(abfragen_->TarifAbfragen(), f.ergebnis);
    EXPECT_EQ(letztesPanel(), f.ergebnis);
  }
}

TEST_F(TarifabfragenTest, TheQueriesArePostsWithTheTrimmedEncodedUserAndTheResellerOfTheHost) {
  starten(Dienst{{{"Tarif", ok("Tarif: 3 Mbit Flat")}, {"verbrauch", ok("100 MB")}}});
  abfragen_->TarifAbfragen();
  abfragen_->RestvolumenAbfragen();
  // The host changes on a living object, which shows that the reseller is worked out at each
  // query. Letter case does not matter: "NEWS.MARKEA.example" gives "markea".
  core::aendereEinstellungen([](core::Einstellungen& e) { e.HostName = "NEWS.MARKEA.example"; });
  abfragen_->RestvolumenAbfragen();
  const auto a = server_->anfragen();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].methode, "POST");
  EXPECT_EQ(a[0].ziel, "/pelmixtarif/pelmixtarif.php?funktion=Tarif&username=kunde%201");
  EXPECT_EQ(a[0].kopf.at("accept"), "text/html, */*");
  EXPECT_EQ(a[0].kopf.at("content-type"), "application/x-www-form-urlencoded");
  // The values travel in the address although the method is POST, so the body stays empty.
  EXPECT_EQ(a[0].koerper, "");
  EXPECT_EQ(a[1].ziel, "/volumenanzeige.php?name=kunde%201&funktion=verbrauch&reseller=brova");
  EXPECT_EQ(a[2].ziel, "/volumenanzeige.php?name=kunde%201&funktion=verbrauch&reseller=markea");
}

TEST_F(TarifabfragenTest, TheVolumeQueryGivesNaForKeineAndFailures) {
  struct Fall {
    TestHttpAntwort antwort;
    std::string ergebnis, panel;
  };
  // A text beginning with "Keine" counts as no data. The return value is the bare amount, and only
  // the panel text gets "Restvolumen : " in front.
  const std::vector<Fall> faelle = {
      {ok("Keine Daten vorhanden"), "N/A", "Restvolumen : N/A"},
      {ok(" 12 MB \r\n"), "12 MB", "Restvolumen : 12 MB"},
      {fehler(), "N/A", "Restvolumen : N/A"},
  };
  for (const auto& f : faelle) {
    starten(Dienst{{{"verbrauch", f.antwort}}}, true);
    EXPECT_EQ(abfragen_->RestvolumenAbfragen(), f.ergebnis);
    EXPECT_EQ(letztesPanel(), f.panel);
  }
}

TEST_F(TarifabfragenTest, TheVolumeAnswerMapsToANumberOfLines) {
  // "12 MB" gives 1 line but "123 MB" gives 8. "16 Mbit Flat Old" contains "16 Mbit Flat" and
  // still has to give 8 instead of 10, so the longer text takes precedence.
  const std::vector<std::pair<std::string, int>> faelle = {
      {"5 MB", 1},          {"12 MB", 1},        {"123 MB", 8},      {"3,5 GB", 8}, {"Keine", 1},
      {"30 Mbit Flat", 20}, {"16 Mbit Flat Old", 8}, {"16 Mbit Flat", 10}, {"1 Mbit Flat", 4},
  };
  for (const auto& [antwort, leitungen] : faelle) {
    SCOPED_TRACE(antwort);
    starten(Dienst{{{"verbrauch", ok(antwort)}}}, true);
    EXPECT_EQ(abfragen_->LeitungenAusVolumen(), leitungen);
    // The call makes its own query and replaces the tariff text with the answer, with "Keine"
    // stored as "N/A".
    EXPECT_EQ(abfragen_->TarifText(), antwort == "Keine" ? "N/A" : antwort);
  }
}

TEST_F(TarifabfragenTest, ALineCountOutsideOneToTwentyOrNoNumberIsAFailedQuery) {
  // 1 and 20 are the outermost values accepted. Numbers beyond them are not pulled into the range
  // but treated like a failed query, as are words and error texts.
  const std::vector<std::pair<TestHttpAntwort, std::optional<int>>> faelle = {
      {ok("6"), 6},
      {ok(" 20 \r\n"), 20},
      {ok("1"), 1},
      {ok("0"), std::nullopt},
      {ok("21"), std::nullopt},
      {ok("-3"), std::nullopt},
      {ok("sechs"), std::nullopt},
      {ok("Keinen Usernamen angegeben !"), std::nullopt},
      {fehler(), std::nullopt},
      {haengen(), std::nullopt},
  };
  for (const auto& [antwort, leitungen] : faelle) {
    SCOPED_TRACE(antwort.koerper);
    starten(Dienst{{{"Leitungen", antwort}}});
    EXPECT_EQ(abfragen_->LeitungenAbfragen(), leitungen);
  }
}

TEST_F(TarifabfragenTest, TarifAnzeigenWithAutomatischSetsAndStoresTheLinesOrKeepsTheOldNumber) {
  starten(Dienst{{{"Tarif", ok("Tarif: 6 Mbit Flat")}, {"Leitungen", ok("7")}}}, false, "Automatisch");
  abfragen_->TarifAnzeigen();
  EXPECT_EQ(abfragen_->VolumenTarif(), 0);
  EXPECT_EQ(abfragen_->TarifText(), "Tarif: 6 Mbit Flat");
  EXPECT_EQ(panels_, (std::vector<std::string>{"Tarif:", "Tarif: 6 Mbit Flat"}));
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 7);
  core::setzeEinstellungen(core::Einstellungen{});
  core::EinstellungenLaden();
  EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));  // the load's keyring read, before the home goes
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 7) << "stored";

  starten(Dienst{{{"Tarif", ok("Tarif: 6 Mbit Flat")}, {"Leitungen", ok("99")}}}, false, "Automatisch");
  abfragen_->TarifAnzeigen();
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 3);
}

TEST_F(TarifabfragenTest, TarifAnzeigenOnAVolumeHostAsksTheVolumePageTwice) {
  starten(Dienst{{{"verbrauch", ok("30 Mbit Flat")}}}, true, "Automatisch");
  abfragen_->TarifAnzeigen();
  EXPECT_EQ(abfragen_->VolumenTarif(), 1);
  EXPECT_EQ(panels_.front(), "Restvolumen :");
  // The number comes from the volume mapping, where "30 Mbit Flat" means 20. This server has no
  // "Leitungen" entry, so that query could not have supplied it.
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 20);
  // One request for the text shown, a second for deriving the number of lines.
  EXPECT_EQ(server_->anfragen().size(), 2u);
}

TEST_F(TarifabfragenTest, AFailedTariffQueryStopsTheLaterLineQuery) {
  starten(Dienst{{{"Tarif", fehler()}, {"Leitungen", ok("9")}}});
  abfragen_->TarifAnzeigen();
  ASSERT_EQ(abfragen_->TarifText(), "Tarif: N/A");
  abfragen_->TarifLeitungenAktualisieren();
  // Only the tariff request arrived. The service would have answered 9, but with "Tarif: N/A" as
  // the last text it is not asked, and the number stays at 3.
  EXPECT_EQ(server_->anfragen().size(), 1u);
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 3);

  starten(Dienst{{{"Tarif", ok("Tarif: 3 Mbit Flat")}, {"Leitungen", ok("9")}}});
  abfragen_->TarifAnzeigen();
  abfragen_->TarifLeitungenAktualisieren();
  EXPECT_EQ(core::einstellungen()->TarifLeitungen, 9) << "runs whatever the tariff choice";
}

TEST_F(TarifabfragenTest, AHostThatDoesNotResolveIsATariffHost) {
  starten(Dienst{});
  // Without an address the host cannot be matched against the volume list, so the tariff group is
  // the fallback.
  Tarifabfragen ohneAdresse({}, [](const std::string&) { return std::nullopt; });
  EXPECT_EQ(ohneAdresse.HostGruppeErmitteln(), HostGruppe::Tarif);
  // Built without a resolver, so the default one is used. The host is a literal address, which
  // needs no name lookup, and the settings changed after construction still take effect.
  Tarifabfragen echt;
  core::aendereEinstellungen([](core::Einstellungen& e) {
    e.HostName = "127.0.0.1";
    e.VolumenAdressen = "192.0.2.1 127.0.0.1";
  });
  EXPECT_EQ(echt.HostGruppeErmitteln(), HostGruppe::Volumen);
}

}  // namespace
}  // namespace zelvarin::services
