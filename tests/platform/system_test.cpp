/*
 * Checks the system layer against the real file system and a fake login manager: standard folders,
 * the private runtime folder, free space, shutdown and free file names. Tests steer the code
 * through environment variables, which a scoped helper puts back, and through temporary folders,
 * so nothing depends on the user's own home. The runtime folder tests pair one accepted folder
 * with a row of refused ones that differ in a single property. The last test lets several threads
 * compete for one target name and judges only the folder they leave behind.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "support/FakeLogind.h"
#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

TEST(SystemOrdnerTest, FollowAbsoluteXdgVariablesAndIgnoreRelativeOnes) {
  test::ScopedHome home;
  EXPECT_EQ(konfigOrdner(), home.config());
  EXPECT_EQ(datenOrdner(), home.data());
  // A relative value counts as not set: both the relative and the missing variable lead to the
  // default below the home folder.
  setenv("XDG_CONFIG_HOME", "relativ/config", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(konfigOrdner(), home.path() / ".config");
  EXPECT_EQ(datenOrdner(), home.path() / ".local" / "share");
}

TEST(SystemOrdnerTest, ProgramFolderHoldsTheRunningTest) {
  const auto ordner = programmOrdner();
  EXPECT_TRUE(ordner.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(ordner / "platform_system_test"));
}

// Sets or clears one environment variable for the scope.
class ScopedEnv {
 public:
  // The old value is copied into a string at once, because the pointer from getenv may become
  // invalid with the following setenv. The name is kept only as a pointer and has to outlive the
  // object; the tests pass literals.
  ScopedEnv(const char* name, std::optional<std::string> wert) : name_(name) {
    if (const char* alt = std::getenv(name)) alt_ = alt;
    if (wert) setenv(name, wert->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (alt_) setenv(name_, alt_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty means the variable did not exist before, which is different from existing with an empty
  // value; the destructor then removes it.
  std::optional<std::string> alt_;
};

// Uses lstat, so a symlink is judged itself and not its target. The mask keeps the setuid, setgid
// and sticky bits too, so equality with 0700 also rules those out.
mode_t modus(const std::filesystem::path& p) {
  struct stat info{};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(LaufzeitOrdnerTest, IsCreatedPrivateUnderTheRuntimeFolderOrElseTheTemporaryFolder) {
  test::TempDir dir;
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    std::string fehler;
    const auto ordner = laufzeitOrdner(&fehler);
    ASSERT_TRUE(ordner) << fehler;
    EXPECT_EQ(*ordner, dir / "Zelvarin");
    EXPECT_EQ(modus(*ordner), 0700u);
    // The folder made by the first call must pass the checks of the second, not be refused for
    // existing already.
    EXPECT_EQ(laufzeitOrdner(), ordner) << "a second call finds the same folder";
  }
  // Without a runtime folder the name carries the user id, as the temporary folder is usually
  // shared: user 1000 gets zelvarin-1000.
  ScopedEnv ohneRuntime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv temp("TMPDIR", dir.path().string());
  const auto ordner = laufzeitOrdner();
  ASSERT_TRUE(ordner);
  EXPECT_EQ(*ordner, dir / ("zelvarin-" + std::to_string(::geteuid())));
  EXPECT_EQ(modus(*ordner), 0700u);
}

TEST(LaufzeitOrdnerTest, RefusesAFolderThatIsNotPrivatelyOurs) {
  test::TempDir dir;
  ScopedEnv ohneRuntime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv temp("TMPDIR", dir.path().string());
  const auto ziel = dir / ("zelvarin-" + std::to_string(::geteuid()));
  // The link's target is itself private, so the symlink case can fail only because of the link.
  std::filesystem::create_directory(dir / "woanders");
  ::chmod((dir / "woanders").c_str(), 0700);
  // Each case puts one unsuitable thing at the target path. The lambdas capture nothing, which
  // lets them convert to plain function pointers.
  struct Fall {
    const char* name;
    void (*anlegen)(const std::filesystem::path& ziel, const std::filesystem::path& woanders);
  } faelle[] = {
      {"a symlink to a private folder",
       [](const auto& z, const auto& w) { std::filesystem::create_directory_symlink(w, z); }},
      {"a folder others may enter",
       [](const auto& z, const auto&) {
         // The mode given at creation is cut by the umask, so chmod sets the exact bits the case
         // needs.
         std::filesystem::create_directory(z);
         ::chmod(z.c_str(), 0755);
       }},
      {"a folder of the group",
       [](const auto& z, const auto&) {
         std::filesystem::create_directory(z);
         ::chmod(z.c_str(), 0770);
       }},
      {"a plain file", [](const auto& z, const auto&) { std::FILE* f = std::fopen(z.c_str(), "w"); std::fclose(f); }},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    f.anlegen(ziel, dir / "woanders");
    std::string fehler;
    EXPECT_FALSE(laufzeitOrdner(&fehler));
    EXPECT_NE(fehler.find(ziel.string()), std::string::npos) << fehler;
    // Clears the path for the next case; for the symlink this removes the link and leaves its
    // target alone.
    std::filesystem::remove(ziel);
  }
  if (::geteuid() == 0) {
    // Only root can give a folder away; it stands for one another user made.
    std::filesystem::create_directory(ziel);
    ::chmod(ziel.c_str(), 0700);
    ASSERT_EQ(::chown(ziel.c_str(), 65534, 65534), 0);
    std::string fehler;
    EXPECT_FALSE(laufzeitOrdner(&fehler));
    EXPECT_NE(fehler.find("anderen Benutzer"), std::string::npos) << fehler;
  }
}

TEST(FreierPlatzTest, ANotYetCreatedFolderCountsItsNearestExistingParent) {
  test::TempDir dir;
  const auto hier = freierPlatz(dir.path());
  ASSERT_TRUE(hier);
  EXPECT_GT(*hier, 0u);
  // None of the three levels exists yet, so the answer has to come from the temporary folder above
  // them.
  const auto spaeter = freierPlatz(dir / "Zelvarin/Download/neu");
  ASSERT_TRUE(spaeter);
  // Same file system; other tests may write meanwhile, so allow some slack.
  EXPECT_NEAR(static_cast<double>(*spaeter), static_cast<double>(*hier), 512.0 * 1024 * 1024);
  // Here not even the first component exists, which leaves the working directory as the nearest
  // parent.
  EXPECT_TRUE(freierPlatz("relativ/gibt/es/nicht"));
}

TEST(HerunterfahrenTest, CallsPowerOffOnTheLoginManager) {
  test::FakeLogind logind;
  std::string fehler;
  EXPECT_TRUE(Herunterfahren(&fehler)) << fehler;
  EXPECT_EQ(logind.aufrufe(), std::vector<bool>{false});
}

TEST(HerunterfahrenTest, FailsWithAReasonWhenNoManagerOrARefusal) {
  // The call count tells the two failures apart: without a registered service nothing arrives,
  // while a refusal comes after exactly one call.
  struct Fall {
    test::FakeLogind::Optionen optionen;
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
  EXPECT_STREQ(bus, "unix:path=/nonexistent/zelvarin-test-bus");
}

TEST(HerunterfahrenTest, AnUnreachableBusIsAFailureNotAHang) {
  test::TempDir dir;
  // No socket exists at this path in the fresh folder, so connecting must fail at once.
  setzeSystembusAdresse("unix:path=" + (dir / "kein-bus").string());
  std::string fehler;
  EXPECT_FALSE(Herunterfahren(&fehler));
  EXPECT_FALSE(fehler.empty());
  setzeSystembusAdresse({});
}

TEST(FreierNameTest, CountsBeforeTheExtensionAndStaysAValidName) {
  const std::pair<const char*, const char*> faelle[] = {
      {"a.bin", "a (2).bin"},
      {"archiv.tar.gz", "archiv.tar (2).gz"},
      {"ohne", "ohne (2)"},
      {".profile", ".profile (2)"},
  };
  for (const auto& [name, frei] : faelle) EXPECT_EQ(FreierName(std::filesystem::path("/d") / name, 2), std::filesystem::path("/d") / frei);
  // A name at the length limit gives way in its stem, never inside a character.
  std::string lang;
  while (lang.size() < 250) lang += "\xc3\xa4";  // "ä"
  // The stem has 125 characters of two bytes, 250 bytes. With " (12)" and ".bin" that makes 259,
  // four above the limit of 255, so two whole characters have to go.
  const std::string frei = FreierName(lang + ".bin", 12).filename().string();
  EXPECT_LE(frei.size(), 255u);
  // A complete two-byte character right before the number shows that the cut did not fall between
  // its bytes.
  EXPECT_TRUE(frei.ends_with("\xc3\xa4 (12).bin")) << frei;
}

// Many writers putting files of one name into one folder at once: each file
// gets a name of its own and none replaces another.
TEST(OhneErsetzenAblegenTest, WritersAtOnceNeverReplaceEachOther) {
  test::TempDir dir;
  constexpr int kThreads = 8, kJe = 25;
  std::vector<std::thread> schreiber;
  for (int t = 0; t < kThreads; ++t)
    schreiber.emplace_back([&, t] {
      for (int i = 0; i < kJe; ++i) {
        // The source name and its content both carry thread and index, so each of the 200 files
        // can be told from the others.
        const auto quelle = dir.path() / ("q" + std::to_string(t) + "-" + std::to_string(i));
        std::ofstream(quelle) << t << "-" << i;
        EXPECT_TRUE(OhneErsetzenAblegen(quelle, dir.path() / "x.bin").has_value());
      }
    });
  for (auto& s : schreiber) s.join();
  std::set<std::string> inhalte;
  int dateien = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++dateien;
    std::ifstream ein(e.path());
    inhalte.insert(std::string(std::istreambuf_iterator<char>(ein), {}));
  }
  // 200 entries mean that no source was left behind beside its target. The set of contents then
  // shows that none was overwritten, as a lost file would make it smaller.
  EXPECT_EQ(dateien, kThreads * kJe);
  EXPECT_EQ(inhalte.size(), static_cast<std::size_t>(kThreads * kJe));
  // The first file takes x.bin and the next x (2).bin, so with 200 files the highest number is 200
  // if none is skipped.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ("x (" + std::to_string(kThreads * kJe) + ").bin")));
}

}  // namespace
}  // namespace zelvarin::platform
