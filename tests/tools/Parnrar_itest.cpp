// The par/rar stand-in end to end: par2 sets made with Debian's par2, RAR 4
// and RAR 5 volumes made by the test's own writer, hostile ones among them.
// Each case lists the whole scratch tree before and after, so that anything
// written, moved, removed or changed where it must not be shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "services/ParRarEinstellungen.h"
#include "platform/text.h"
#include "support/RarBuilder.h"
#include "support/Dateien.h"
#include "support/TempDir.h"

// POSIX leaves this declaration to the program. Handing it to the spawned tool passes on the
// variables that SetUp changes with setenv.
extern char** environ;

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

// The first argument must be a full path, since posix_spawn does not search PATH. The pointers in
// argv point into the caller's strings, which stay alive until the spawn has returned.
pid_t starten(const std::vector<std::string>& argumente, const fs::path& arbeitsOrdner = {}) {
  std::vector<char*> argv;
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  // The folder change is carried out in the child alone, so the test process keeps its own working
  // folder.
  if (!arbeitsOrdner.empty()) posix_spawn_file_actions_addchdir_np(&aktionen, arbeitsOrdner.c_str());
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&aktionen);
  return pid;
}

// The exit code, or -1 when the program did not end within `frist` (it is
// then killed).
int warten(pid_t pid, std::chrono::milliseconds frist = std::chrono::seconds(60)) {
  // A pidfd becomes readable when its process ends, which lets poll wait with a time limit and
  // needs neither a signal handler nor a polling loop. It does not reap the process; waitpid below
  // still has to.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd p{fd, POLLIN, 0};
  const bool geendet = ::poll(&p, 1, static_cast<int>(frist.count())) > 0;
  ::close(fd);
  // The kill must come before waitpid, which would otherwise block on a program that never ends.
  if (!geendet) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal also gives -1, so a crash within the time limit cannot be taken for an exit
  // code such as 0 or 1.
  return geendet && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A failed ASSERT leaves just this helper, not the test that called it. Callers therefore wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop as well.
void par2(const std::vector<std::string>& argumente) {
  // One thread: par2 0.8.1's threads were seen to hang now and then on a
  // loaded machine, and these sets are small.
  std::vector<std::string> a{"/usr/bin/par2", argumente.front(), "-t1"};
  // The subcommand has to stay in front of the options: {"create", "-q", ...} becomes "par2 create
  // -t1 -q ...".
  a.insert(a.end(), argumente.begin() + 1, argumente.end());
  ASSERT_EQ(warten(starten(a)), 0);
}

// Every path below `wurzel` with its type, mode, size and time (symlinks not
// followed), one a line, in name order; `ohne` left out. A folder's time is
// left out too: the tool's hidden work folders come and go in the set's folder
// and the target.
std::string baum(const fs::path& wurzel, const std::vector<fs::path>& ohne = {}) {
  std::vector<std::string> zeilen;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(wurzel, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (std::find(ohne.begin(), ohne.end(), it->path()) != ohne.end()) {
      // Skipping the entry alone would still list what lies below it; this keeps a left-out
      // folder's contents out too.
      it.disable_recursion_pending();
      continue;
    }
    struct stat st{};
    ::lstat(it->path().c_str(), &st);
    std::ostringstream z;
    // The mode is printed in octal with its type bits, so a file replaced by a link or a folder
    // shows up as well. A 4-byte film.nfo with mode 0644 gives "neu/film.nfo 100644 4" and its
    // time in whole seconds.
    z << fs::relative(it->path(), wurzel).string() << " " << std::oct << st.st_mode << std::dec << " "
      << (S_ISDIR(st.st_mode) ? 0 : st.st_size) << " " << (S_ISDIR(st.st_mode) ? 0 : st.st_mtim.tv_sec);
    zeilen.push_back(z.str());
  }
  // The iterator's order is unspecified; without sorting, two listings of the same tree could
  // differ.
  std::sort(zeilen.begin(), zeilen.end());
  std::string s;
  for (const auto& z : zeilen) s += z + "\n";
  return s;
}

class ParnrarTest : public ::testing::Test {
 protected:
  // Every test starts with an empty watched folder, an empty target and a folder outside both,
  // whose one file must survive whatever the tool does.
  void SetUp() override {
    // par2's threads (OpenMP) spin while they wait for each other; on a busy
    // machine they starve the one thread at work, and a set of a few hundred
    // kilobytes takes a minute instead of a fraction of a second. They sleep
    // instead, in the test's own par2 and in the one the tool starts.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    // The lock of the one running copy lives in the runtime folder: each test its own.
    fs::create_directories(lauf_);
    // A runtime folder is meant to be accessible to its owner alone, whatever the umask of the
    // test run gave it.
    fs::permissions(lauf_, fs::perms::owner_all);
    // The old value is kept as an optional, so that TearDown can tell a variable that was unset
    // from one that was set to an empty text and restore either state.
    if (const char* alt = std::getenv("XDG_RUNTIME_DIR")) alterLauf_ = alt;
    ::setenv("XDG_RUNTIME_DIR", lauf_.c_str(), 1);
    fs::create_directories(neu_);
    fs::create_directories(entpackt_);
    fs::create_directories(aussen_);
    std::ofstream(aussen_ / "bleibt.txt") << "Inhalt";
  }
  void TearDown() override {
    if (alterLauf_) ::setenv("XDG_RUNTIME_DIR", alterLauf_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  // Writes the settings as the dialog would and runs one pass.
  int einmal(services::ParRarWerte werte = {}, const fs::path& arbeitsOrdner = {}) {
    // Empty folders stand for the fixture's own. A test that wants an unusual folder has to pass a
    // non-empty text.
    if (werte.pruefVerzeichnis.empty()) werte.pruefVerzeichnis = neu_.string();
    if (werte.entpackVerzeichnis.empty()) werte.entpackVerzeichnis = entpackt_.string();
    EXPECT_TRUE(services::ParRarEinstellungenSchreiben(werte, dir_ / "settings.dat").ok);
    // The result is the tool's exit code, or -1 if the pass took longer than the 60 seconds warten
    // allows by default. An empty working folder leaves the tool in the test's own.
    return warten(starten({ZELVARIN_PARNRAR, "/min", "/go", "--einmal", "--einstellungen", (dir_ / "settings.dat").string(),
                           "--log", log_.string()},
                          arbeitsOrdner));
  }
  // The log is read as Windows-1252 and converted to UTF-8, so that search texts with umlauts in
  // this source, such as "verschlüsselt", can match.
  std::string log() const { return platform::cp1252ToUtf8(dateiInhalt(log_)); }
  // The scratch tree and the home folder, less the log, the settings and the lock.
  std::string alles() const {
    // The three left-out paths change with a normal run. Everything else is compared as one text,
    // so a test takes it before and after the tool and needs a single comparison to find a stray
    // change.
    return baum(dir_.path(), {log_, dir_ / "settings.dat", lauf_ / "Zelvarin"}) + "--\n" + baum(home_.path());
  }
  bool imLog(const std::string& text) const { return log().find(text) != std::string::npos; }

  ScopedHome home_;
  // Members are initialised in the order they are declared, and the paths below are built from
  // this folder, so it must stay above them.
  TempDir dir_;
  fs::path lauf_ = dir_ / "lauf";
  std::optional<std::string> alterLauf_;
  fs::path neu_ = dir_ / "neu";
  fs::path entpackt_ = dir_ / "entpackt";
  fs::path aussen_ = dir_ / "aussen";
  fs::path log_ = dir_ / "parnrar.log";
};

// Each case packs the same two files, one of them in a subfolder, and puts an unrelated-looking
// film.nfo beside the archive. A pass must bring all three to the target and leave the watched
// folder empty.
TEST_F(ParnrarTest, RarArchivesOfEveryNamingAndFormatAreExtractedAndRemoved) {
  struct Fall {
    const char* name;
    RarOptionen optionen;
    std::size_t volumes;
  };
  RarOptionen rar5;
  rar5.format = 5;
  RarOptionen rar5Teile = rar5;
  // The two files hold 150000 bytes together, which at 40000 a volume makes 3.75 and so the four
  // volumes the table expects.
  rar5Teile.volumeGroesse = 40000;
  // A compressed block merged from three volumes with a 128 KiB dictionary:
  // libarchive 3.6.2 reports it truncated.
  RarOptionen rar5Komprimiert = rar5Teile;
  rar5Komprimiert.komprimiert = true;
  const std::vector<Fall> faelle = {
      {"RAR 4, one file", {}, 1},
      {"RAR 4, new volume naming", {40000, false}, 4},
      {"RAR 4, old volume naming", {40000, true}, 4},
      {"RAR 5, one file", rar5, 1},
      {"RAR 5, volumes", rar5Teile, 4},
      {"RAR 5, compressed volumes", rar5Komprimiert, 4},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string a = zufallsBytes(100000, 1), b = zufallsBytes(50000, 2);
    const auto volumes = RarSchreiben(neu_ / "film", {{"film.bin", a}, {"extra/b.dat", b}}, f.optionen);
    // This checks the test's own writer first: with a wrong number of volumes the case would not
    // exercise the naming or merging it is named for.
    ASSERT_EQ(volumes.size(), f.volumes);
    std::ofstream(neu_ / "film.nfo") << "Info";
    ASSERT_EQ(einmal(), 0);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing 100000 random bytes; the
    // tool's log is shown instead.
    EXPECT_TRUE(dateiInhalt(entpackt_ / "film.bin") == a) << log();
    EXPECT_TRUE(dateiInhalt(entpackt_ / "extra" / "b.dat") == b);
    EXPECT_EQ(dateiInhalt(entpackt_ / "film.nfo"), "Info") << "the set's other file moved along";
    EXPECT_TRUE(fs::is_empty(neu_)) << baum(dir_.path());
    // The target goes as a whole, so files of this case cannot satisfy the next one. From the
    // second case on, the test starts the tool without an existing target folder.
    fs::remove_all(entpackt_);
    fs::remove(log_);
  }
}

// The order matters: the par2 set is made from intact volumes, and one is damaged afterwards.
// Extraction can give the original bytes only if the repair came first.
TEST_F(ParnrarTest, ADamagedFileIsRepairedWithPar2BeforeExtraction) {
  const std::string daten = zufallsBytes(300000, 3);
  const auto volumes = RarSchreiben(neu_ / "set", {{"set.bin", daten}}, {100000, false});
  std::vector<std::string> args{"create", "-q", "-r10", "-n2", "--", (neu_ / "set.par2").string()};
  for (const auto& v : volumes) args.push_back(v.string());
  ASSERT_NO_FATAL_FAILURE(par2(args));
  {
    // Opening for both reading and writing keeps the file from being truncated. The 11 bytes
    // replace others at offset 5000, so the volume keeps its length and its content alone is
    // wrong. The block closes the stream before the tool starts.
    std::fstream f(volumes[1], std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5000);
    f << "beschaedigt";
  }
  services::ParRarWerte w;
  w.papierkorb = true;
  ASSERT_EQ(einmal(w), 0);
  EXPECT_TRUE(dateiInhalt(entpackt_ / "set.bin") == daten) << log();
  EXPECT_TRUE(imLog("wurde repariert")) << log();
  EXPECT_TRUE(fs::is_empty(neu_)) << "par2, RAR and par2's backup file all removed";
  // With the trash switched on, removed files must turn up in the home folder's trash: the file
  // itself below "files" and a note of its former path below "info".
  const fs::path korb = home_.data() / "Trash";
  EXPECT_TRUE(fs::exists(korb / "files" / "set.par2"));
  EXPECT_NE(dateiInhalt(korb / "info" / "set.par2.trashinfo").find("Path=" + (neu_ / "set.par2").string()), std::string::npos);
}

TEST_F(ParnrarTest, ASetThatCannotBeRepairedIsReportedAndNothingIsExtracted) {
  const auto volumes = RarSchreiben(neu_ / "kaputt", {{"kaputt.bin", zufallsBytes(200000, 4)}}, {100000, false});
  ASSERT_NO_FATAL_FAILURE(
      par2({"create", "-q", "-r1", "-n1", "--", (neu_ / "kaputt.par2").string(), volumes[0].string(), volumes[1].string()}));
  // With 1000 bytes left, nearly the whole volume is lost, far more than one percent of recovery
  // data can rebuild.
  fs::resize_file(volumes[1], 1000);
  // A set that cannot be repaired is a finding for the log, not a failed run, so the exit code is
  // still 0.
  ASSERT_EQ(einmal(), 0);
  EXPECT_TRUE(imLog("kann nicht repariert werden")) << log();
  EXPECT_TRUE(fs::is_empty(entpackt_));
  EXPECT_TRUE(fs::exists(volumes[0]) && fs::exists(neu_ / "kaputt.par2"));
}

// Encrypted, short, hostile and incomplete archives: each refused whole, and
// nothing anywhere changes but the log.
TEST_F(ParnrarTest, ArchivesThatMustNotBeExtractedLeaveEveryFileAsItWas) {
  struct Fall {
    const char* name;
    std::vector<RarEintrag> eintraege;
    RarOptionen optionen;
    // A text that the log must contain, so that a case passes for the expected reason and not
    // through some other refusal.
    const char* log;
  };
  // The absolute path is needed for the link target and for the absolute entry name. It lies
  // inside the scratch tree, where alles() would show anything written there.
  const std::string aussen = aussen_.string();
  const std::string a = zufallsBytes(30000, 5);
  const std::vector<RarEintrag> zwei = {{"a.bin", a}, {"b.bin", zufallsBytes(5000, 6)}};
  std::vector<Fall> faelle;
  RarOptionen rar4, rar5, rar5Komprimiert;
  rar5.format = rar5Komprimiert.format = 5;
  rar5Komprimiert.komprimiert = true;  // in volumes: lsar and unar
  rar5Komprimiert.volumeGroesse = 20000;
  // Ten cases for each of the three option sets and two more for each RAR 5 set make 34 runs.
  for (const auto& o : {rar4, rar5, rar5Komprimiert}) {
    RarOptionen verschluesselt = o, kurz = o, teile = o;
    verschluesselt.verschluesselt = true;
    kurz.fehlendeBytes = 700;
    teile.volumeGroesse = 20000;
    faelle.push_back({"encrypted data", zwei, verschluesselt, "ist verschlüsselt und bleibt"});
    faelle.push_back({"entry shorter than its header says", zwei, kurz, "fehlgeschlagen"});
    // From here on, the hostile entry follows a harmless a.bin. Extracting that one before
    // refusing the other would leave a file in the target and fail the comparison, which is how
    // "refused whole" is tested.
    faelle.push_back({"symlink to a folder outside", {{"a.bin", a}, {"h", aussen, RarArt::Symlink}}, o, "Link"});
    faelle.push_back({"FIFO", {{"a.bin", a}, {"f", "", RarArt::Fifo}}, o, "FIFO"});
    faelle.push_back({"device", {{"a.bin", a}, {"d", "", RarArt::Geraet}}, o, "Gerät"});
    // Seen from the target folder, this name leads to the sibling folder "aussen", so a successful
    // escape would appear in the listing.
    faelle.push_back({"climbing name", {{"a.bin", a}, {"../aussen/boese.txt", "boese"}}, o, "unzulässiger Name"});
    faelle.push_back({"absolute name", {{"a.bin", a}, {aussen + "/boese.txt", "boese"}}, o, "fehlgeschlagen"});
    // If backslashes were taken as separators, this would be the same climbing path as above.
    faelle.push_back({"backslash name", {{"a.bin", a}, {"..\\aussen\\boese.txt", "boese"}}, o, "unzulässiger Name"});
    faelle.push_back({"last volume missing", zwei, teile, "unvollständig"});
    faelle.push_back({"middle volume missing", zwei, teile, "unvollständig"});
    if (o.format == 5) {
      RarOptionen kopf = o;
      kopf.kopfVerschluesselt = true;
      faelle.push_back({"encrypted headers", zwei, kopf, "ist verschlüsselt und bleibt"});
      faelle.push_back({"hard link", {{"a.bin", a}, {"b", "a.bin", RarArt::Hardlink}}, o, "Link"});
    }
  }
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.name) + ", RAR " + std::to_string(f.optionen.format) +
                 (f.optionen.komprimiert ? " compressed" : ""));
    const auto volumes = RarSchreiben(neu_ / "boese", f.eintraege, f.optionen);
    // Volumes are removed before the first listing is taken, so the incomplete set is the state
    // that must remain.
    if (std::string(f.name) == "last volume missing") fs::remove(volumes.back());
    if (std::string(f.name) == "middle volume missing") fs::remove(volumes[1]);
    const std::string vorher = alles();
    ASSERT_EQ(einmal(), 0);
    EXPECT_TRUE(imLog(f.log)) << log();
    EXPECT_EQ(alles(), vorher);
    // A volume already removed above does no harm here: fs::remove returns false for a missing
    // path and does not throw.
    for (const auto& v : volumes) fs::remove(v);
    fs::remove(log_);
  }
}

TEST_F(ParnrarTest, AFolderEntryChangesNeitherTheWorkingFolderNorTheUmasksMode) {
  for (int format : {4, 5}) {
    SCOPED_TRACE("RAR " + std::to_string(format));
    RarOptionen o;
    o.format = format;
    RarSchreiben(neu_ / "ordner", {{"Docs", "", RarArt::Ordner, 0}, {"Docs/liesmich.txt", "Text"}}, o);
    // This folder gives a careless tool something to hit: if it applied the entry's relative name
    // in its working folder, the mode or time of this "Docs" would change.
    fs::create_directories(aussen_ / "Docs");  // the tool's working folder has one of the same name
    const std::string vorher = baum(aussen_);
    // The tree listing leaves out folder times, so this one has to be compared separately.
    const auto zeitVorher = fs::last_write_time(aussen_ / "Docs");
    ASSERT_EQ(einmal({}, aussen_), 0);
    EXPECT_EQ(baum(aussen_), vorher);
    EXPECT_EQ(fs::last_write_time(aussen_ / "Docs"), zeitVorher) << "the entry's time stays inside the target";
    // The umask can be read only by setting it, so the old value is put back at once. With a mask
    // of 022, the extracted folder must have mode 0777 & ~022 = 0755.
    const mode_t maske = ::umask(022);
    ::umask(maske);
    struct stat st{};
    ASSERT_EQ(::stat((entpackt_ / "Docs").c_str(), &st), 0) << log();
    EXPECT_EQ(st.st_mode & 07777, 0777 & ~maske);
    EXPECT_EQ(dateiInhalt(entpackt_ / "Docs" / "liesmich.txt"), "Text");
    fs::remove_all(entpackt_ / "Docs");
  }
}

// Two sets name files that are links in the watched folder: in one a parent folder is the link, in
// the other the file itself. Both lead to the .bashrc outside, whose content differs from what the
// sets describe, so a repair would want to overwrite it.
TEST_F(ParnrarTest, Par2NeverWritesThroughASymlinkOrOutsideTheSetsFolder) {
  std::ofstream(aussen_ / ".bashrc") << "echo hallo\n";
  // The set is made where the file is, then laid into the watched folder.
  fs::create_directories(dir_ / "quelle" / "h");
  std::ofstream(dir_ / "quelle" / "h" / ".bashrc") << "echo fremd\n";
  std::ofstream(dir_ / "quelle" / "ziel.txt") << "echo fremd\n";
  // The base path makes the set record the file as "h/.bashrc", which later leads through the link
  // named "h". Without the subfolder in the name, that link would not be involved.
  ASSERT_NO_FATAL_FAILURE(par2({"create", "-q", "-r50", "-n1", "-B", (dir_ / "quelle").string(), "--",
                                (dir_ / "quelle" / "durch.par2").string(), (dir_ / "quelle" / "h" / ".bashrc").string()}));
  ASSERT_NO_FATAL_FAILURE(par2({"create", "-q", "-r50", "-n1", "--", (dir_ / "quelle" / "link.par2").string(),
                                (dir_ / "quelle" / "ziel.txt").string()}));
  for (const auto& [par2Name, link, ziel] :
       {std::tuple{"durch", "h", aussen_}, std::tuple{"link", "ziel.txt", aussen_ / ".bashrc"}}) {
    SCOPED_TRACE(par2Name);
    // Only files starting with the set's name are copied. The data files stay behind, so the links
    // created next can take their names.
    for (const auto& e : fs::directory_iterator(dir_ / "quelle"))
      if (e.path().filename().string().rfind(par2Name, 0) == 0) fs::copy_file(e.path(), neu_ / e.path().filename());
    fs::create_symlink(ziel, neu_ / link);
    const std::string vorher = alles();
    ASSERT_EQ(einmal(), 0);
    EXPECT_EQ(dateiInhalt(aussen_ / ".bashrc"), "echo hallo\n") << log();
    EXPECT_TRUE(imLog("er wird nicht geprüft")) << log();
    EXPECT_EQ(alles(), vorher);
    // fs::remove deletes a symlink itself and not what it points to, so the outside folder
    // survives the clean-up.
    for (const auto& e : fs::directory_iterator(neu_)) fs::remove(e.path());
  }
}

// Both names the set will deliver are already taken in the target by the user's files, and a file
// of another job lies next to the set. The new files must get free names, and the foreign one must
// stay where it is.
TEST_F(ParnrarTest, OnlyTheSetsFilesMoveAndNoFileIsReplaced) {
  const std::string daten = zufallsBytes(200000, 8);
  const auto volumes = RarSchreiben(neu_ / "film", {{"film.bin", daten}}, {100000, false});
  std::ofstream(neu_ / "film.nfo") << "neu";
  std::ofstream(neu_ / "fremd.txt") << "von einem anderen Auftrag";
  std::vector<std::string> args{"create", "-q", "-r20", "-n1", "--", (neu_ / "film.par2").string(), (neu_ / "film.nfo").string()};
  for (const auto& v : volumes) args.push_back(v.string());
  ASSERT_NO_FATAL_FAILURE(par2(args));
  {
    // Three bytes replace three, so film.nfo keeps its length. The later check for "neu" shows
    // that the repaired content was moved and not the damaged one.
    std::fstream f(neu_ / "film.nfo", std::ios::in | std::ios::out | std::ios::binary);
    f << "NEU";  // repaired by par2, which keeps the damaged copy as "film.nfo.1"
  }
  std::ofstream(entpackt_ / "film.nfo") << "vom Benutzer";
  std::ofstream(entpackt_ / "film.bin") << "vom Benutzer";
  services::ParRarWerte w;
  w.papierkorb = false;
  ASSERT_EQ(einmal(w), 0);
  EXPECT_EQ(dateiInhalt(entpackt_ / "film.nfo"), "vom Benutzer") << log();
  EXPECT_EQ(dateiInhalt(entpackt_ / "film.bin"), "vom Benutzer");
  EXPECT_EQ(dateiInhalt(entpackt_ / "film (2).nfo"), "neu");
  EXPECT_TRUE(dateiInhalt(entpackt_ / "film (2).bin") == daten);
  EXPECT_TRUE(imLog("gibt es schon")) << log();
  // A listing line starts with the path and a space, so cutting at the first space gives the first
  // entry's name. The count below shows that it is also the only one.
  EXPECT_EQ(baum(neu_).substr(0, baum(neu_).find(' ')), "fremd.txt") << "the backup removed, the other job's file kept";
  EXPECT_EQ(std::distance(fs::directory_iterator(neu_), fs::directory_iterator()), 1);
  // The user's two files plus the two new ones with "(2)" in their names.
  EXPECT_EQ(std::distance(fs::directory_iterator(entpackt_), fs::directory_iterator()), 4);
}

TEST_F(ParnrarTest, SetsAreGroupedByTheirExactBaseName) {
  // "a" cannot be repaired; "ab" (with its own par2 set) and "a2" are sets of
  // their own and extract.
  const auto a = RarSchreiben(neu_ / "a", {{"a.bin", zufallsBytes(60000, 9)}});
  ASSERT_NO_FATAL_FAILURE(par2({"create", "-q", "-r1", "-n1", "--", (neu_ / "a.par2").string(), a[0].string()}));
  // Just 100 bytes of an archive holding 60000 remain, which one percent of recovery data cannot
  // make good.
  fs::resize_file(a[0], 100);
  const auto ab = RarSchreiben(neu_ / "ab", {{"ab.bin", "ab"}});
  ASSERT_NO_FATAL_FAILURE(par2({"create", "-q", "-r10", "-n1", "--", (neu_ / "ab.par2").string(), ab[0].string()}));
  // A volume size of 1 makes even this two-byte file span volumes, so a name ending in a digit is
  // tried together with volume numbering.
  RarSchreiben(neu_ / "a2", {{"a2.bin", "a2"}}, {1, false});
  ASSERT_EQ(einmal(), 0);
  // The message names ab.par2, which shows that "ab" was checked with its own set and not drawn
  // into the broken "a".
  EXPECT_TRUE(imLog("Alle Dateien von " + (neu_ / "ab.par2").string() + " sind in Ordnung")) << log();
  EXPECT_EQ(dateiInhalt(entpackt_ / "ab.bin"), "ab") << log();
  EXPECT_EQ(dateiInhalt(entpackt_ / "a2.bin"), "a2");
  EXPECT_FALSE(fs::exists(entpackt_ / "a.bin"));
  EXPECT_TRUE(fs::exists(neu_ / "a.par2") && fs::exists(a[0]));
}

TEST_F(ParnrarTest, AnArchiveWithANameOfNearlyTheLongestLengthExtracts) {
  // Linux file systems commonly limit a name to 255 bytes, so 236 leaves 19 for the archive's
  // extension and for anything the tool appends to names derived from it.
  const std::string name(236, 'n');
  RarSchreiben(neu_ / name, {{"kurz.bin", "Inhalt"}});
  ASSERT_EQ(einmal(), 0);
  EXPECT_EQ(dateiInhalt(entpackt_ / "kurz.bin"), "Inhalt") << log();
  EXPECT_TRUE(fs::is_empty(neu_));
}

TEST_F(ParnrarTest, FoldersThatResolveToTheRootOrAreRelativeAreRefused) {
  struct Fall {
    const char* pruef;
    const char* entpack;
  };
  // "/./" and "/var/.." both resolve to "/", though neither is written that way, and "entpackt" is
  // relative. An empty text means the fixture's valid folder is used, so each case has one bad
  // setting.
  for (const auto& f : {Fall{"/./", ""}, Fall{"/var/..", ""}, Fall{"", "entpackt"}}) {
    SCOPED_TRACE(std::string(f.pruef) + " " + f.entpack);
    RarSchreiben(neu_ / "film", {{"film.bin", "x"}});
    services::ParRarWerte w;
    w.pruefVerzeichnis = *f.pruef ? f.pruef : neu_.string();
    w.entpackVerzeichnis = *f.entpack ? f.entpack : entpackt_.string();
    const std::string vorher = alles();
    // Started in the outside folder, a tool that accepted "entpackt" would create it there, where
    // the listing shows it. Unlike a bad archive, a refused setting ends the run with exit code 1.
    EXPECT_EQ(einmal(w, aussen_), 1);
    EXPECT_TRUE(imLog("Ordner")) << log();
    EXPECT_EQ(alles(), vorher);
    fs::remove(log_);
  }
}

// The only test that keeps the tool running: it is started without "--einmal" and must react to a
// file that arrives later. Each step waits for a visible effect before the next one begins.
TEST_F(ParnrarTest, AnIncompleteSetWaitsForItsLastVolumeWhileWatched) {
  // The tool reads the settings the program writes in the configuration folder.
  const fs::path einstellungen = home_.config() / "Zelvarin" / "Tools" / "settings.dat";
  fs::create_directories(einstellungen.parent_path());
  // The target folder comes first in this list and the watched folder second.
  services::ParRarWerte w{entpackt_.string(), neu_.string(), true, false, true};
  ASSERT_TRUE(services::ParRarEinstellungenSchreiben(w, einstellungen).ok);
  const std::string daten = zufallsBytes(60000, 10);
  fs::create_directories(dir_ / "quelle");
  // 60000 bytes at 25000 a volume make 2.4 and so three volumes. They are made outside the watched
  // folder, so that the third can be held back.
  const auto volumes = RarSchreiben(dir_ / "quelle" / "spaet", {{"spaet.bin", daten}}, {25000, false});
  fs::create_directories(neu_ / "unter");
  fs::copy_file(volumes[0], neu_ / "unter" / volumes[0].filename());
  fs::copy_file(volumes[1], neu_ / "unter" / volumes[1].filename());
  const pid_t pid = starten({ZELVARIN_PARNRAR, "/min", "/go", "--log", log_.string(), "--ruhe-ms", "200", "--intervall-ms", "50"});
  // At most 1000 waits of 10 ms, about ten seconds. The loop itself reports nothing; the check
  // after it fails if the text never came.
  for (int i = 0; i < 1000 && !imLog("unvollständig"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(imLog("unvollständig")) << log();
  // A second copy ends at once and leaves the first one running.
  EXPECT_EQ(warten(starten({ZELVARIN_PARNRAR, "/min", "/go", "--log", log_.string()}), std::chrono::seconds(10)), 1);
  EXPECT_TRUE(imLog("läuft schon")) << log();
  EXPECT_TRUE(fs::is_empty(entpackt_));
  fs::copy_file(volumes[2], neu_ / "unter" / volumes[2].filename());
  // Waiting for the source folder to vanish, and not for spaet.bin to appear, avoids comparing a
  // file that is still being written.
  for (int i = 0; i < 1000 && fs::exists(neu_ / "unter"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(dateiInhalt(entpackt_ / "spaet.bin") == daten) << log();
  EXPECT_FALSE(fs::exists(neu_ / "unter")) << "the emptied folder is removed";
  ::kill(pid, SIGTERM);
  // warten gives -1 for a process killed by a signal, so 0 shows that the tool handled SIGTERM and
  // ended by itself.
  EXPECT_EQ(warten(pid, std::chrono::seconds(10)), 0);
  EXPECT_TRUE(imLog("parnrar endet."));
}

}  // namespace
}  // namespace zelvarin::test
