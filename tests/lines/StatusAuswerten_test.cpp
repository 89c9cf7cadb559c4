/*
 * Checks the class number that StatusAuswerten gives a news server's reply code, comparing the
 * returned enum as an int. The first two tests pass host and own-host list directly: a table for
 * one foreign host, then 502 with the host varied. The last calls the one-argument form, which
 * takes both from the process-wide settings, so it changes these and puts them back at its end.
 */
#include "lines/StatusAuswerten.h"

#include <gtest/gtest.h>

#include "core/base/Einstellungen.h"

namespace zelvarin::lines {
namespace {

const std::vector<std::string> kEigene{"news.eigen.example", "ssl.eigen.example"};

struct Fall {
  int code;
  int klasse;
};

TEST(StatusAuswerten, JederCodeSeineKlasse) {
  const Fall faelle[] = {
      {220, 10}, {221, 10}, {222, 10},
      {0, 3},    {400, 3},  {411, 3},  {412, 3}, {420, 3}, {436, 3}, {437, 3}, {500, 3}, {501, 3},
      {503, 3},  // the later rule wins over the line-fault rule
      {100, 4},  {111, 4},  {199, 4},  {200, 4}, {201, 4}, {202, 4}, {203, 4}, {205, 4}, {211, 4},
      {215, 4},  {218, 4},  {223, 4},  {224, 4}, {230, 4}, {231, 4}, {235, 4}, {239, 4}, {240, 4},
      {250, 4},  {281, 4},  {282, 4},  {288, 4}, {335, 4}, {340, 4}, {381, 4}, {435, 4}, {438, 4},
      {440, 4},  {441, 4},  {450, 4},  {452, 4}, {480, 4},
      {421, 5},  {422, 5},  {423, 5},  {430, 5},
      {502, 99},
      {481, 0},  {482, 0},  {999, 0},  {-1, 0}, {210, 0}, {300, 0},
  };
  // This host is not in kEigene, which is why the table expects 99 for 502; with a listed host it
  // would be 3.
  for (const Fall& f : faelle)
    EXPECT_EQ(static_cast<int>(StatusAuswerten(f.code, "news.fremd.example", kEigene)), f.klasse) << "code " << f.code;
}

TEST(StatusAuswerten, FuenfNullZweiNachHost) {
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502, "news.eigen.example", kEigene)), 3);
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502, "ssl.eigen.example", kEigene)), 3);
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502, "News.Eigen.example", kEigene)), 99);  // letter case counts
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502, "", kEigene)), 99);
  EXPECT_EQ(static_cast<int>(StatusAuswerten(430, "news.eigen.example", kEigene)), 5);  // only 502 depends on the host
}

TEST(StatusAuswerten, EigeneHostsAusDenEinstellungen) {
  // Dereferenced into a copy, so the changes below do not touch it and line-for-line restoring
  // works at the end.
  const auto vorher = *core::einstellungen();
  core::aendereEinstellungen([](core::Einstellungen& e) {
    // Two blanks separate the entries: the second one must still be found although splitting at
    // each blank would yield an empty piece between them.
    e.EigeneNewsHosts = "news.eigen.example  ssl.eigen.example";
    e.HostName = "ssl.eigen.example";
  });
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502)), 3);
  core::aendereEinstellungen([](core::Einstellungen& e) { e.HostName = "eigen.example"; });
  EXPECT_EQ(static_cast<int>(StatusAuswerten(502)), 99);  // a part of an entry is not an entry
  EXPECT_EQ(static_cast<int>(StatusAuswerten(220)), 10);
  core::setzeEinstellungen(vorher);
}

}  // namespace
}  // namespace zelvarin::lines
