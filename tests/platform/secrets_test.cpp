/*
 * Checks that a missing, dead or silent session bus is treated as having no keyring, without an
 * error that escapes or an endless wait. Each test sets the environment first and then asks for a
 * new session keyring, because the address has to be in place by then. No keyring daemon is needed
 * for these cases.
 */
#include "platform/secrets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/PrivaterBus.h"
#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The common expectation: not available, nothing read, and storing reports failure.
void erwarteKeinenBund(Schluesselbund& bund) {
  EXPECT_FALSE(bund.verfuegbar());
  EXPECT_EQ(bund.lesen("Nachrichtenserver"), std::nullopt);
  EXPECT_FALSE(bund.speichern("Nachrichtenserver", "pw"));
}

TEST(Schluesselbund, OhneSitzungsbusFehltEr) {
  TempDir laufzeit;
  ScopedEnv adresse("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // D-Bus clients may fall back to a socket named "bus" in this folder when no address is set, so
  // it points to an empty one.
  ScopedEnv ordner("XDG_RUNTIME_DIR", laufzeit.path().c_str());
  erwarteKeinenBund(*test::neuerSitzungsSchluesselbund());
}

TEST(Schluesselbund, BusadresseOhneBusDahinter) {
  TempDir ordner;
  const std::string adresse = "unix:path=" + (ordner.path() / "kein-bus").string();
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", adresse.c_str());
  erwarteKeinenBund(*test::neuerSitzungsSchluesselbund());
}

// A socket that takes the connection and never says a word: the check gives
// up after its time-out instead of hanging.
TEST(Schluesselbund, StummerBusHaeltNichtAuf) {
  TempDir ordner;
  const auto pfad = ordner.path() / "stumm";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", pfad.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening without accept() is enough: the kernel completes the connection from its queue, and
  // the client then waits for an answer that does not come.
  ASSERT_EQ(::listen(fd, 4), 0);
  const std::string adresse = "unix:path=" + pfad.string();
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", adresse.c_str());

  const auto start = std::chrono::steady_clock::now();
  auto bund = test::neuerSitzungsSchluesselbund();
  EXPECT_FALSE(bund->verfuegbar());
  // The limit is the check's own time-out plus five seconds of slack for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kSchluesselbundPruefen + std::chrono::seconds(5));
  EXPECT_FALSE(bund->verfuegbar());  // decided once
  ::close(fd);
}

}  // namespace
}  // namespace zelvarin::platform
