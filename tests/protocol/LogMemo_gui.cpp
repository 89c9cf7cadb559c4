/*
 * Checks where a log memo's view stands after lines were appended, in a real widget of 300 by 200
 * pixels with the event loop run before measuring. The same 42 lines are added either before the
 * memo is first shown or while it is visible. In both cases the view has to stay at the left edge
 * and show the newest line, unless the user has scrolled up.
 */
#include "app/protocol/LogMemo.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>

#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

using test::ereignisseVerarbeiten;

// The newest line lies wholly inside the memo's view.
bool neuesteZeileSichtbar(const LogMemo& memo) {
  // The rectangle is in viewport coordinates, so a line scrolled out above has a negative top and
  // one below ends past the viewport's height.
  const QRect zeile = memo.cursorRect(QTextCursor(memo.document()->lastBlock()));
  return zeile.top() >= 0 && zeile.bottom() <= memo.viewport()->height();
}

// Lines the main log gathers before its tab is first opened: one far wider
// than the memo, the last one wider too.
void hintergrundZeilen(LogMemo& memo) {
  // The number is padded to two digits, 7 becoming 07, so these lines are all equally long.
  for (int i = 0; i < 40; ++i) memo.zeilenAnhaengen(QString("01.01.2027 20:30:%1 Zeile").arg(i, 2, 10, QChar('0')));
  memo.zeilenAnhaengen("01.01.2027 20:31:00 " + QString(300, 'x'));
  memo.zeilenAnhaengen("01.01.2027 20:32:00 Fertig mit dem Download der Dateien. " + QString(120, 'y'));
}

TEST(LogMemo, OpenedLateShowsTheStartOfTheLinesAndTheNewestLine) {
  LogMemo memo("memProtokoll", "Protokoll");
  hintergrundZeilen(memo);
  memo.resize(300, 200);
  memo.show();
  ereignisseVerarbeiten();

  EXPECT_EQ(memo.horizontalScrollBar()->value(), 0) << "the lines' beginnings (their times) are cut off";
  EXPECT_TRUE(neuesteZeileSichtbar(memo)) << "the newest line is not shown";
}

TEST(LogMemo, LinesAppendedWhileShownKeepTheViewAtTheStartOfTheLines) {
  LogMemo memo("memProtokoll", "Protokoll");
  memo.resize(300, 200);
  memo.show();
  ereignisseVerarbeiten();
  hintergrundZeilen(memo);
  ereignisseVerarbeiten();

  EXPECT_EQ(memo.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(neuesteZeileSichtbar(memo));
}

TEST(LogMemo, ALineAppendedDoesNotMoveAViewTheUserScrolledUp) {
  LogMemo memo("memProtokoll", "Protokoll");
  memo.resize(300, 200);
  memo.show();
  hintergrundZeilen(memo);
  ereignisseVerarbeiten();
  // A position well above the end stands for a user reading older lines; the new line must leave
  // it unchanged.
  memo.verticalScrollBar()->setValue(3);

  memo.zeilenAnhaengen("01.01.2027 20:33:00 neu");
  ereignisseVerarbeiten();

  EXPECT_EQ(memo.verticalScrollBar()->value(), 3);
}

}  // namespace
}  // namespace zelvarin::app
