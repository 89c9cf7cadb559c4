/*
 * Checks the run's shared flags and the waiting built on them: storing to a flag of lauf, or
 * calling benachrichtigen(), has to wake threads blocked in warteBis. The fixture gives each case
 * a fresh Laufzustand; a second thread, or the case itself beforehand, changes the state, and the
 * bool from warteBis tells whether the condition held or the time ran out. The closing cases turn
 * to AktuellesItem, where a loaded entry must outlive its replacement and loads may run beside
 * stores.
 */
#include "core/run/Laufzustand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;

class LaufzustandTest : public ::testing::Test {
 protected:
  Laufzustand lauf;
};

TEST_F(LaufzustandTest, StartsAsARunWithEveryFlagCleared) {
  EXPECT_EQ(lauf.DownloadStatus, kDownloadLaeuft);
  EXPECT_FALSE(lauf.DownloadGestoppt());
  EXPECT_FALSE(lauf.DispatcherFertig);
  EXPECT_EQ(lauf.AktuellesItem.load(), nullptr);
}

TEST_F(LaufzustandTest, EveryStopValueCountsAsStop) {
  for (DownloadZustand wert : {kDownloadStopp, kDownloadStandby, kDownloadKeineLeitung}) {
    lauf.DownloadStatus = wert;
    EXPECT_TRUE(lauf.DownloadGestoppt()) << static_cast<int>(wert);
  }
}

TEST_F(LaufzustandTest, WaitEndsWhenAnotherThreadSetsTheFlag) {
  std::thread setzer([&] {
    // Gives the main thread time to block in warteBis first, so that the store has a waiter to
    // wake.
    std::this_thread::sleep_for(20ms);
    lauf.DispatcherFertig = true;
  });
  // A time-out far beyond the set-up: returning true shows the wake-up.
  EXPECT_TRUE(warteBis([&] { return lauf.DispatcherFertig.load(); }, 60s));
  setzer.join();
}

TEST_F(LaufzustandTest, WaitReturnsAtOnceWhenTheFlagWasSetBefore) {
  // With a time-out of zero there is no room for a wake-up: true can only come from testing the
  // condition on entry.
  lauf.LeitungenPauseBestaetigt = true;
  EXPECT_TRUE(warteBis([&] { return lauf.LeitungenPauseBestaetigt.load(); }, 0ms));
}

TEST_F(LaufzustandTest, WaitGivesFalseAtItsTimeOut) {
  EXPECT_FALSE(warteBis([&] { return lauf.DispatcherFertig.load(); }, 5ms));
}

TEST_F(LaufzustandTest, WaitOnOtherSharedStateWakesOnExplicitNotification) {
  std::atomic<int> zaehler{0};
  std::thread setzer([&] {
    std::this_thread::sleep_for(20ms);
    zaehler = 3;
    // zaehler lies outside lauf, so storing to it wakes nobody. The call must follow the store, or
    // the waiter could test the old value and sleep on.
    benachrichtigen();
  });
  EXPECT_TRUE(warteBis([&] { return zaehler.load() == 3; }, 60s));
  setzer.join();
}

TEST_F(LaufzustandTest, ManyWaitersAllWakeOnOneStop) {
  std::vector<std::thread> warter;
  std::atomic<int> geweckt{0};
  for (int i = 0; i < 8; ++i)
    warter.emplace_back([&] {
      if (warteBis([&] { return lauf.DownloadGestoppt(); }, 60s)) ++geweckt;
    });
  std::this_thread::sleep_for(10ms);
  // A single store has to reach all eight waiters; geweckt counts those whose wait returned true.
  lauf.DownloadStatus = kDownloadStopp;
  for (auto& t : warter) t.join();
  EXPECT_EQ(geweckt, 8);
}

TEST_F(LaufzustandTest, AConditionMayTakeALockThatTheNotifierHolds) {
  // The notifier sets a flag while it holds a row's lock; the waiter's
  // condition takes the same lock. Neither may wait for the other.
  std::mutex zeilenSperre;
  bool fertig = false;
  std::thread setzer([&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(zeilenSperre);
      // Each of the 200 rounds stores a flag under the row's lock, so notifications and the
      // waiter's tests of its condition overlap many times.
      lauf.FortschrittAnzeigen = i % 2 == 0;
      if (i == 199) fertig = true;
    }
    std::lock_guard lock(zeilenSperre);
    lauf.DispatcherFertig = true;
  });
  EXPECT_TRUE(warteBis(
      [&] {
        std::lock_guard lock(zeilenSperre);
        // fertig is a plain bool, so it may be read only under zeilenSperre, as it is written.
        return fertig && lauf.DispatcherFertig.load();
      },
      60s));
  setzer.join();
}

// The entry type is opaque here; an aliasing pointer stands for a row.
std::shared_ptr<TTransferListeItem> zeileMitBesitzer(const std::shared_ptr<int>& besitzer) {
  // The result shares besitzer's reference count but carries the cast address, which is only
  // compared and never dereferenced as a row.
  return {besitzer, reinterpret_cast<TTransferListeItem*>(besitzer.get())};
}

TEST_F(LaufzustandTest, AReaderKeepsTheEntryAliveAfterItIsReplaced) {
  auto besitzer = std::make_shared<int>(7);
  std::weak_ptr<int> beobachter = besitzer;
  lauf.AktuellesItem.store(zeileMitBesitzer(besitzer));
  besitzer.reset();  // the list drops the row

  // The load takes a share of its own, so emptying the slot leaves one owner, and the int dies
  // with inArbeit.
  auto inArbeit = lauf.AktuellesItem.load();
  lauf.AktuellesItem.reset();
  EXPECT_FALSE(beobachter.expired());
  inArbeit.reset();
  EXPECT_TRUE(beobachter.expired());
}

TEST_F(LaufzustandTest, EntryMayBeSwappedAndReadFromManyThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 2000; ++n) {
        // Even threads store and odd ones load. The slot starts out null, so a load before the
        // first store simply skips the check.
        if (i % 2 == 0) {
          lauf.AktuellesItem.store(zeileMitBesitzer(std::make_shared<int>(n)));
        } else if (auto item = lauf.AktuellesItem.load()) {
          EXPECT_NE(item.get(), nullptr);
        }
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace zelvarin::core
