/*
 * Checks the filter that tells host names and literal IPv4 or IPv6 addresses from other text,
 * using a table of verdicts and a few names built to sit at the length limits.
 */
#include "services/HostnamePruefen.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvarin::services {
namespace {

TEST(HostnamePruefen, AcceptsHostNamesAndAddressesOnly) {
  struct Fall {
    const char* host;
    bool gut;
  };
  // One trailing dot is allowed, while "." and "a..b" fail because they contain an empty label.
  const Fall faelle[] = {
      {"news.example.org", true},   {"localhost", true},         {"a-b.c1.de.", true},
      {"192.0.2.7", true},          {"::1", true},               {"2001:db8::5", true},
      {"", false},                  {"-x", false},               {"--help", false},
      {"-n.example.org", false},    {"host-.example.org", false}, {"a;b", false},
      {"news.example.org;id", false}, {"a b", false},            {"a..b", false},
      {".", false},                 {"$(id)", false},            {"a|b", false},
      {"a\nb", false},              {"h\xc3\xb6st.de", false},   {"'x'", false},
      {"under_score.de", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(istHostnameOderAdresse(f.host), f.gut) << f.host;
  // 63 characters is the longest label DNS allows, so 64 has to fail.
  EXPECT_TRUE(istHostnameOderAdresse(std::string(63, 'a') + ".de"));
  EXPECT_FALSE(istHostnameOderAdresse(std::string(64, 'a') + ".de"));
  std::string lang;
  while (lang.size() < 260) lang += "abcdefghi.";
  // The loop stops at 260 characters and "de" makes 262. Each label has only nine, so the total
  // length alone causes the refusal.
  EXPECT_FALSE(istHostnameOderAdresse(lang + "de"));
}

}  // namespace
}  // namespace zelvarin::services
