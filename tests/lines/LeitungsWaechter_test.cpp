// The watchdog's judgement after a full pass, on line states built by hand:
// no connection is made.
#include "lines/LeitungsWaechter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvarin::lines {
namespace {

// What happened to a line with a client since the watchdog's attempt on it.
enum class Verlauf {
  Gescheitert,         // the attempt failed; nothing since
  Verbunden,           // the attempt succeeded
  // It succeeded, then was flagged anew: by the run's line reset or by a
  // fault of its article.
  VerbundenDannGeflaggt,
  NieVersucht,         // flagged by the line reset, not tried yet
};

struct Fall {
  const char* name;
  std::vector<Verlauf> leitungen;  // lines 1.. with a client; the rest have none
  bool keineVerbindbar;
};

// The line table after one full pass.
LeitungsTabelle nachDemDurchgang(const std::vector<Verlauf>& verlauf, Versuchsstand& versucht) {
  LeitungsTabelle leitungen;
  versucht.fill(UINT64_MAX);
  for (int n = 1; n <= core::kMaxLeitungen; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    leitungen[i] = std::make_unique<Leitung>(n, nullptr);
    Verbindungswunsch& wunsch = leitungen[i]->zustand().neuVerbinden;
    wunsch = true;  // the run's line reset
    if (i >= verlauf.size()) continue;
    leitungen[i]->erstellen();
    if (verlauf[i] == Verlauf::NieVersucht) continue;
    versucht[i] = wunsch.anfragen();
    if (verlauf[i] == Verlauf::Gescheitert) {
      wunsch.behalten();
      continue;
    }
    wunsch = false;
    if (verlauf[i] != Verlauf::Verbunden) wunsch = true;
  }
  return leitungen;
}

TEST(LeitungsWaechter, NoConnectableLineMeansEveryLineFailedTheWatchdogsOwnAttempt) {
  using V = Verlauf;
  const Fall faelle[] = {
      {"every line failed", {V::Gescheitert, V::Gescheitert, V::Gescheitert, V::Gescheitert}, true},
      {"the one line failed", {V::Gescheitert}, true},
      {"no line has a client", {}, true},
      {"one line connected", {V::Gescheitert, V::Verbunden, V::Gescheitert}, false},
      // The run resets the lines right after the pass connected them all:
      // they are flagged again, but none of them failed.
      {"all connected, then reset",
       {V::VerbundenDannGeflaggt, V::VerbundenDannGeflaggt, V::VerbundenDannGeflaggt},
       false},
      {"one connected, then flagged anew", {V::Gescheitert, V::Gescheitert, V::VerbundenDannGeflaggt}, false},
      {"one not tried yet", {V::Gescheitert, V::NieVersucht}, false},
  };
  for (const Fall& f : faelle) {
    Versuchsstand versucht;
    const LeitungsTabelle leitungen = nachDemDurchgang(f.leitungen, versucht);
    EXPECT_EQ(keineLeitungVerbindbar(leitungen, versucht), f.keineVerbindbar) << f.name;
  }
}

}  // namespace
}  // namespace zelvarin::lines
