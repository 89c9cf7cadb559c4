// Which browser downloads are saved without a question, and under which name.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "app/browser/BrowserDownload.h"
#include "support/TempDir.h"

using namespace zelvarin;
namespace fs = std::filesystem;

TEST(NzbZiel, OnlyNzbNamesGoToTheFolderUnderAFreeSanitisedName) {
  test::TempDir dir;
  const fs::path o = dir.path();
  std::ofstream(o / "da.nzb") << "alt";
  std::ofstream(o / "da (2).nzb") << "alt";
  const std::set<fs::path> belegt = {o / "laeuft.nzb"};
  struct Fall {
    const char* vorschlag;
    std::optional<fs::path> ziel;
  };
  const Fall faelle[] = {
      {"film.nzb", o / "film.nzb"},
      {"FILM.NZB", o / "FILM.NZB"},
      {"da.nzb", o / "da (3).nzb"},           // two files of that name are kept
      {"laeuft.nzb", o / "laeuft (2).nzb"},   // a download still writing it
      {"../../oben.nzb", o / "....oben.nzb"},  // separators removed: stays in the folder
      {"bild.jpg", std::nullopt},
      {"film.nzb.exe", std::nullopt},
      {".nzb", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.vorschlag);
    EXPECT_EQ(app::NzbZiel(o, f.vorschlag, belegt), f.ziel);
  }
  EXPECT_EQ(app::NzbZiel({}, "film.nzb", belegt), std::nullopt);  // no NZB folder: the user is asked
  std::ifstream alt(o / "da.nzb");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(alt), {}), "alt");
}
