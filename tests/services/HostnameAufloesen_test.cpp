/*
 * Checks that a host name becomes a dotted IPv4 text, or nullopt when it cannot be resolved. The
 * calls go through the machine's own resolver.
 */
#include "services/HostnameAufloesen.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zelvarin::services {
namespace {

bool istIpv4(const std::string& text) {
  in_addr a;
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

TEST(HostnameAufloesen, LocalhostResolvesToTheLoopbackAddress) {
  EXPECT_EQ(HostnameAufloesen("localhost"), "127.0.0.1");
  EXPECT_EQ(HostnameAufloesen("127.0.0.1"), "127.0.0.1");
}

TEST(HostnameAufloesen, AnEmptyNameStandsForThisMachine) {
  char eigener[256] = {};
  // One byte less than the buffer keeps the zero from the initialiser at the end, even if the name
  // is cut off.
  ASSERT_EQ(gethostname(eigener, sizeof eigener - 1), 0);
  const auto adresse = HostnameAufloesen("");
  EXPECT_EQ(adresse, HostnameAufloesen(eigener));
  // The machine's own name need not resolve. Then both calls give nullopt and the comparison above
  // is the whole test.
  if (adresse) {
    EXPECT_TRUE(istIpv4(*adresse)) << *adresse;
  }
}

TEST(HostnameAufloesen, NamesThatCannotResolveGiveNoAddress) {
  // ".invalid" never resolves anywhere (RFC 6761).
  for (const char* name : {"zelvarin.invalid", "news.zelvarin.invalid", "a b", "-x.invalid"})
    EXPECT_EQ(HostnameAufloesen(name), std::nullopt) << name;
}

}  // namespace
}  // namespace zelvarin::services
