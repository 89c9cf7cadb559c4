/*
 * Checks the standard folders, the free disk space and the request to power off. The folder tests
 * change environment variables between calls and expect the next call to follow them. The shutdown
 * tests put a fake login manager or a dead address in place of the system bus, so the outcome can
 * be checked without the computer going down.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/FakeLogind.h"
#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

TEST(SystemOrdnerTest, FollowAbsoluteXdgVariablesAndIgnoreRelativeOnes) {
  test::ScopedHome home;
  EXPECT_EQ(konfigOrdner(), home.config());
  EXPECT_EQ(datenOrdner(), home.data());
  // One variable is relative and the other is unset, and both cases must fall back to the default
  // below the home folder.
  setenv("XDG_CONFIG_HOME", "relativ/config", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(konfigOrdner(), home.path() / ".config");
  EXPECT_EQ(datenOrdner(), home.path() / ".local" / "share");
}

TEST(SystemOrdnerTest, ProgramFolderHoldsTheRunningTest) {
  const auto ordner = programmOrdner();
  EXPECT_TRUE(ordner.is_absolute());
  // This is the file name of the test program itself, so renaming the build target means changing
  // it here too.
  EXPECT_TRUE(std::filesystem::exists(ordner / "platform_system_test"));
}

TEST(FreierPlatzTest, ANotYetCreatedFolderCountsItsNearestExistingParent) {
  test::TempDir dir;
  const auto hier = freierPlatz(dir.path());
  ASSERT_TRUE(hier);
  EXPECT_GT(*hier, 0u);
  // None of the three folders exists, so the answer has to come from the temporary folder above
  // them.
  const auto spaeter = freierPlatz(dir / "Zelvarin/Download/neu");
  ASSERT_TRUE(spaeter);
  // Same file system; other tests may write meanwhile, so allow some slack.
  EXPECT_NEAR(static_cast<double>(*spaeter), static_cast<double>(*hier), 512.0 * 1024 * 1024);
  EXPECT_TRUE(freierPlatz("relativ/gibt/es/nicht"));
}

TEST(HerunterfahrenTest, CallsPowerOffOnTheLoginManager) {
  test::FakeLogind logind;
  std::string fehler;
  EXPECT_TRUE(Herunterfahren(&fehler)) << fehler;
  // The list holds one entry per call, so this demands exactly one request, made with false.
  EXPECT_EQ(logind.aufrufe(), std::vector<bool>{false});
}

TEST(HerunterfahrenTest, FailsWithAReasonWhenNoManagerOrARefusal) {
  struct Fall {
    test::FakeLogind::Optionen optionen;
    // Without a registered service no call can arrive, so 0. A refusal is an answer to a call that
    // did arrive, so 1.
    std::size_t aufrufe;
  } faelle[] = {{{.dienstAnmelden = false}, 0}, {{.dienstAnmelden = true, .ablehnen = true}, 1}};
  for (const auto& f : faelle) {
    test::FakeLogind logind(f.optionen);
    std::string fehler;
    EXPECT_FALSE(Herunterfahren(&fehler));
    EXPECT_FALSE(fehler.empty());
    EXPECT_EQ(logind.aufrufe().size(), f.aufrufe);
  }
}

TEST(HerunterfahrenTest, UnderCTestTheSystemBusIsOutOfReach) {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!bus) GTEST_SKIP() << "run directly, not under CTest";
  // The test environment names a socket that does not exist, so a test that forgets its fake
  // cannot reach the real login manager.
  EXPECT_STREQ(bus, "unix:path=/nonexistent/zelvarin-test-bus");
}

TEST(HerunterfahrenTest, AnUnreachableBusIsAFailureNotAHang) {
  test::TempDir dir;
  setzeSystembusAdresse("unix:path=" + (dir / "kein-bus").string());
  std::string fehler;
  EXPECT_FALSE(Herunterfahren(&fehler));
  EXPECT_FALSE(fehler.empty());
  // The address outlives this test, so it is reset for the tests that follow in the same process.
  setzeSystembusAdresse({});
}

}  // namespace
}  // namespace zelvarin::platform
