// The splash, the wait form and the skins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStyle>

#include <fstream>

#include "support/QtUmgebung.h"
#include "app/shell/Programmzustand.h"
#include "app/shell/Skin.h"
#include "app/shell/TfrmSplash.h"
#include "app/shell/TfrmWarteForm.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

TEST(TfrmSplash, StaysUntilBothItsThreeSecondsHavePassedAndTheStartIsDone) {
  // A QPointer turns null when its object is destroyed, so the test can watch the form free itself
  // without touching a dangling pointer.
  QPointer<TfrmSplash> splash = new TfrmSplash;
  splash->show();
  splash->SetInitializationDone(true);  // the start was quick
  test::ereignisseVerarbeiten();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(test::ereignisseBis([&] { return splash.isNull(); }, 4000));  // freed after its timer
}

TEST(TfrmSplash, ASlowStartKeepsItAfterItsTimer) {
  QPointer<TfrmSplash> splash = new TfrmSplash;
  splash->show();
  // The condition is never true, so this simply runs the event loop for 3300 ms, past the three
  // seconds, while the start is still not reported as done.
  test::ereignisseBis([] { return false; }, 3300);
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->isVisible());
  splash->SetInitializationDone(true);
  EXPECT_TRUE(test::ereignisseBis([&] { return splash.isNull(); }, 1000));
}

TEST(TfrmWarteForm, IsOnTheScreenWithTheLastStatusBeforeTheCallerGoesOn) {
  core::LogsZuruecksetzen();
  core::StatusMelden("Support wird geladen...");
  Programmzustand zustand;
  zustand.WarteFormAngezeigt = 1;  // a value left from an earlier use
  auto form = WarteFormZeigen(zustand, nullptr);
  // A counter would now read 2; the form sets the value instead of adding to it. No events are
  // processed by the test between the call and these checks, so what they see was done inside
  // WarteFormZeigen.
  EXPECT_EQ(zustand.WarteFormAngezeigt, 1);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->findChild<QLabel*>("lblWarteText")->text(), "Support wird geladen...");
  EXPECT_EQ(form->size(), QSize(299, 169));
  core::LogsZuruecksetzen();
}

TEST(SkinAnwenden, ASheetFromTheSkinsFolderIsUsedAndAnUnknownStyleGivesFusion) {
  test::TempDir d;
  std::filesystem::create_directories(d / "Skins");
  std::ofstream(d / "Skins" / "Dunkel.qss") << "QWidget { color: #123456; }";
  core::aendereEinstellungen([](core::Einstellungen& e) { e.Style = "Dunkel"; });
  EXPECT_TRUE(SkinAnwenden(d.path()));
  EXPECT_EQ(qApp->styleSheet(), "QWidget { color: #123456; }");
  // The second name, joined to the Skins folder, would lead back to the existing Dunkel.qss, so it
  // shows that a name with path parts is refused. Both rounds must also clear the sheet left by
  // the successful call above.
  for (const char* stil : {"Windows 10 (internal)", "../Skins/Dunkel"}) {
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.Style = stil; });
    EXPECT_FALSE(SkinAnwenden(d.path())) << stil;
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << stil;
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion") << stil;
  }
  // The settings are shared by the whole test process, so the defaults are put back.
  core::setzeEinstellungen(core::Einstellungen{});
}

}  // namespace
}  // namespace zelvarin::app
