/*
 * Pins down the small helpers for file names, paths, sizes, line lists and the shutdown request,
 * mostly with tables of input and expected output. Cleaning a name and building a cache name
 * belong together: cleaning may map different IDs to one text, and the cache name has to keep them
 * apart. The path and size cases work on real files in a temporary folder, while the shutdown
 * cases talk to a fake login manager that records its calls.
 */
#include "core/base/Hilfsfunktionen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/run/Ereignisse.h"
#include "support/FakeLogind.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

// The second row holds each of the ten once and cleans to nothing, so a cleaned name can be empty.
// Umlauts, spaces, semicolons, apostrophes and equals signs stay.
TEST(DateinameBereinigenTest, DropsExactlyTheTenCharacters) {
  struct Fall {
    std::string ein, aus;
  } faelle[] = {
      {"part1of20.$abc/def@news.example.com", "part1of20.$abcdef@news.example.com"},
      {"/\\<>*?\"|:~", ""},
      {"a~b:c|d", "abcd"},
      {"äöü ü;'=", "äöü ü;'="},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(DateinameBereinigen(f.ein), f.aus) << f.ein;
}

TEST(CacheDateinameTest, AnIdThatCleaningLeavesAloneIsItsOwnName) {
  EXPECT_EQ(CacheDateiname("part1of20.abc$def@news.example.com"), "part1of20.abc$def@news.example.com");
}

// "a/bc@x", "ab:c@x" and "a~bc@x" all clean to "abc@x", itself in the list. The two long IDs
// differ only after 300 characters, so cutting them to length would make them collide.
TEST(CacheDateinameTest, IdsThatCleanAlikeOrToNothingGetDistinctStableNames) {
  const std::vector<std::string> ids = {
      "abc@x",  "a/bc@x", "ab:c@x", "a~bc@x", "", ".", "..", "/", "~", "./", "//", ".:.", std::string(300, 'a'),
      std::string(300, 'a') + "b",
  };
  std::set<std::string> namen;
  for (const auto& id : ids) {
    const std::string name = CacheDateiname(id);
    EXPECT_EQ(name, CacheDateiname(id)) << "not stable: " << id;
    EXPECT_FALSE(name.empty() || name == "." || name == "..") << id;
    EXPECT_LE(name.size(), 255u) << id;
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << id;
    namen.insert(name);
  }
  // The set drops duplicates, so equal sizes mean that no two IDs share a name.
  EXPECT_EQ(namen.size(), ids.size());
}

TEST(LiegtInnerhalbTest, OnlyPathsBelowTheFolder) {
  test::TempDir dir;
  const fs::path ordner = dir / "Download";
  fs::create_directories(ordner / "sub");
  // A link that leads out of the folder: "link/passwd" lies below it by spelling, but not once the
  // link is followed.
  fs::create_symlink("/etc", ordner / "link");
  struct Fall {
    fs::path pfad;
    bool innen;
  } faelle[] = {
      {ordner / "datei.rar", true},
      {ordner / "sub" / "x" / "y", true},
      {ordner / "sub" / ".." / "datei", true},
      {ordner, false},
      {ordner / "", false},
      {ordner / "..", false},
      {ordner / ".." / "Download2" / "a", false},
      {dir / "Download2", false},
      {ordner / "link" / "passwd", false},
      {"/etc/passwd", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(liegtInnerhalb(ordner, f.pfad), f.innen) << f.pfad;
  // A trailing slash on the folder must not change the answer.
  EXPECT_TRUE(liegtInnerhalb(ordner.string() + "/", ordner / "a"));
}

TEST(DateiHelferTest, FolderTestPathAndSize) {
  test::TempDir dir;
  const auto datei = dir / "a.bin";
  std::ofstream(datei) << "12345";
  fs::permissions(datei, fs::perms::owner_read);  // read-only must still be sized

  EXPECT_TRUE(VerzeichnisVorhanden(dir.path()));
  EXPECT_FALSE(VerzeichnisVorhanden(datei));
  EXPECT_FALSE(VerzeichnisVorhanden(dir / "fehlt"));

  EXPECT_EQ(DateiGroesse(datei), 5);
  EXPECT_EQ(DateiGroesse(dir / "fehlt"), std::nullopt);
  EXPECT_EQ(DateiGroesse(dir.path()), std::nullopt);

  // Beyond 32 bits, without writing the bytes.
  const auto gross = dir / "gross.bin";
  // resize_file needs an existing file, so an empty one is created first.
  std::ofstream(gross).close();
  // Cut to 32 bits, this size would read as 705,032,704.
  fs::resize_file(gross, 5'000'000'000ULL);
  EXPECT_EQ(DateiGroesse(gross), 5'000'000'000LL);
}

TEST(PfadErmittelnTest, UpToTheLastSeparatorOfEitherKind) {
  struct Fall {
    std::string ein, aus;
  } faelle[] = {
      {"/home/u/Download/datei.nzb", "/home/u/Download/"},
      {"C:\\Daten\\datei.nzb", "C:\\Daten\\"},
      {"a\\b/c", "a\\b/"},
      {"datei.nzb", ""},
      {"ordner/", "ordner/"},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(PfadErmitteln(f.ein), f.aus) << f.ein;
}

TEST(ListeDurchsuchenTest, SubstringPerLineWithOrWithoutCase) {
  const std::vector<std::string> liste = {"begin 644 x", "=ybegin line=128 size=5", ""};
  EXPECT_TRUE(ListeEnthaelt(liste, "=YBEGIN"));
  EXPECT_TRUE(ListeDurchsuchen(liste, "=ybegin", true));
  EXPECT_FALSE(ListeDurchsuchen(liste, "=YBEGIN", true));
  EXPECT_FALSE(ListeEnthaelt(liste, "=ypart"));
  EXPECT_FALSE(ListeEnthaelt({}, "x"));
  // Every line contains the empty text as a substring, yet searching for it counts as not found.
  EXPECT_FALSE(ListeEnthaelt(liste, ""));
}

TEST(WindowsBeendenTest, AsksTheLoginManagerWithoutInteraction) {
  test::FakeLogind logind;
  EXPECT_TRUE(WindowsBeenden(true));
  EXPECT_EQ(logind.aufrufe(), std::vector<bool>{false});
}

TEST(WindowsBeendenTest, ARefusalIsFalseAndLoggedOnce) {
  test::ScopedUiRecorder ui;
  test::FakeLogind logind({.dienstAnmelden = true, .ablehnen = true});
  EXPECT_FALSE(WindowsBeenden(true));
  EXPECT_EQ(logind.aufrufe().size(), 1u);
  // With no waiting time, the line must already be logged when the call returns.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "nicht heruntergefahren", std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace zelvarin::core
