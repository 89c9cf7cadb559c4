/*
 * Checks that a nice value set on a group reaches its member threads, present and later ones,
 * while the calling thread keeps its own. The second test runs its body through
 * alsNutzerOhneRechte, because a privileged user would be allowed the raise it expects to be
 * refused.
 */
#include "platform/prioritaet.h"

#include <gtest/gtest.h>

#include "support/GruppenThread.h"
#include "support/OhneRechte.h"

namespace zelvarin::platform {
namespace {

using test::GruppenThread;

// Values above the caller's only, so the test holds for any user.
TEST(PrioritaetsGruppe, AValueReachesEveryMemberNowAndLaterButNoThreadOutsideTheGroup) {
  const int eigen = niceVon(threadId());
  PrioritaetsGruppe gruppe;
  GruppenThread frueh(gruppe);
  EXPECT_EQ(frueh.nice(), eigen);  // no choice yet: it keeps what it started with

  const auto e = gruppe.setzen(eigen + 3);
  EXPECT_EQ(e.verweigert, 0);
  EXPECT_EQ(gruppe.wert(), eigen + 3);
  EXPECT_EQ(frueh.nice(), eigen + 3);
  EXPECT_EQ(niceVon(threadId()), eigen);

  // On Linux a new thread inherits the nice value of its creator, here still `eigen`, so the +3
  // can only come from the group.
  GruppenThread spaet(gruppe);
  EXPECT_EQ(spaet.nice(), eigen + 3);
  gruppe.setzen(eigen + 5);
  EXPECT_EQ(frueh.nice(), eigen + 5);
  EXPECT_EQ(spaet.nice(), eigen + 5);
  EXPECT_EQ(niceVon(threadId()), eigen);
}

TEST(PrioritaetsGruppe, WithoutTheRightToRaiseAMemberKeepsItsValueAndANewThreadTakesTheNewOne) {
  const auto r = test::alsNutzerOhneRechte([]() -> std::string {
    std::string fehler;
    // Failures are gathered as text, since the returned string is what the outer test gets to
    // judge; empty means success.
    const auto pruefe = [&](bool gut, const std::string& was) {
      if (!gut) fehler += was + "; ";
    };
    const int start = niceVon(threadId());
    // 19 is the highest nice value; starting there, the later step back to `start` would be no
    // raise and nothing could be refused.
    if (start >= 19) return "the test runs at the lowest priority already";
    PrioritaetsGruppe gruppe;
    GruppenThread alt(gruppe);
    pruefe(gruppe.setzen(19).verweigert == 0, "lowering refused");
    pruefe(alt.nice() == 19, "the member was not lowered");
    // Going from 19 down to `start` raises the priority, which Linux refuses an unprivileged
    // thread with EACCES. The group has one member, hence one refusal.
    const auto e = gruppe.setzen(start);
    pruefe(e.verweigert == 1 && e.fehler == EACCES, "the raise was not refused with EACCES");
    pruefe(alt.nice() == 19, "the refused member changed");
    GruppenThread neu(gruppe);  // made by this thread, at `start`
    pruefe(neu.nice() == start, "a new member did not take the new value");
    pruefe(niceVon(threadId()) == start, "the thread outside the group changed");
    return fehler;
  });
  if (!r.gelaufen) GTEST_SKIP() << "no unprivileged user to run as: " << r.bericht;
  EXPECT_EQ(r.bericht, "");
}

}  // namespace
}  // namespace zelvarin::platform
