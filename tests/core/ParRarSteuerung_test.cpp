/*
 * Starts, ends and restarts a real child process through ParRarSteuerung and checks the outcome
 * each call reports as an Art. The program launched is a test tool that logs its start, with pid
 * and arguments, and its end to protokoll_; zeilen() reads that log, so the tests can tell how
 * many instances ran and in what order. The pid file in the temporary directory is shared by all
 * objects from steuerung(), which lets one object find what another has started.
 */
#include "core/run/ParRarSteuerung.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/Einstellungen.h"
#include "support/TempDir.h"

namespace zelvarin::core {
namespace {

using Art = ParRarSteuerung::Art;
namespace fs = std::filesystem;

class ParRarSteuerungTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child inherits its environment when it starts, so the variables must be set before any
    // call of starten().
    protokoll_ = dir_ / "protokoll";
    ::setenv("ZELVARIN_ATTRAPPE_PROTOKOLL", protokoll_.c_str(), 1);
    ::unsetenv("ZELVARIN_ATTRAPPE_TAUB");
  }
  void TearDown() override { ::unsetenv("ZELVARIN_ATTRAPPE_TAUB"); }

  std::unique_ptr<ParRarSteuerung> steuerung(std::chrono::milliseconds frist = ParRarSteuerung::kBeendenFrist) {
    return std::make_unique<ParRarSteuerung>(ZELVARIN_PARNRAR_ATTRAPPE, dir_ / "parnrar.pid", frist);
  }
  std::vector<std::string> zeilen() const {
    std::ifstream ein(protokoll_);
    std::vector<std::string> z;
    for (std::string s; std::getline(ein, s);) z.push_back(s);
    return z;
  }
  // Waits (at most 5 s) until the tool has written `anzahl` lines.
  std::vector<std::string> warteAufZeilen(std::size_t anzahl) const {
    // The tool writes from its own process, so a line may come after starten() has returned. When
    // time runs out, the lines so far are returned and the caller's comparison fails instead of
    // hanging.
    for (int i = 0; i < 500 && zeilen().size() < anzahl; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return zeilen();
  }

  test::TempDir dir_;
  fs::path protokoll_;
};

TEST_F(ParRarSteuerungTest, ThePidFileLivesInTheUsersRuntimeFolder) {
  const char* alt = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string gemerkt = alt ? alt : "";
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  EXPECT_EQ(ParRarSteuerung::standardPidDatei(), dir_ / "Zelvarin" / "parnrar.pid");
  // A variable that was not set is removed again, not left behind empty.
  if (alt) ::setenv("XDG_RUNTIME_DIR", gemerkt.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(ParRarSteuerungTest, TheToolStartsOnceWithMinAndGoAndItsPidIsKept) {
  auto s = steuerung();
  ASSERT_EQ(s->starten().art, Art::Gestartet);
  const pid_t pid = s->pid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(warteAufZeilen(1), std::vector<std::string>{"start " + std::to_string(pid) + " /min /go"});
  // A second start while the tool runs changes nothing: same pid, no new process.
  EXPECT_EQ(s->starten().art, Art::LaeuftSchon);
  EXPECT_EQ(s->pid(), pid);
  pid_t gemerkt = 0;
  std::ifstream(dir_ / "parnrar.pid") >> gemerkt;
  EXPECT_EQ(gemerkt, pid);

  EXPECT_EQ(s->beenden().art, Art::Beendet);
  EXPECT_EQ(warteAufZeilen(2).back(), "ende " + std::to_string(pid));
  EXPECT_FALSE(s->laeuft());
  EXPECT_FALSE(fs::exists(dir_ / "parnrar.pid"));
  EXPECT_EQ(s->beenden().art, Art::LiefNicht);
  // One start and one end: the second starten() and the second beenden() left no line.
  EXPECT_EQ(zeilen().size(), 2u) << "exactly one instance was started";
}

TEST_F(ParRarSteuerungTest, TheStarterFollowsParNRarPause) {
  auto s = steuerung();
  struct Fall {
    ParRarPause pause;  // the store's "0", "1", and "2"
    Art art;
    bool laeuftDanach;
  };
  constexpr auto L = ParRarPause::Laeuft, A = ParRarPause::Angehalten, U = ParRarPause::Unbestimmt;
  // The rows build on each other with one object: the second L finds the tool running, U leaves it
  // running, the first A ends it, the second finds nothing to end, and the last L starts it anew.
  const Fall faelle[] = {{L, Art::Gestartet, true}, {L, Art::LaeuftSchon, true}, {U, Art::NichtsZuTun, true},
                         {A, Art::Beendet, false},  {A, Art::LiefNicht, false},  {L, Art::Gestartet, true}};
  for (const auto& f : faelle) {
    aendereEinstellungen([&](Einstellungen& e) { e.ParNRarPause = f.pause; });
    EXPECT_EQ(s->ParRarStarten().art, f.art) << static_cast<int>(f.pause);
    EXPECT_EQ(s->laeuft(), f.laeuftDanach) << static_cast<int>(f.pause);
  }
  EXPECT_EQ(s->beenden().art, Art::Beendet);
}

TEST_F(ParRarSteuerungTest, ARestartEndsTheOldInstanceBeforeTheNewOne) {
  auto s = steuerung();
  ASSERT_EQ(s->starten().art, Art::Gestartet);
  const pid_t alt = s->pid();
  // Makes sure that the old instance has logged its start before it is ended, so the lines come in
  // a fixed order.
  warteAufZeilen(1);
  ASSERT_EQ(s->neuStarten().art, Art::Gestartet);
  const pid_t neu = s->pid();
  const auto z = warteAufZeilen(3);
  ASSERT_EQ(z.size(), 3u);
  // The end of the old instance stands before the start of the new one, so the two never ran side
  // by side.
  EXPECT_EQ(z[1], "ende " + std::to_string(alt));
  EXPECT_EQ(z[2], "start " + std::to_string(neu) + " /min /go");
  EXPECT_EQ(s->beenden().art, Art::Beendet);
}

TEST_F(ParRarSteuerungTest, AnInstanceLeftByAnEarlierRunIsEndedByItsCheckedPid) {
  auto frueher = steuerung();
  ASSERT_EQ(frueher->starten().art, Art::Gestartet);
  const pid_t pid = frueher->pid();
  warteAufZeilen(1);

  auto jetzt = steuerung();  // a later start of the program, same pid file
  EXPECT_EQ(jetzt->FruehereBeenden().art, Art::Beendet);
  EXPECT_EQ(warteAufZeilen(2).back(), "ende " + std::to_string(pid));
  EXPECT_FALSE(frueher->laeuft());  // reaps it
  EXPECT_EQ(jetzt->FruehereBeenden().art, Art::LiefNicht);

  // A pid file naming a process of another program: that process is left alone.
  std::ofstream(dir_ / "parnrar.pid") << getpid() << "\n";
  // The file names the test's own process, so ending it unchecked would take the test down. The
  // entry is dropped although nothing was ended.
  EXPECT_EQ(jetzt->FruehereBeenden().art, Art::LiefNicht);
  EXPECT_FALSE(fs::exists(dir_ / "parnrar.pid"));
}

TEST_F(ParRarSteuerungTest, AToolThatWillNotEndIsReportedAndStaysTracked) {
  ::setenv("ZELVARIN_ATTRAPPE_TAUB", "1", 1);
  // A short period keeps the test quick, because beenden() has to wait it out here.
  auto s = steuerung(std::chrono::milliseconds(200));
  ASSERT_EQ(s->starten().art, Art::Gestartet);
  warteAufZeilen(1);
  const auto e = s->beenden();
  EXPECT_EQ(e.art, Art::Fehler);
  EXPECT_EQ(e.fehler, "Das Par und Rar Programm hat sich nicht beendet.");
  // After a failed end the object still holds the process; forgetting it would let the next start
  // put a second one beside it.
  EXPECT_TRUE(s->laeuft());
  EXPECT_EQ(s->starten().art, Art::LaeuftSchon) << "no second instance beside it";
  ::kill(s->pid(), SIGKILL);
  // SIGKILL cannot be ignored, but the process ends a little later, so laeuft() is polled for up
  // to 5 s.
  for (int i = 0; i < 500 && s->laeuft(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(s->laeuft());
}

TEST_F(ParRarSteuerungTest, AMissingToolIsAClearError) {
  // The Tools folder is never created, so the path leads nowhere; the failure comes back as a
  // result with a text.
  ParRarSteuerung s(dir_ / "Tools" / "parnrar", dir_ / "parnrar.pid");
  const auto e = s.starten();
  EXPECT_EQ(e.art, Art::Fehler);
  EXPECT_NE(e.fehler.find("ist nicht vorhanden"), std::string::npos);
}

}  // namespace
}  // namespace zelvarin::core
