/*
 * Feeds small articles to the viewer and checks what it returns: text, a decoded picture or a
 * message. Since decoding goes through files in a folder the caller names, nearly every test also
 * counts what is left there, which must be nothing.
 */
#include "services/ArtikelAnzeige.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace zelvarin::services {
namespace {

namespace fs = std::filesystem;

// The smallest article: one header, the blank line that ends the headers, then the body.
NewsArtikel artikel(const std::string& koerper) { return NewsArtikel("Subject: x\r\n\r\n" + koerper); }

std::size_t dateienIn(const fs::path& ordner) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()));
}

TEST(ArtikelAnzeige, PlainBodyIsShownAsTextAndNothingStays) {
  test::TempDir dir;
  auto a = ArtikelAnzeigen(artikel("Hallo\r\nWelt\r\n"), dir.path());
  EXPECT_TRUE(a.textZeigen);
  // Line ends become plain LF and the final one is dropped.
  EXPECT_EQ(a.text, "Hallo\nWelt");
  EXPECT_TRUE(a.meldungen.empty());
  EXPECT_EQ(dateienIn(dir.path()), 0u);
  // An empty body is neither text to show nor an error.
  auto leer = ArtikelAnzeigen(artikel(""), dir.path());
  EXPECT_FALSE(leer.textZeigen);
  EXPECT_TRUE(leer.meldungen.empty());
}

TEST(ArtikelAnzeige, DecodedPicturesComeBackAndOtherFilesAreReported) {
  struct Fall {
    std::string name;
    std::string erwarteterName;  // empty: not a picture
  };
  const Fall faelle[] = {{"bild.jpg", "bild.jpg"},
                         {"../../../raus.png", "......raus.png"},  // a traversal name stays inside
                         {"bild.gif", ""}};
  // The length is given because the data contains a zero byte, at which a plain C string would
  // end. The 14 bytes are the 13 written ones and the literal's closing zero. The equals sign is
  // yEnc's escape character.
  const std::string daten("\x89PNG\r\n\x1a\n\0\1\2=.", 14);
  for (const auto& f : faelle) {
    test::TempDir dir;
    // A folder one level down makes an escaping file visible: the outer folder may hold this one
    // entry only.
    const fs::path ordner = dir / "privat";
    fs::create_directory(ordner);
    auto a = ArtikelAnzeigen(artikel(test::yencEncodeArticle(f.name, daten, 1, 14, 14, 0, 0, 128)), ordner);
    EXPECT_FALSE(a.textZeigen) << f.name;
    EXPECT_EQ(a.bildName, f.erwarteterName) << f.name;
    if (f.erwarteterName.empty()) {
      EXPECT_EQ(a.meldungen, (std::vector<std::string>{"(Newsreader) Datei konnte nicht geladen werden."}));
    } else {
      EXPECT_EQ(a.bildDaten, daten) << f.name;
      EXPECT_TRUE(a.meldungen.empty()) << f.name;
    }
    EXPECT_EQ(dateienIn(ordner), 0u) << f.name << ": decoded and temporary files are removed";
    EXPECT_EQ(dateienIn(dir.path()), 1u) << f.name << ": nothing written beside the folder";
  }
}

TEST(ArtikelAnzeige, UuAndBase64PicturesAreDecodedToo) {
  test::TempDir dir;
  // In the uuencoded line # stands for a length of 3, and the four characters after it decode to
  // abc; the backquote line has length 0 and ends the data.
  auto uu = ArtikelAnzeigen(artikel("begin 644 a.png\r\n#86)C\r\n`\r\nend\r\n"), dir.path());
  EXPECT_EQ(uu.bildName, "a.png");
  EXPECT_EQ(uu.bildDaten, "abc");
  auto b64 = ArtikelAnzeigen(artikel("begin-base64 644 b.bmp\r\nYWJj\r\n====\r\n"), dir.path());
  EXPECT_EQ(b64.bildName, "b.bmp");
  EXPECT_EQ(b64.bildDaten, "abc");
  EXPECT_EQ(dateienIn(dir.path()), 0u);
}

TEST(ArtikelAnzeige, PrivateFolderIsOnlyTheUsers) {
  fs::path ordner = PrivatenOrdnerAnlegen();
  ASSERT_FALSE(ordner.empty());
  // Read, write and enter for the owner, with no bit set for group or others.
  EXPECT_EQ(fs::status(ordner).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove(ordner);
}

}  // namespace
}  // namespace zelvarin::services
