// The par/rar stand-in end to end: par2 sets made with Debian's par2, RAR 4
// volumes made by the test's own writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "services/ParRarEinstellungen.h"
#include "platform/text.h"
#include "support/RarBuilder.h"
#include "support/Dateien.h"
#include "support/TempDir.h"

// Runs the par/rar tool as a child process on real files and judges it by its exit code, its log
// and what it leaves in the folders. A test fills `neu_`, then einmal() writes the settings file
// and runs a single pass through starten() and warten(). The last test instead keeps the tool
// running while files arrive, and ends it with SIGTERM. The paths lie in a temporary directory,
// and the tool inherits this process's environment, so variables set in SetUp reach it too.
extern char** environ;

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

// `argv` only points into the strings of `argumente`, which must live until posix_spawn has
// returned. The first entry must be a full path, as posix_spawn does not search PATH.
pid_t starten(const std::vector<std::string>& argumente) {
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// The exit code, or -1 when the program did not end within `frist` (it is
// then killed).
int warten(pid_t pid, std::chrono::milliseconds frist = std::chrono::seconds(60)) {
  // A pidfd becomes readable when its process ends, so poll can wait for the exit with a time
  // limit, which waitpid alone cannot do.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd p{fd, POLLIN, 0};
  const bool geendet = ::poll(&p, 1, static_cast<int>(frist.count())) > 0;
  ::close(fd);
  // Without the kill, the waitpid below would block for as long as the program hangs. It is needed
  // in either case, to reap the child.
  if (!geendet) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal gives -1 as well, so an expected 0 proves that the program returned by
  // itself.
  return geendet && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first argument is par2's command and must come before the options: {"create", "-q"} runs as
// "par2 create -t1 -q". A failed assertion leaves only this helper, which is why callers wrap it
// in ASSERT_NO_FATAL_FAILURE.
void par2(const std::vector<std::string>& argumente) {
  // One thread: par2 0.8.1's threads were seen to hang now and then on a
  // loaded machine, and these sets are small.
  std::vector<std::string> a{"/usr/bin/par2", argumente.front(), "-t1"};
  a.insert(a.end(), argumente.begin() + 1, argumente.end());
  ASSERT_EQ(warten(starten(a)), 0);
}

class ParnrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // par2's threads (OpenMP) spin while they wait for each other; on a busy
    // machine they starve the one thread at work, and a set of a few hundred
    // kilobytes takes a minute instead of a fraction of a second. They sleep
    // instead, in the test's own par2 and in the one the tool starts.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    fs::create_directories(neu_);
    fs::create_directories(entpackt_);
  }
  // Writes the settings as the dialog would and runs one pass.
  int einmal(services::ParRarWerte werte = {}) {
    // Empty folders fall back to the fixture's own, so a test can set just the flags it is about.
    if (werte.pruefVerzeichnis.empty()) werte.pruefVerzeichnis = neu_.string();
    if (werte.entpackVerzeichnis.empty()) werte.entpackVerzeichnis = entpackt_.string();
    EXPECT_TRUE(services::ParRarEinstellungenSchreiben(werte, dir_ / "settings.dat").ok);
    return warten(starten({ZELVARIN_PARNRAR, "/min", "/go", "--einmal", "--einstellungen", (dir_ / "settings.dat").string(),
                           "--log", log_.string()}));
  }
  std::string log() const { return dateiInhalt(log_); }

  ScopedHome home_;
  TempDir dir_;
  // Built from `dir_`, as are the next two paths, so `dir_` must stay declared above them.
  fs::path neu_ = dir_ / "neu";
  fs::path entpackt_ = dir_ / "entpackt";
  fs::path log_ = dir_ / "parnrar.log";
};

TEST_F(ParnrarTest, StoredRarArchivesOfEveryNamingAreExtractedAndRemoved) {
  struct Fall {
    const char* name;
    RarOptionen optionen;
    std::size_t volumes;
  };
  const std::vector<Fall> faelle = {
      {"one file", {}, 1},
      {"new volume naming", {40000, false}, 4},
      {"old volume naming", {40000, true}, 4},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string a = zufallsBytes(100000, 1), b = zufallsBytes(50000, 2);
    const auto volumes = RarSchreiben(neu_ / "film", {{"film.bin", a}, {"extra/b.dat", b}}, f.optionen);
    // Makes sure the case really covers a volume set: 150000 bytes at 40000 per volume need 4.
    ASSERT_EQ(volumes.size(), f.volumes);
    std::ofstream(neu_ / "film.nfo") << "Info";
    ASSERT_EQ(einmal(), 0);
    // Compared inside EXPECT_TRUE so that a failure prints the tool's log and not 100000 random
    // bytes.
    EXPECT_TRUE(dateiInhalt(entpackt_ / "film.bin") == a) << log();
    EXPECT_TRUE(dateiInhalt(entpackt_ / "extra" / "b.dat") == b);
    EXPECT_EQ(dateiInhalt(entpackt_ / "film.nfo"), "Info") << "the other files moved along";
    for (const auto& v : volumes) EXPECT_FALSE(fs::exists(v)) << v;
    // Leftovers would let the next case pass on this one's output. The folder is not made again,
    // so later cases also need the tool to cope without it.
    fs::remove_all(entpackt_);
    fs::remove(log_);
  }
}

TEST_F(ParnrarTest, ADamagedFileIsRepairedWithPar2BeforeExtraction) {
  const std::string daten = zufallsBytes(300000, 3);
  const auto volumes = RarSchreiben(neu_ / "set", {{"set.bin", daten}}, {100000, false});
  // Ten percent recovery data in two files, far more than the few bytes damaged below need; "--"
  // ends the options.
  std::vector<std::string> args{"create", "-q", "-r10", "-n2", "--", (neu_ / "set.par2").string()};
  for (const auto& v : volumes) args.push_back(v.string());
  ASSERT_NO_FATAL_FAILURE(par2(args));
  {
    // Opened for reading and writing, since writing alone would truncate the file. Eleven bytes
    // are overwritten at offset 5000 and the size stays the same; the block closes the stream so
    // that the damage is on disk before the tool starts.
    std::fstream f(volumes[1], std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5000);
    f << "beschaedigt";
  }
  services::ParRarWerte w;
  // Removed files then go to the trash below the test's home, where the last checks look for them.
  w.papierkorb = true;
  ASSERT_EQ(einmal(w), 0);
  EXPECT_TRUE(dateiInhalt(entpackt_ / "set.bin") == daten) << log();
  EXPECT_NE(log().find("wurde repariert"), std::string::npos) << log();
  EXPECT_TRUE(fs::is_empty(neu_)) << "par2, RAR and par2's backup file all removed";
  const fs::path korb = home_.data() / "Trash";
  EXPECT_TRUE(fs::exists(korb / "files" / "set.par2"));
  EXPECT_NE(dateiInhalt(korb / "info" / "set.par2.trashinfo").find("Path=" + (neu_ / "set.par2").string()), std::string::npos);
}

TEST_F(ParnrarTest, ASetThatCannotBeRepairedIsReportedAndNothingIsExtracted) {
  const auto volumes = RarSchreiben(neu_ / "kaputt", {{"kaputt.bin", zufallsBytes(200000, 4)}}, {100000, false});
  ASSERT_NO_FATAL_FAILURE(
      par2({"create", "-q", "-r1", "-n1", "--", (neu_ / "kaputt.par2").string(), volumes[0].string(), volumes[1].string()}));
  // Cuts away nearly the whole volume, while the set holds only one percent of recovery data.
  fs::resize_file(volumes[1], 1000);
  // A set beyond repair is a result to log, not a failure of the pass, so the exit code stays 0.
  ASSERT_EQ(einmal(), 0);
  EXPECT_NE(log().find("kann nicht repariert werden"), std::string::npos) << log();
  EXPECT_TRUE(fs::is_empty(entpackt_));
  EXPECT_TRUE(fs::exists(volumes[0]) && fs::exists(neu_ / "kaputt.par2"));
}

TEST_F(ParnrarTest, EncryptedAndShortArchivesAreLeftAsTheyAre) {
  struct Fall {
    const char* name;
    RarOptionen optionen;
    const char* log;
  };
  const std::vector<Fall> faelle = {
      {"encrypted", {30000, false, true}, "ist verschlüsselt und bleibt"},
      {"entry shorter than its header says", {0, false, false, 700}, "fehlgeschlagen"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto volumes = RarSchreiben(neu_ / "geheim", {{"a.bin", zufallsBytes(50000, 5)}, {"b.bin", zufallsBytes(5000, 6)}}, f.optionen);
    ASSERT_EQ(einmal(), 0);
    // The log is in code page 1252 and the expected texts are UTF-8; without the conversion the
    // "ü" would never match.
    EXPECT_NE(platform::cp1252ToUtf8(log()).find(f.log), std::string::npos) << log();
    EXPECT_TRUE(fs::is_empty(entpackt_)) << "never half-extracted";
    for (const auto& v : volumes) EXPECT_TRUE(fs::exists(v));
    // The tool has left the volumes in place, so they are cleared by hand before the next case
    // writes under the same name.
    for (const auto& v : volumes) fs::remove(v);
  }
}

TEST_F(ParnrarTest, TheWatchingToolWaitsForQuietFilesInSubfoldersAndEndsOnSigterm) {
  // Filled by position: the extraction folder comes first, then the watched one.
  services::ParRarWerte w{entpackt_.string(), neu_.string(), true, false, true};
  ASSERT_TRUE(services::ParRarEinstellungenSchreiben(w, dir_ / "settings.dat").ok);
  // Without "--einmal" the tool keeps running; the short quiet time and interval keep the test
  // fast.
  const pid_t pid = starten({ZELVARIN_PARNRAR, "/min", "/go", "--einstellungen", (dir_ / "settings.dat").string(), "--log",
                             log_.string(), "--ruhe-ms", "200", "--intervall-ms", "50"});
  // Created after the start, so the tool has to notice a folder that may not have been there on
  // its first look.
  fs::create_directories(neu_ / "unter");
  const std::string daten = zufallsBytes(20000, 7);
  RarSchreiben(neu_ / "unter" / "spaet", {{"spaet.bin", daten}});
  // Polls for about five seconds at most (500 times 10 ms) and goes on as soon as the file shows
  // up.
  for (int i = 0; i < 500 && !fs::exists(entpackt_ / "spaet.bin"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(dateiInhalt(entpackt_ / "spaet.bin") == daten) << log();
  // Needs its own wait, as the folder can only go after the archive in it has been dealt with.
  for (int i = 0; i < 500 && fs::exists(neu_ / "unter"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(neu_ / "unter")) << "the emptied folder is removed";
  ::kill(pid, SIGTERM);
  // Zero shows that the tool handled SIGTERM and left in order; being killed by it would give -1.
  EXPECT_EQ(warten(pid, std::chrono::seconds(10)), 0);
  EXPECT_NE(log().find("parnrar endet."), std::string::npos);
}

}  // namespace
}  // namespace zelvarin::test
