// The splash, the wait form and the skins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QStyle>

#include <fstream>

#include "support/QtUmgebung.h"
#include "app/shell/Programmzustand.h"
#include "app/shell/Skin.h"
#include "app/shell/TfrmLizenz.h"
#include "app/shell/TfrmSplash.h"
#include "app/shell/TfrmWarteForm.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

TEST(TfrmSplash, StaysUntilBothItsThreeSecondsHavePassedAndTheStartIsDone) {
  // The splash frees itself, and a QPointer turns null when its object is destroyed, so the test
  // can watch for the end without touching freed memory.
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
  // The condition never holds, so events are served for the full 3300 ms; in a plain sleep the
  // splash's timer could not fire.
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
  // Preset to 1 and still 1 afterwards: the call sets the value, where counting up would give 2.
  EXPECT_EQ(zustand.WarteFormAngezeigt, 1);
  // The test serves no events after the call, so the form has to be visible by the time
  // WarteFormZeigen returns.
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
  // The second name would lead from Skins back to the existing Skins/Dunkel.qss, so its refusal
  // shows that a path is not taken as a style name. The sheet applied above must be gone as well.
  for (const char* stil : {"Windows 10 (internal)", "../Skins/Dunkel"}) {
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.Style = stil; });
    EXPECT_FALSE(SkinAnwenden(d.path())) << stil;
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << stil;
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion") << stil;
  }
  // The settings are shared by the whole process, so the defaults are put back for later tests.
  core::setzeEinstellungen(core::Einstellungen{});
}

TEST(TfrmLizenz, ShowsTheShippedTermsAndCannotBeAcceptedWithoutThem) {
  test::TempDir d;
  std::filesystem::create_directories(d / "leer" / "Daten");
  // A file that exists but holds only white space has to count as empty, with the same result as
  // the folder "fehlt", which is never created.
  std::ofstream(d / "leer" / "Daten" / "Lizenz.txt") << " \n\n";
  struct Fall {
    std::filesystem::path programm;
    bool annehmbar;
    const char* text;
  };
  // The test's own folder holds the program's texts, as the program's does.
  for (const Fall& f : {Fall{std::filesystem::read_symlink("/proc/self/exe").parent_path(), true,
                             "Nutzungsbedingungen für Zelvarin"},
                        Fall{d / "fehlt", false, "fehlen oder sind leer"}, Fall{d / "leer", false, "fehlen oder sind leer"}}) {
    Programmzustand z;
    z.AppVerzeichnis = f.programm;
    TfrmLizenz dialog(z);
    SCOPED_TRACE(f.programm.string());
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdEinverstanden")->isEnabled(), f.annehmbar);
    // Declining stays possible in each case, so missing terms do not lock the user into the
    // dialog.
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cmdAblehnen")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("sRichEdit1")->toPlainText().contains(QString::fromUtf8(f.text)));
  }
  core::setzeEinstellungen(core::Einstellungen{});
}

}  // namespace
}  // namespace zelvarin::app
