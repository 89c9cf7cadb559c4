/*
 * Checks the state that the threads of a run share: flags, the download status, the current entry,
 * and warteBis, which waits for a condition on them. Setting one of the flags wakes the waiters by
 * itself, while other variables need a call of benachrichtigen. The state is global, so the
 * fixture resets it before and after each test.
 */
#include "core/run/Downloadstatus.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;

class DownloadstatusTest : public ::testing::Test {
 protected:
  void SetUp() override { LaufzustandZuruecksetzen(); }
  void TearDown() override { LaufzustandZuruecksetzen(); }
};

TEST_F(DownloadstatusTest, StartsAsARunWithEveryFlagCleared) {
  EXPECT_EQ(DownloadStatus, kDownloadLaeuft);
  EXPECT_FALSE(DownloadGestoppt());
  EXPECT_FALSE(DispatcherFertig);
  EXPECT_EQ(AktuellesItem.load(), nullptr);
}

TEST_F(DownloadstatusTest, EveryStopValueCountsAsStop) {
  for (int wert : {kDownloadStopp, kDownloadStandby, kDownloadKeineLeitung}) {
    DownloadStatus = wert;
    EXPECT_TRUE(DownloadGestoppt()) << wert;
  }
}

TEST_F(DownloadstatusTest, WaitEndsWhenAnotherThreadSetsTheFlag) {
  std::thread setzer([] {
    std::this_thread::sleep_for(20ms);
    DispatcherFertig = true;
  });
  // A time-out far beyond the set-up: returning true shows the wake-up.
  EXPECT_TRUE(warteBis([] { return DispatcherFertig.load(); }, 60s));
  setzer.join();
}

TEST_F(DownloadstatusTest, WaitReturnsAtOnceWhenTheFlagWasSetBefore) {
  LeitungenPauseBestaetigt = true;
  // A time-out of zero leaves no time to wait, so the condition has to be tested before the first
  // wait.
  EXPECT_TRUE(warteBis([] { return LeitungenPauseBestaetigt.load(); }, 0ms));
}

TEST_F(DownloadstatusTest, WaitGivesFalseAtItsTimeOut) {
  EXPECT_FALSE(warteBis([] { return DispatcherFertig.load(); }, 5ms));
}

TEST_F(DownloadstatusTest, WaitOnOtherSharedStateWakesOnExplicitNotification) {
  std::atomic<int> zaehler{0};
  std::thread setzer([&] {
    std::this_thread::sleep_for(20ms);
    zaehler = 3;
    // A plain atomic wakes nobody. The value is stored before the call, or a woken waiter could
    // still see the old one.
    benachrichtigen();
  });
  EXPECT_TRUE(warteBis([&] { return zaehler.load() == 3; }, 60s));
  setzer.join();
}

TEST_F(DownloadstatusTest, ManyWaitersAllWakeOnOneStop) {
  std::vector<std::thread> warter;
  std::atomic<int> geweckt{0};
  for (int i = 0; i < 8; ++i)
    warter.emplace_back([&] {
      if (warteBis([] { return DownloadGestoppt(); }, 60s)) ++geweckt;
    });
  // Gives the waiters time to fall asleep. One that comes late finds the stop already set, so the
  // delay cannot make the test fail.
  std::this_thread::sleep_for(10ms);
  DownloadStatus = kDownloadStopp;
  for (auto& t : warter) t.join();
  EXPECT_EQ(geweckt, 8);
}

TEST_F(DownloadstatusTest, AConditionMayTakeALockThatTheNotifierHolds) {
  // The notifier sets a flag while it holds a row's lock; the waiter's
  // condition takes the same lock. Neither may wait for the other.
  std::mutex zeilenSperre;
  // A plain bool is enough because both threads touch it only under the row lock.
  bool fertig = false;
  std::thread setzer([&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(zeilenSperre);
      // Notifies while the row lock is held. If that had to wait for a mutex which the waiter
      // holds while testing its condition, both would block for good.
      FortschrittAnzeigen = i % 2 == 0;
      if (i == 199) fertig = true;
    }
    std::lock_guard lock(zeilenSperre);
    DispatcherFertig = true;
  });
  EXPECT_TRUE(warteBis(
      [&] {
        std::lock_guard lock(zeilenSperre);
        return fertig && DispatcherFertig.load();
      },
      60s));
  setzer.join();
}

// The entry type is opaque here; an aliasing pointer stands for a row.
std::shared_ptr<TTransferListeItem> zeileMitBesitzer(const std::shared_ptr<int>& besitzer) {
  // Shares ownership with besitzer but points to an int under another type, so the result may be
  // compared and counted, not dereferenced.
  return {besitzer, reinterpret_cast<TTransferListeItem*>(besitzer.get())};
}

TEST_F(DownloadstatusTest, AReaderKeepsTheEntryAliveAfterItIsReplaced) {
  auto besitzer = std::make_shared<int>(7);
  std::weak_ptr<int> beobachter = besitzer;
  AktuellesItem.store(zeileMitBesitzer(besitzer));
  besitzer.reset();  // the list drops the row

  auto inArbeit = AktuellesItem.load();
  AktuellesItem.reset();
  // inArbeit is the only owner left at this point.
  EXPECT_FALSE(beobachter.expired());
  inArbeit.reset();
  EXPECT_TRUE(beobachter.expired());
}

TEST_F(DownloadstatusTest, EntryMayBeSwappedAndReadFromManyThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i] {
      for (int n = 0; n < 2000; ++n) {
        // Even threads replace the entry, odd ones read it. Each replacement drops the former
        // owner, so a reader without its own share would hold a freed entry.
        if (i % 2 == 0) {
          AktuellesItem.store(zeileMitBesitzer(std::make_shared<int>(n)));
        } else if (auto item = AktuellesItem.load()) {
          EXPECT_NE(item.get(), nullptr);
        }
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace zelvarin::core
