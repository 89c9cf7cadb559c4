// An outside reference: files that Debian's uuenview (uudeview package)
// encodes as yEnc, single and multi-part, decode to the source bytes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/codec/YDecoder.h"
#include "support/TempDir.h"

extern char** environ;

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

// Decides between running and skipping the test, so that a machine without the package does not
// report a decoder failure.
bool uuenviewDa() {
  for (const char* d : {"/usr/bin/uuenview", "/usr/local/bin/uuenview"})
    if (fs::exists(d)) return true;
  return false;
}

// Finds the program through PATH and returns its exit code; a failed start, a failed wait or an
// end by signal gives -1. args is taken by value, since argv holds writable pointers into its
// strings.
int ausfuehren(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // posix_spawnp finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string lesen(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(YDecoderUuenview, DecodesWhatUuenviewEncodes) {
  if (!uuenviewDa()) GTEST_SKIP() << "uuenview (package uudeview) is not installed";
  struct Fall {
    std::size_t groesse;
    int zeilenProTeil;  // 0: one article
  };
  // One fixed seed drives both the contents and the shuffles below, so a failure repeats.
  std::mt19937 rng(5);
  for (const Fall f : {Fall{0, 0}, Fall{1, 0}, Fall{100000, 0}, Fall{300000, 500}, Fall{1000000, 1000}}) {
    test::TempDir dir;
    const fs::path quelle = dir / "quelle.bin";
    std::string daten(f.groesse, '\0');
    for (auto& c : daten) c = static_cast<char>(rng());
    // The temporary stream closes at the end of the statement, so the data is on file before
    // uuenview starts.
    std::ofstream(quelle, std::ios::binary) << daten;
    const fs::path enc = dir / "enc";
    fs::create_directories(enc);
    std::vector<std::string> args = {"uuenview", "-y"};
    // 500 lines per part become the argument "-500"; with 0 the option is left out.
    if (f.zeilenProTeil > 0) args.push_back("-" + std::to_string(f.zeilenProTeil));
    args.insert(args.end(), {"-od", enc.string(), quelle.string()});
    ASSERT_EQ(ausfuehren(args), 0);

    std::vector<std::string> artikel;
    for (const auto& e : fs::directory_iterator(enc)) artikel.push_back(e.path().string());
    // Directory order is unspecified; sorting first makes the shuffled order depend on the seed
    // alone.
    std::sort(artikel.begin(), artikel.end());
    if (f.zeilenProTeil > 0) {
      EXPECT_GT(artikel.size(), 1u);
      std::shuffle(artikel.begin(), artikel.end(), rng);
    }
    const fs::path aus = dir / "aus";
    fs::create_directories(aus);
    TyDecoder d;
    d.InputFileList = artikel;
    d.OutputPath = aus.string();
    std::vector<std::string> dones;
    d.OnDoneDecode = [&](const std::string& n, std::int64_t s, bool corrupt, bool complete) {
      dones.push_back(n + " " + std::to_string(s) + (corrupt ? " corrupt" : "") +
                      (complete ? " complete" : ""));
    };
    d.DecodeFile();
    // Comparing the whole list also demands exactly one done event and no "corrupt" in it.
    EXPECT_EQ(dones, std::vector<std::string>{"quelle.bin " + std::to_string(f.groesse) + " complete"})
        << f.groesse;
    // A plain truth check keeps up to 1000000 random bytes out of the failure message.
    EXPECT_TRUE(lesen(aus / "quelle.bin") == daten) << f.groesse;
  }
}

}  // namespace
}  // namespace zelvarin::core
