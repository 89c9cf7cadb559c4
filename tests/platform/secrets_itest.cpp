// The keyring on a private session bus: none at all, and a real Secret
// Service (gnome-keyring) when it is installed.
#include "platform/secrets.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "platform/registry.h"
#include "support/PrivaterBus.h"
#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

using test::PrivaterBus;
using test::ScopedEnv;

bool gnomeKeyringDa() { return ::access("/usr/bin/gnome-keyring-daemon", X_OK) == 0; }

// A private bus with an unlocked gnome-keyring on it, its files in a
// temporary home.
struct KeyringFixture {
  // The members are built in this order: the bus must exist before the two variables can take its
  // address and folder, and all of them must stand before the constructor body starts the daemon.
  test::ScopedHome home;
  PrivaterBus bus;
  ScopedEnv adresse{"DBUS_SESSION_BUS_ADDRESS", bus.adresse().c_str()};
  ScopedEnv laufzeit{"XDG_RUNTIME_DIR", bus.ordner().c_str()};
  bool laeuft = false;
  KeyringFixture() {
    // With --unlock gnome-keyring-daemon takes the password from its standard input, so the
    // keyring opens without a prompt that nobody could answer here.
    bus.starten({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "testpasswort");
    // A fatal assertion cannot be used in a constructor, so the result is only kept; each test
    // asserts laeuft before it touches the keyring.
    laeuft = bus.warteAufName("org.freedesktop.secrets", std::chrono::seconds(10));
  }
  // The body of a destructor runs before the members go, so the keyring is unset while its bus
  // still exists.
  ~KeyringFixture() { setzeSchluesselbund(nullptr); }
};

TEST(SchluesselbundBus, BusOhneSecretServiceGiltAlsKeinBund) {
  PrivaterBus bus;
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.adresse().c_str());
  auto bund = test::neuerSitzungsSchluesselbund();
  // The bus itself answers but nobody owns the service's name. Saving then returns false and
  // reading returns nullopt.
  EXPECT_FALSE(bund->verfuegbar());
  EXPECT_FALSE(bund->speichern("Nachrichtenserver", "pw"));
  EXPECT_EQ(bund->lesen("Nachrichtenserver"), std::nullopt);
}

TEST(SchluesselbundBus, SpeichertLiestUndLoeschtImSecretService) {
  if (!gnomeKeyringDa()) GTEST_SKIP() << "gnome-keyring is not installed";
  KeyringFixture f;
  ASSERT_TRUE(f.laeuft);
  auto bund = test::neuerSitzungsSchluesselbund();
  ASSERT_TRUE(bund->verfuegbar());
  EXPECT_EQ(bund->lesen("Nachrichtenserver"), std::nullopt);
  // Tab, equals sign, semicolon, quote and characters of several bytes: a value that was split,
  // quoted or converted on the way would come back different.
  const std::string passwort = "ge\theim=;\"ä€";
  ASSERT_TRUE(bund->speichern("Nachrichtenserver", passwort));
  EXPECT_EQ(bund->lesen("Nachrichtenserver"), passwort);
  ASSERT_TRUE(bund->speichern("Nachrichtenserver", "zweites"));  // replaces, does not add
  EXPECT_EQ(bund->lesen("Nachrichtenserver"), "zweites");
  EXPECT_EQ(bund->lesen("anderer"), std::nullopt);
  EXPECT_TRUE(bund->loeschen("Nachrichtenserver"));
  EXPECT_EQ(bund->lesen("Nachrichtenserver"), std::nullopt);
}

TEST(SchluesselbundBus, EinstellungenHaltenDasPasswortAusDerDatei) {
  if (!gnomeKeyringDa()) GTEST_SKIP() << "gnome-keyring is not installed";
  KeyringFixture f;
  ASSERT_TRUE(f.laeuft);
  test::neuerSitzungsSchluesselbund();
  core::EinstellungenLaden();
  core::aendereEinstellungen([](core::Einstellungen& e) {
    e.Username = "kunde";
    e.Password = "sehr geheim";
  });
  core::EinstellungenSpeichern();
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));
  std::ifstream in(registryOrdner() / "Einstellungen.txt", std::ios::binary);
  const std::string datei{std::istreambuf_iterator<char>(in), {}};
  // The file may hold the password neither scrambled nor, as the next check says, in plain text.
  EXPECT_EQ(datei.find(core::TextVerwuerfeln("sehr geheim")), std::string::npos);
  EXPECT_EQ(datei.find("sehr geheim"), std::string::npos);

  // A later start of the program finds it there.
  test::neuerSitzungsSchluesselbund();
  // Emptying the settings in memory makes sure that the name and password checked below come from
  // loading.
  core::setzeEinstellungen({});
  core::EinstellungenLaden();
  ASSERT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));
  EXPECT_EQ(core::einstellungen()->Username, "kunde");
  EXPECT_EQ(core::einstellungen()->Password, "sehr geheim");
}

}  // namespace
}  // namespace zelvarin::platform
