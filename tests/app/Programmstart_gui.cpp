#include "app/shell/Programmstart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <fstream>

#include "Fensterfixture.h"

namespace zelvarin::test {
namespace {

namespace fs = std::filesystem;

class ProgrammstartTest : public Fensterfixture {};

TEST_F(ProgrammstartTest, AnExceptionWhileTheWindowIsCreatedEndsTheStartQuietlyWithAGermanMessage) {
  einstellung("Disclaimer", "yes");
  // The newsreader's server table cannot be read: a folder stands in its place.
  const fs::path liste = home_.data() / "Zelvarin" / "CacheReader" / "NewsServer.lst";
  fs::create_directories(liste);
  std::vector<std::string> meldungen;
  app::ProgrammStartOptionen o;
  o.meldungZeigen = [&](const std::string& t) { meldungen.push_back(t); };
  EXPECT_EQ(app::ProgrammStart(o), 1);
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_TRUE(meldungen[0].starts_with("Beim Start von Zelvarin ist ein Fehler aufgetreten")) << meldungen[0];
  EXPECT_NE(meldungen[0].find("NewsServer.lst"), std::string::npos) << meldungen[0];
  const fs::path gesichert = home_.path() / "hauptlog.txt";
  ASSERT_TRUE(core::LogsSpeichern(gesichert, core::kHauptLog));
  std::ifstream log(gesichert);
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("Beim Start von Zelvarin ist ein Fehler aufgetreten"), std::string::npos) << text;
  // The splash was marked done: it closes once its time is over.
  auto splash = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmSplash" && w->isVisible()) return true;
    return false;
  };
  EXPECT_TRUE(ereignisseBis([&] { return !splash(); }, 10000));
}

}  // namespace
}  // namespace zelvarin::test
