/*
 * Feeds overview text made by zeile to ArtikelbaumFuellen and checks that the result's vectors
 * agree: knoten and eltern share one index, while oben and kinder hold such indices as sibling
 * lists. A second test sets the process's time zone, compares the strings DatumLokal returns and
 * then removes the setting again, so the tests after it do not inherit Berlin time.
 */
#include "services/Artikelbaum.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvarin::services {
namespace {

// Eight tab-separated fields in the order number, subject, sender, date, ID, references, size and
// line count; the fixed 1234 is what the FGroesse check expects.
std::string zeile(const std::string& nr, const std::string& id, const std::string& refs) {
  return nr + "\tBetreff " + nr + "\tA <a@b>\tFri, 1 Jan 2027 12:00:00 +0000\t" + id + "\t" + refs + "\t1234\t10\r\n";
}

TEST(Artikelbaum, RepliesGoBelowTheArticleTheirLastReferenceNames) {
  struct Fall {
    const char* id;
    const char* refs;
    int eltern;  // expected parent's index, -1 top level
  };
  const Fall faelle[] = {
      {"<a@x>", "", -1},
      {"<b@x>", "<a@x>", 0},
      {"<c@x>", "<a@x> <b@x>", 1},
      {"<d@x>", "<a@x> <spaeter@x>", -1},  // the parent comes later: top level
      {"<spaeter@x>", "", -1},
      {"<e@x>", "<fehlt@x>", -1},           // parent not in the overview
      {"<f@x>", "ohne Klammer", -1},
      {"<g@x>", "<a@x> <b@x", -1},          // from the last "<" to the end, as it stands
      {"<a@x>", "<b@x>", 1},                 // a second node of an ID: the first one stays indexed
      {"<h@x>", "<a@x>", 0},
  };
  std::string text;
  long nr = 3000000000;  // above 2^31
  for (const auto& f : faelle) text += zeile(std::to_string(nr++), f.id, f.refs);
  // The first field is no number, so this line must yield no node; otherwise the size check below
  // would find one node too many.
  text += "kein\tOverview\r\n";
  auto baum = ArtikelbaumFuellen(text);
  ASSERT_EQ(baum.knoten.size(), std::size(faelle));
  for (std::size_t i = 0; i < std::size(faelle); ++i) {
    // Nodes keep the order of the lines, so a table index is also a node index. The last row shows
    // the duplicate rule: "<a@x>" leads to node 0 and not to node 8, which carries the same ID.
    EXPECT_EQ(baum.eltern[i], faelle[i].eltern) << faelle[i].id << " " << faelle[i].refs;
    const auto& geschwister = baum.eltern[i] < 0 ? baum.oben : baum.kinder[static_cast<std::size_t>(baum.eltern[i])];
    // zeile[i] is the node's position among its siblings, so looking it up there has to lead back
    // to i.
    EXPECT_EQ(geschwister[static_cast<std::size_t>(baum.zeile[i])], static_cast<int>(i));
  }
  EXPECT_EQ(baum.knoten[0].FIndex, "3000000000");
  EXPECT_EQ(baum.knoten[0].FGroesse, "1234");
  EXPECT_EQ(baum.knoten[2].FReference, "<a@x> <b@x>");
}

TEST(Artikelbaum, DatesAreShownInLocalTimeOrAsTheyCame) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  EXPECT_EQ(DatumLokal("Fri, 1 Jan 2027 12:00:00 +0000"), "01.01.2027 13:00:00");
  // 23:30 at -0200 is 01:30 UTC on 2 July, and Berlin's summer time adds two hours: 03:30 on the
  // next day.
  EXPECT_EQ(DatumLokal("1 Jul 2026 23:30 -0200"), "02.07.2026 03:30:00");
  EXPECT_EQ(DatumLokal("Thu, 01 Jan 26 00:00:00 GMT"), "01.01.2026 01:00:00");
  EXPECT_EQ(DatumLokal("gestern"), "gestern");
  EXPECT_EQ(DatumLokal("1 Foo 2026 10:00:00 +0000"), "1 Foo 2026 10:00:00 +0000");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace zelvarin::services
