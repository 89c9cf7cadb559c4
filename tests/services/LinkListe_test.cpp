// The link list's checks: pictures, the panel's fields, which addresses open
// and which go through the partner's hand-shake.
#include "services/LinkListe.h"

#include <gtest/gtest.h>

namespace zelvarin::services {
namespace {

// The first picture, 74, stands for Deutschland and for unknown names alike, so the index does not
// tell them apart. Names are compared with their letter case, which is why "usa" also gives 74.
TEST(LinkListe, MapsCountriesToPicturesAndOthersToTheFirst) {
  EXPECT_EQ(LandBildIndex("Deutschland"), 74);
  EXPECT_EQ(LandBildIndex("England"), 75);
  EXPECT_EQ(LandBildIndex("Italien"), 76);
  EXPECT_EQ(LandBildIndex("Lettland"), 77);
  EXPECT_EQ(LandBildIndex("Usa"), 78);
  EXPECT_EQ(LandBildIndex("Frankreich"), 79);
  EXPECT_EQ(LandBildIndex("usa"), 74);
  EXPECT_EQ(LandBildIndex("Spanien"), 74);
}

TEST(LinkListe, ChecksThePanelInOrderAndRefusesWhatTheTableCannotHold) {
  struct Fall {
    Link link;
    const char* meldung;
  };
  // Each of the first four rows leaves the next field empty, so the message shows which check
  // comes first. The last two have all fields filled and fail only on a character that separates
  // columns or rows in the stored table.
  const Fall faelle[] = {
      {{"", "", "", ""}, "Bitte eine Kategorie auswählen !"},
      {{"Foren", "", "", ""}, "Bitte einen gültigen Link (URL) eingeben !"},
      {{"Foren", "http://a", "", ""}, "Bitte eine Beschreibung zum Link (URL) eingeben !"},
      {{"Foren", "http://a", "b", ""}, "Bitte ein Land auswählen !"},
      {{"Foren", "http://a", "b;c", "Usa"}, "Die Angaben des Links dürfen kein \";\" und keinen Zeilenumbruch enthalten."},
      {{"Foren", "http://a\r\nx", "b", "Usa"},
       "Die Angaben des Links dürfen kein \";\" und keinen Zeilenumbruch enthalten."},
  };
  // An accepted link would turn into an empty text here and fail the comparison, instead of
  // reading an optional without a value.
  for (const auto& f : faelle) EXPECT_EQ(LinkPruefen(f.link).value_or(""), f.meldung);
  EXPECT_FALSE(LinkPruefen({"Foren", "http://a", "b", "Usa"}));
}

TEST(LinkListe, OpensOnlyHttpAndHttpsAddresses) {
  for (const char* ja : {"http://a.example", "HTTPS://a.example/x", " https://a"}) EXPECT_TRUE(LinkOeffnenErlaubt(ja)) << ja;
  for (const char* nein : {"file:///etc/passwd", "javascript:alert(1)", "ftp://a", "http://", "a.example", ""})
    EXPECT_FALSE(LinkOeffnenErlaubt(nein)) << nein;
}

TEST(LinkListe, RecognisesThePartnerInAnyLetterCase) {
  EXPECT_TRUE(IstPartnerAdresse("http://WWW.NzbPartner.example/x", "nzbpartner.example"));
  EXPECT_FALSE(IstPartnerAdresse("http://other.example", "nzbpartner.example"));
  // An empty partner name must match nothing. A plain text search would find it in every address.
  EXPECT_FALSE(IstPartnerAdresse("http://other.example", ""));
}

TEST(LinkListe, ReadsOnlyTheWantedCategoriesAndSplitsAtEverySemicolon) {
  // The "Favoriten" line is dropped because its category is not among the wanted ones. In the
  // third line the split gives "a" as the description and "b" as the country, and "Italien" is
  // left over.
  const auto links = LinksLesen("Foren;http://f;Forum;Usa;\r\nFavoriten;http://x;X;Usa;\r\nIndexing;http://i;a;b;Italien;\r\n",
                                LinklisteKategorien());
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0], (Link{"Foren", "http://f", "Forum", "Usa"}));
  EXPECT_EQ(links[1].land, "b");  // a ";" in the description shifts the country
}

}  // namespace
}  // namespace zelvarin::services
