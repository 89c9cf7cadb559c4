/*
 * Builds the text of a Usenet article from the fields of a posting, together with the reference
 * list, date and message ID it needs. ArtikelBauen takes the ID and date as finished strings, so
 * whole articles can be compared byte for byte. RfcDatum and MessageIdErzeuger are checked on
 * their own with a fixed point in time and a fixed time zone, since both write local time.
 */
#include "services/NewsPost.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace zelvarin::services {
namespace {

// The text mixes bare line feeds with CRLF and has no line end at its close, so the expected
// articles show that every line comes out with CRLF. References are filled in for both kinds, but
// only a reply may send them.
PostDaten daten(bool antwort) {
  PostDaten d;
  d.name = "Erika Muster";
  d.email = "erika@example.org";
  d.gruppe = "de.test";
  d.betreff = antwort ? "Re: Hallo" : "Hallo";
  d.references = "<a@x> <b@x>";
  d.text = "Zeile 1\n.Punkt\r\n\nEnde";
  d.antwort = antwort;
  return d;
}

TEST(NewsPost, NewArticleHasTheHeadersInTheirOrder) {
  // The line ".Punkt" keeps its single dot: doubling dots belongs to the sending, not to this
  // text. The two blanks after "X-Newsreader:" are part of the expected bytes.
  EXPECT_EQ(ArtikelBauen(daten(false), "<1$2$3$4@h>", "Fri, 1 Jan 2027 20:00:00 +0100"),
            "From: Erika Muster <erika@example.org>\r\n"
            "Path: Zelvarin\r\n"
            "Newsgroups: de.test\r\n"
            "Subject: Hallo\r\n"
            "Message-ID: <1$2$3$4@h>\r\n"
            "Date: Fri, 1 Jan 2027 20:00:00 +0100\r\n"
            "X-Newsreader:  Zelvarin\r\n"
            "X-NoArchive: yes\r\n"
            "Organization: Brova Ltd.\r\n"
            "\r\n"
            "Zeile 1\r\n.Punkt\r\n\r\nEnde\r\n"
            "\r\n");
}

TEST(NewsPost, ReplyAddsReferencesAndDropsNoArchive) {
  EXPECT_EQ(ArtikelBauen(daten(true), "<1$2$3$4@h>", "Fri, 1 Jan 2027 20:00:00 +0100"),
            "From: Erika Muster <erika@example.org>\r\n"
            "Path: Zelvarin\r\n"
            "Newsgroups: de.test\r\n"
            "Subject: Re: Hallo\r\n"
            "Message-ID: <1$2$3$4@h>\r\n"
            "Date: Fri, 1 Jan 2027 20:00:00 +0100\r\n"
            "References: <a@x> <b@x>\r\n"
            "X-Newsreader:  Zelvarin\r\n"
            "Organization: Brova Ltd.\r\n"
            "\r\n"
            "Zeile 1\r\n.Punkt\r\n\r\nEnde\r\n"
            "\r\n");
}

TEST(NewsPost, HeaderValuesCannotAddAHeader) {
  PostDaten d = daten(false);
  // Carriage return and line feed each become a blank, hence two blanks before "Control". Left in,
  // they would end the subject and start a header of their own.
  d.betreff = "Hallo\r\nControl: cancel <x@y>";
  d.name = "A\nB";
  std::string a = ArtikelBauen(d, "<id@h>", "x");
  EXPECT_NE(a.find("Subject: Hallo  Control: cancel <x@y>\r\n"), std::string::npos);
  EXPECT_NE(a.find("From: A B <"), std::string::npos);
  EXPECT_EQ(a.find("\r\nControl:"), std::string::npos);
}

TEST(NewsPost, ReplyReferencesJoinBothOrTakeTheIdAlone) {
  EXPECT_EQ(AntwortReferences("<a@x> <b@x>", "<c@x>"), "<a@x> <b@x> <c@x>");
  // With no earlier references the ID stands without a leading blank.
  EXPECT_EQ(AntwortReferences("", "<c@x>"), "<c@x>");
}

TEST(NewsPost, DateAndMessageIdFollowTheirFormats) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // 2027-01-01 19:05:09 UTC, a Friday.
  const auto zeit = std::chrono::system_clock::from_time_t(1798830309);
  // Berlin is one hour ahead of UTC in January, so 19:05:09 becomes 20:05:09 with +0100.
  EXPECT_EQ(RfcDatum(zeit), "Fri, 1 Jan 2027 20:05:09 +0100");
  // One generator serves the whole loop. The time part is the same for all fifty IDs, so only the
  // three groups of four digits can tell them apart.
  MessageIdErzeuger erzeuger;
  std::set<std::string> ids;
  const std::regex form(R"(<\d{4}\$\d{4}\$\d{4}\$20270101200509@news\.example\.org>)");
  for (int i = 0; i < 50; ++i) {
    std::string id = erzeuger.MessageIdErzeugen("news.example.org", zeit);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    ids.insert(id);
  }
  // Seeded once: ids made in the same second still differ.
  EXPECT_EQ(ids.size(), 50u);
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace zelvarin::services
