/*
 * Streams one article body through the sink that a Cacheablage opens and checks where the bytes
 * end up. The fixture supplies an empty cache folder, a row with one article, the order for it and
 * the run state; each test then goes through opening, writing in small pieces, taking over or not,
 * and destroying the sink. With a working file and no head lines the body belongs in the working
 * file, otherwise in the article's cache file behind the head lines.
 */
#include "core/run/Cacheablage.h"

#include <gtest/gtest.h>

#include "core/base/Hilfsfunktionen.h"
#include "core/run/LeitungsPool.h"
#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace zelvarin::core {
namespace {
namespace fs = std::filesystem;

class CacheablageTest : public ::testing::Test {
 protected:
  CacheablageTest() {
    fs::create_directories(cache);
    item.AddArticle("teil0@test");
    auftrag.messageId = "teil0@test";
    auftrag.cacheDatei = cache / CacheDateiname(auftrag.messageId);
  }
  static void streamen(ArtikelSenke& s, const std::string& text) {
    // In pieces, as the client hands over its blocks.
    for (std::size_t i = 0; i < text.size(); i += 7)
      s.schreiben(text.data() + i, std::min<std::size_t>(7, text.size() - i));
  }
  std::size_t dateien() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(cache), fs::directory_iterator()));
  }

  test::TempDir tmp;
  // Built from tmp, so it has to be declared after it.
  fs::path cache = tmp.path() / "cache";
  TTransferListeItem item;
  ArtikelAuftrag auftrag;
  std::shared_ptr<Laufzustand> lauf = std::make_shared<Laufzustand>();
  std::string yenc = test::yencEncodeFile("datei.bin", test::zufallsBytes(5000, 3), 5000, 128, true).at(0);
};

TEST_F(CacheablageTest, TheBodyGoesWhereCoreDecides) {
  struct Fall {
    const char* was;
    bool direkt;
    std::string kopf;
    bool cacheDatei;    // the body is in its cache file, behind the head lines
    bool arbeitsdatei;  // the body's part is in the row's working file
  } faelle[] = {
      {"no working file", false, "", true, false},
      {"a yEnc part with a working file", true, "", false, true},
      {"MIME fields from the head", true, "Content-Type: text/plain\r\n", true, false},
  };
  for (const auto& f : faelle) {
    // Every case starts with an empty folder, so a file from the case before cannot satisfy its
    // checks.
    fs::remove_all(cache);
    fs::create_directories(cache);
    auto direkt = f.direkt ? Direktausgabe::fuerZeile(cache, item, lauf) : nullptr;
    Cacheablage ablage(direkt, lauf);
    auto senke = ablage.oeffnen(auftrag, 3, f.kopf);
    EXPECT_TRUE(fs::exists(cache / (auftrag.cacheDatei.filename().string() + ".teil03")) || f.arbeitsdatei) << f.was;
    streamen(*senke, yenc);
    // The head lines count only where they are stored: the third case expects yenc.size() + 26.
    EXPECT_EQ(senke->uebernehmen(), yenc.size() + (f.cacheDatei ? f.kopf.size() : 0)) << f.was;
    senke.reset();
    EXPECT_EQ(fs::exists(auftrag.cacheDatei), f.cacheDatei) << f.was;
    if (f.cacheDatei) {
      EXPECT_EQ(test::dateiInhalt(auftrag.cacheDatei), f.kopf + yenc) << f.was;
    }
    EXPECT_EQ(direkt && direkt->enthaelt(auftrag.messageId), f.arbeitsdatei) << f.was;
    EXPECT_FALSE(lauf->DownloadGestoppt()) << f.was;
  }
}

TEST_F(CacheablageTest, ABodyNeverTakenOverLeavesNoFile) {
  for (bool direkt : {false, true}) {
    Cacheablage ablage(direkt ? Direktausgabe::fuerZeile(cache, item, lauf) : nullptr, lauf);
    auto senke = ablage.oeffnen(auftrag, 1, {});
    streamen(*senke, yenc.substr(0, 100));
    senke.reset();  // the reply was cut short
    // Counts all entries, so neither a ".teil01" file nor the row's working file may remain,
    // although the Cacheablage itself still exists here.
    EXPECT_EQ(dateien(), 0u) << direkt;
  }
}

TEST_F(CacheablageTest, AFileThatCannotBeCreatedThrowsAndLeavesTheRunRunning) {
  auftrag.cacheDatei = cache / "fehlt" / "teil0";  // no such folder
  Cacheablage ablage(nullptr, lauf);
  EXPECT_THROW(ablage.oeffnen(auftrag, 1, {}), std::system_error);
  // A missing folder is left to the retry and the disk watch's warning.
  EXPECT_FALSE(lauf->DownloadGestoppt());
}

}  // namespace
}  // namespace zelvarin::core
