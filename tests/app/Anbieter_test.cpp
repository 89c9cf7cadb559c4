// The browser pages of each provider family, and the account in the address
// of the shop's ticket page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shell/Anbieter.h"
#include "app/shell/Shellhelfer.h"
#include "core/base/Einstellungen.h"

using namespace zelvarin;
using app::Anbieter;

namespace {
using Seite = std::optional<std::string>;
}

TEST(AnbieterSeiten, EachFamilyGetsItsCommunitySupportAndHomepagePages) {
  // Defaults are put in force so that the brand hosts taken from e below agree with the current
  // settings.
  core::setzeEinstellungen(core::Einstellungen{});
  const core::Einstellungen e;
  const Anbieter a = app::AnbieterStandard();
  const std::string shop = a.shopTicket + "?username=u&pass=" + app::MD5Text("p") + "&email=m&host=F";
  // In the optional columns nullopt means that the family has no page of that kind.
  struct Fall {
    std::string host, community;
    Seite support, konto, homepage;
  };
  // The upper-case NEWS2 row must still get the ticket and shop pages. An unknown host and an
  // empty one both fall back to the forum and get nothing else.
  const Fall faelle[] = {
      {"NEWS2.brova.example", a.forum, a.ticket, shop, std::nullopt},
      {e.HostMarkeA, a.markeAStart, std::nullopt, std::nullopt, std::nullopt},
      {e.HostMarkeB, a.markeBChat, a.markeBSupport, a.markeBSupport, a.markeBAnmelden},
      {e.HostMarkeC, a.forum, std::nullopt, std::nullopt, std::nullopt},
      {"news.anderswo.example", a.forum, std::nullopt, std::nullopt, std::nullopt},
      {"", a.forum, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.host);
    EXPECT_EQ(a.communitySeite(f.host), f.community);
    EXPECT_EQ(a.supportSeite(f.host), f.support);
    EXPECT_EQ(a.supportKontoSeite(f.host, "u", "p", "m"), f.konto);
    EXPECT_EQ(a.homepageSeite(f.host), f.homepage);
  }
  // The schemes and paths the pages keep whatever host the user sets.
  EXPECT_EQ(a.forum.substr(0, 7), "http://");
  // The table compares pages with fields of the same object and would hold for any address; these
  // checks pin literal text instead.
  EXPECT_TRUE(a.ticket.starts_with("https://") && a.ticket.ends_with("/ticket/"));
  EXPECT_TRUE(a.shopTicket.starts_with("https://") && a.shopTicket.ends_with("/shop/ticket/index.php"));
  EXPECT_TRUE(a.markeBSupport.starts_with("https://") && a.markeBSupport.ends_with("/support/upload"));
  EXPECT_TRUE(a.suche.starts_with("https://"));
  EXPECT_TRUE(a.linkListe.starts_with("http://") && a.linkListe.ends_with("/"));
  EXPECT_TRUE(a.markeBAnmelden.starts_with("http://") && a.markeBAnmelden.ends_with("/anmelden.htm"));
}

TEST(AnbieterSeiten, NameAndMailStayOneQueryValueAndThePasswordEntersOnlyAsItsDigest) {
  core::setzeEinstellungen(core::Einstellungen{});
  const Anbieter a = app::AnbieterStandard();
  // Unencoded, the '&' in "a+b&c=d" would end the username value and begin another parameter.
  const auto seite = a.supportKontoSeite("news.brova.example", "a+b&c=d", "geheim&x", "x+y@z.example");
  ASSERT_TRUE(seite);
  // '+' becomes %2B, '&' %26, '=' %3D and '@' %40; a bare '+' would be read as a blank in a
  // form-encoded query.
  EXPECT_EQ(*seite, a.shopTicket + "?username=a%2Bb%26c%3Dd&pass=" + app::MD5Text("geheim&x") +
                        "&email=x%2By%40z.example&host=F");
  // Searching only for the part before '&' finds the password whether it was put in raw or
  // percent-encoded.
  EXPECT_EQ(seite->find("geheim"), std::string::npos);
  // MD5 has 16 bytes, hence 32 hex digits. The comparison above calls MD5Text on both sides and
  // would not notice an empty digest.
  EXPECT_EQ(app::MD5Text("geheim&x").size(), 32u);
}
