/*
 * Runs LeitungenPruefen against a local HTTP server that plays the tariff, volume and lines
 * services. Each row sets up the settings and a Tarifabfragen object, lets TarifAnzeigen make the
 * first query, and then runs the check for a host family, a list position and a spin value. The
 * check works with the tariff text left in that object, so TarifAnzeigen has to come first.
 * Compared are the verdict, the resulting number of lines, the enabled state and whether the check
 * sent a request of its own.
 */
#include "services/LeitungenPruefen.h"

#include <gtest/gtest.h>

#include "core/base/Einstellungen.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace zelvarin::services {
namespace {

using test::TestHttpAntwort;

struct Fall {
  const char* name;
  bool volumenHost;
  std::string tarif;      // answer of the tariff query made first (TarifText)
  std::string leitungen;  // answer of the lines query; empty: the query fails
  HostFamilie familie;
  int position;
  // The number of lines before the check. In the rows with ok false it comes back unchanged.
  int spin;
  bool ok;
  int leitungenDanach;
  // nullopt means that the check gives no instruction about the enabled state, as when no entry is
  // selected or no rule applies.
  std::optional<bool> aktiv;
  bool fragtLeitungen;  // the lines (or volume) query was made by the check
};

TEST(LeitungenPruefen, EachPositionAppliesItsRuleForTheHostGroupAndTheLastTariffText) {
  // Position 4 needs 10 lines, so an account with 6 is refused and the spin stays at 3; position 2
  // needs 6, which fits, and sets 6. The same position means different things per family:
  // user-defined is 7 for Haupt but 2 for MarkeB. On a volume host the family no longer matters:
  // MarkeA at position 1 gets 6 there, not the 8 of its own list.
  const std::vector<Fall> faelle = {
      {"16 MBit needs 10, account allows 6", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, 4, 3, false, 3, false, true},
      {"3 Mbit sets 6 and disables", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, 2, 3, true, 6, false, true},
      {"user-defined 7 over 6 warns", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, 7, 7, false, 7, true, true},
      {"user-defined 6 passes", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, 7, 6, true, 6, true, true},
      {"Automatisch takes the account's number", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, 0, 3, true, 6, false, true},
      {"Automatisch keeps the spin when the lines query fails", false, "Tarif: 6 Mbit Flat", "", HostFamilie::Haupt, 0, 3, true, 3, false, true},
      {"a failed lines query allows nothing", false, "Tarif: 6 Mbit Flat", "", HostFamilie::Haupt, 2, 3, false, 3, false, true},
      {"no entry selected changes nothing", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Haupt, -1, 3, true, 3, std::nullopt, true},
      {"after Tarif: N/A, Automatisch sets 1 without a query", false, "Tarif: N/A", "6", HostFamilie::Haupt, 0, 3, true, 1, false, false},
      {"after Tarif: N/A, user-defined has no rule", false, "Tarif: N/A", "6", HostFamilie::Haupt, 7, 9, true, 9, std::nullopt, false},
      {"used-up block account sets the fixed 20", false, "Tarif: 16 Mbit Block", "6", HostFamilie::MarkeC, 5, 3, true, 20, false, false},
      {"brand A: Blockaccount needs 8", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::MarkeA, 1, 3, false, 3, false, true},
      {"brand B: user-defined within the account", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::MarkeB, 2, 5, true, 5, true, true},
      {"brand A after N/A: Blockaccount sets 8", false, "Tarif: N/A", "6", HostFamilie::MarkeA, 1, 3, true, 8, false, false},
      {"another host: queried, no rule", false, "Tarif: 6 Mbit Flat", "6", HostFamilie::Andere, 0, 4, true, 4, std::nullopt, true},
      {"volume host: 1 Mbit needs 6, a small volume allows 1", true, "12 MB", "", HostFamilie::Haupt, 1, 3, false, 3, false, true},
      {"volume host: 30 Mbit Flat allows 20", true, "30 Mbit Flat", "", HostFamilie::Haupt, 5, 3, true, 20, false, true},
      {"volume host, positions whatever the list", true, "30 Mbit Flat", "", HostFamilie::MarkeA, 1, 3, true, 6, false, true},
      {"volume host after N/A: user-defined sets 1, enabled", true, "Keine", "", HostFamilie::Haupt, 7, 9, true, 1, true, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    test::ScopedHome home;
    // The handler keeps a reference to the row, which outlives the server because the server is
    // created anew in each pass.
    test::TestHttpServer server([&f](const test::TestHttpAnfrage& a) {
      const bool leitungen = a.ziel.find("funktion=Leitungen") != std::string::npos;
      const bool volumen = a.ziel.find("funktion=Volumen&") != std::string::npos;
      if (leitungen) return f.leitungen.empty() ? TestHttpAntwort{TestHttpAntwort::Art::Antworten, 500, ""}
                                                : TestHttpAntwort{TestHttpAntwort::Art::Antworten, 200, f.leitungen};
      // A block account therefore has no volume left, which is what the "16 Mbit Block" row needs
      // to reach the fixed 20.
      if (volumen) return TestHttpAntwort{TestHttpAntwort::Art::Antworten, 200, "Restvolumen : 0,00 MB"};
      // Every other query ends here, including the volume page of a volume host, so for those rows
      // `tarif` holds the volume answer.
      return TestHttpAntwort{TestHttpAntwort::Art::Antworten, 200, f.tarif};
    });
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.Username = "kunde";
      e.TarifWebHost = server.adresse();
      e.VolumenWebHost = server.adresse();
      // With "Automatisch", TarifAnzeigen would fetch and store a line count itself before the
      // check runs.
      e.TarifAuswahl = "Benutzerdefiniert";
    });
    const std::string adresse = f.volumenHost ? "192.0.2.10" : "198.51.100.1";
    // No panel callback is given, and the resolver ignores the host name, so the address alone
    // picks the host group.
    Tarifabfragen abfragen({}, [adresse](const std::string&) { return adresse; });
    abfragen.TarifAnzeigen();
    // Counted after TarifAnzeigen, so that only requests made by the check itself show up in the
    // last comparison.
    const auto vorher = server.anfragen().size();

    const auto r = LeitungenPruefen(abfragen, {f.familie, f.position, f.spin});
    EXPECT_EQ(r.ok, f.ok);
    EXPECT_EQ(r.leitungen, f.leitungenDanach);
    EXPECT_EQ(r.aktiv, f.aktiv);
    EXPECT_EQ(server.anfragen().size() > vorher, f.fragtLeitungen);
  }
}

}  // namespace
}  // namespace zelvarin::services
