// The pool's result list: sorting by each column's kind and reversing on
// the next click, and find from a position.
#include "app/pool/PoolErgebnisModell.h"

#include <gtest/gtest.h>

#include "support/QtUmgebung.h"

namespace zelvarin::app {
namespace {

services::PoolErgebnis zeile(const char* pfad, std::int64_t bytes, std::int64_t minuten, bool bewertung,
                             const char* server) {
  services::PoolErgebnis e;
  e.pfad = pfad;
  e.bytes = bytes;
  e.minuten = minuten;
  e.bewertung = bewertung;
  e.server = server;
  return e;
}

std::vector<std::string> pfade(const PoolErgebnisModell& m) {
  std::vector<std::string> p;
  for (int i = 0; i < m.rowCount(); ++i) p.push_back(m.zeile(i).pfad);
  return p;
}

TEST(PoolErgebnisModell, SortsEachColumnByItsKindAndReversesOnTheNextClick) {
  PoolErgebnisModell m;
  m.anhaengen({zeile("b/2.nzb", 10, 300, false, "Pool B"), zeile("a/1.nzb", 500, 0, true, "Pool C"),
               zeile("c/3.nzb", 70, 100, false, "Pool A")});
  struct Fall {
    int spalte;
    std::vector<std::string> folge;
  };
  const Fall faelle[] = {
      {0, {"a/1.nzb", "b/2.nzb", "c/3.nzb"}}, {0, {"c/3.nzb", "b/2.nzb", "a/1.nzb"}},
      {2, {"a/1.nzb", "c/3.nzb", "b/2.nzb"}},  // the largest first
      {2, {"b/2.nzb", "c/3.nzb", "a/1.nzb"}}, {1, {"a/1.nzb", "c/3.nzb", "b/2.nzb"}},  // unreadable dates first
      {3, {"a/1.nzb", "c/3.nzb", "b/2.nzb"}}, {4, {"c/3.nzb", "b/2.nzb", "a/1.nzb"}},
  };
  for (const auto& f : faelle) {
    m.sortieren(f.spalte);
    EXPECT_EQ(pfade(m), f.folge) << f.spalte;
  }
  m.setzeHaken(0, true);
  m.sortieren(0);
  EXPECT_TRUE(m.angehakt(2));  // the tick moves with its row

  EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "Ja");
  EXPECT_EQ(m.suchen("NZB", 0), 0);
  EXPECT_EQ(m.suchen("2.NZB", 0), 1);
  EXPECT_EQ(m.suchen("2.nzb", 2), -1);
}

}  // namespace
}  // namespace zelvarin::app
