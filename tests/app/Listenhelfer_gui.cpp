/*
 * Checks the comparison behind sorted list columns and the text search in a list view. The
 * comparison runs through a table of value pairs with the expected sign. The search runs on a real
 * QTableView over five rows: it selects its hit and returns the row after it, ready to be the next
 * start, while its message goes to a callback that the fixture collects.
 */
#include "app/widgets/Listenhelfer.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTableView>

#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

TEST(SpalteVergleichen, SizesDatesAndTextsSortAsThePoolListShowsThem) {
  struct Fall {
    std::optional<QString> a, b;
    SortArt art;
    bool absteigend;
    int erwartet;  // its sign
  };
  // Zahl puts the larger value first even with absteigend false: 1.234 is read as 1234, beats 987
  // and gives -1. Setting absteigend flips that to 1.
  const Fall faelle[] = {
      {"1.234 Bytes", "987 Bytes", SortArt::Zahl, false, -1},  // the larger first
      {"987 Bytes", "1.234 Bytes", SortArt::Zahl, false, 1},
      {"987 Bytes", "987 Bytes", SortArt::Zahl, false, 0},
      {"? Bytes", "5 Bytes", SortArt::Zahl, false, 1},  // no digits: 0
      {"12abc", "5 Bytes", SortArt::Zahl, false, -1},   // its leading digits: 12
      {"abc", "xyz", SortArt::Zahl, false, 0},
      {"01.02.2020", "01.03.2020", SortArt::Datum, false, -1},  // the earliest first
      {"01.03.2020 10:00:00", "01.03.2020 09:00:00", SortArt::Datum, false, 1},
      {"kein Datum", "01.03.2020", SortArt::Datum, false, -1},
      {"kein", "Datum", SortArt::Datum, false, 0},
      {"apfel", "birne", SortArt::Text, false, -1},
      {"apfel", "birne", SortArt::Text, true, 1},
      {"1.234 Bytes", "987 Bytes", SortArt::Zahl, true, 1},
      {std::nullopt, "x", SortArt::Text, false, 0},
  };
  for (const auto& f : faelle) {
    const int r = SpalteVergleichen(f.a, f.b, f.art, f.absteigend);
    // Only the sign counts, so r is reduced to -1, 0 or 1. Every case has a b, while a may be
    // empty and needs the fallback.
    EXPECT_EQ((r > 0) - (r < 0), f.erwartet) << f.a.value_or("-").toStdString() << " / " << f.b->toStdString();
  }
}

class ListenansichtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"alpha", "BETA-Datei", "gamma", "delta", "epsilon"})
      modell_.appendRow({new QStandardItem(name), new QStandardItem(QString(name) + ".nzb")});
    ansicht_.setModel(&modell_);
  }
  int suchen(const QString& text, int spalte, int start) {
    return ListenansichtSuchen(ansicht_, text, spalte, start, [this](const QString& t) { meldungen_ << t; });
  }
  QStandardItemModel modell_;
  QTableView ansicht_;
  QStringList meldungen_;
};

TEST_F(ListenansichtTest, FindsTheNextRowIgnoringCaseThenSaysThereIsNoMore) {
  EXPECT_EQ(suchen("beta", 0, 0), 2);
  EXPECT_EQ(ansicht_.currentIndex().row(), 1);
  EXPECT_EQ(ansicht_.selectionModel()->selectedRows().size(), 1);
  EXPECT_TRUE(meldungen_.isEmpty());
  // Starting at the 2 returned above skips the hit in row 1.
  EXPECT_EQ(suchen("beta", 0, 2), -1);
  EXPECT_EQ(meldungen_, QStringList{"Es wurden keine weiteren Ergebnisse gefunden."});
}

TEST_F(ListenansichtTest, AStartPastTheEndIsAnsweredWithOrWithoutTheMessage) {
  EXPECT_EQ(suchen("x", 1, 5), -1);  // exactly one past the last row
  EXPECT_EQ(meldungen_.size(), 1);
  // Two past the last row gives 0 and no message, unlike 5, which equals the row count.
  EXPECT_EQ(suchen("x", 1, 6), 0);
  EXPECT_EQ(meldungen_.size(), 1);
  EXPECT_EQ(suchen("EPSILON.NZB", 1, 0), 5);  // found in the column
  modell_.clear();
  // With no rows left, start 0 equals the row count, the same case as 5 above.
  EXPECT_EQ(suchen("x", 0, 0), -1);
  EXPECT_EQ(meldungen_.size(), 2);
}

}  // namespace
}  // namespace zelvarin::app
