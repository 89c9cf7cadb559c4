// The watchdog's judgement after a full pass, on line states built by hand:
// no connection is made.
#include "lines/LeitungsWaechter.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvarin::lines {
namespace {

// What became of a line with a client in the watchdog's pass.
enum class Verlauf {
  Gescheitert,  // its reconnect failed (or it waits out its back-off)
  Verbunden,    // its reconnect succeeded
  // It connected, then was flagged anew: by the run's line reset or by a
  // fault of its article.
  VerbundenDannGeflaggt,
  Uebergangen,  // flagged, but passed over (an aborted download still returning)
};

struct Fall {
  const char* name;
  std::vector<Verlauf> leitungen;  // lines 1.. with a client; the rest have none
  bool keineVerbindbar;
};

TEST(LeitungsWaechter, NoConnectableLineMeansEveryLineWithAClientFailedInThePass) {
  using V = Verlauf;
  const Fall faelle[] = {
      {"every line failed", {V::Gescheitert, V::Gescheitert, V::Gescheitert}, true},
      {"no line has a client", {}, true},
      {"one line connected", {V::Gescheitert, V::Verbunden, V::Gescheitert}, false},
      // The run resets the lines right after the pass connected them all:
      // they are flagged again, but none of them failed.
      {"all connected, then reset", {V::VerbundenDannGeflaggt, V::VerbundenDannGeflaggt}, false},
      {"one connected, then flagged anew", {V::Gescheitert, V::VerbundenDannGeflaggt}, false},
      {"one passed over", {V::Gescheitert, V::Uebergangen}, false},
  };
  for (const Fall& f : faelle) {
    LeitungsTabelle leitungen;
    OhneVerbindung ohneVerbindung{};
    for (int n = 1; n <= core::kMaxLeitungen; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      leitungen[i] = std::make_unique<Leitung>(n, nullptr);
      leitungen[i]->zustand().neuVerbinden = true;  // the run's line reset
      if (i >= f.leitungen.size()) continue;
      leitungen[i]->erstellen();
      ohneVerbindung[i] = f.leitungen[i] == V::Gescheitert;
      if (f.leitungen[i] == V::Verbunden) leitungen[i]->zustand().neuVerbinden = false;
    }
    EXPECT_EQ(keineLeitungVerbindbar(leitungen, ohneVerbindung), f.keineVerbindbar) << f.name;
  }
}

}  // namespace
}  // namespace zelvarin::lines
