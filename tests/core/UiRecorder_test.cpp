/*
 * Checks the recorder that takes the place of the user interface in tests: it answers dialogs from
 * a script, keeps memo lines per number and lets a test wait for a line. The dialog test reaches
 * it through core::ereignisse(), so the ScopedUiRecorder has to exist before that seam is fetched;
 * the other tests call a recorder directly.
 */
#include "support/UiRecorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelvarin::test {
namespace {

using core::Dialog;
using core::Knopf;
using namespace std::chrono_literals;

Dialog frage(Knopf standard) {
  Dialog d;
  d.art = Dialog::Art::Frage;
  d.knoepfe = {Knopf::Ja, Knopf::Nein};
  d.standard = standard;
  return d;
}

TEST(UiRecorderTest, AnswersFromTheScriptThenWithTheDefault) {
  ScopedUiRecorder ui;
  // Two answers for three questions: the third gets the dialog's standard, Ja. Abbrechen comes
  // back although frage offers just Ja and Nein.
  ui->antworten({Knopf::Nein, Knopf::Abbrechen});
  auto& seam = *core::ereignisse();
  EXPECT_EQ(seam.dialog(frage(Knopf::Ja)), Knopf::Nein);
  EXPECT_EQ(seam.dialog(frage(Knopf::Ja)), Knopf::Abbrechen);
  EXPECT_EQ(seam.dialog(frage(Knopf::Ja)), Knopf::Ja);
  EXPECT_EQ(ui->dialoge().size(), 3u);
}

TEST(UiRecorderTest, AClearEmptiesTheMemoButKeepsItsHistory) {
  UiRecorder ui;
  ui.memoZeile(21, "a");
  ui.memoLeeren(21);
  ui.memoZeile(21, "b");
  EXPECT_EQ(ui.memo(21), std::vector<std::string>{"b"});
  EXPECT_EQ(ui.memoVerlauf(21), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ui.memoLeerungen(21), 1);
  EXPECT_TRUE(ui.memo(5).empty());
}

TEST(UiRecorderTest, WaitEndsWhenALineArrivesFromAnotherThread) {
  UiRecorder ui;
  std::thread schreiber([&] {
    std::this_thread::sleep_for(10ms);
    ui.memoZeile(3, "21.12.2026 10:00:00 Verbunden mit Leitung 3");
  });
  // The match ignores the time stamp in front of the text.
  EXPECT_TRUE(ui.warteAufZeile(3, "Verbunden", 60s));
  schreiber.join();
  EXPECT_FALSE(ui.warteAufZeile(4, "Verbunden", 1ms));
  EXPECT_FALSE(ui.warteAufStatus("nie", 1ms));
}

}  // namespace
}  // namespace zelvarin::test
