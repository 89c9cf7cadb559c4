/*
 * Checks a download queue on two levels: the single row, whose working list hands its articles out
 * to download threads, and the list, which counts, sums, searches, sorts and reorders rows.
 * AddDownloadArticle fills a row's working list from its articles and returns a pass number; each
 * article handed out is then finished or put back under that number. Rows are held through shared
 * pointers, so a test can keep one and later name it to the list for removal or reordering.
 */
#include "core/queue/TransferListe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/queue/ZeilenTexte.h"

namespace zelvarin::core {
namespace {

// Part and size texts as a job file holds them, read the way its reader does.
TransferItemPtr zeile(std::string_view name, ItemStatus status = kWarteAufDownload,
                      std::string_view teile = "1", std::string_view groesse = "0",
                      std::string_view datum = "01.01.2020") {
  auto row = std::make_shared<TTransferListeItem>();
  row->SetName(name);
  row->SetStatus(status);
  row->SetTeile(TeileAusText(teile));
  row->SetGroesse(GroesseAusText(groesse));
  row->SetDatum(datum);
  return row;
}

// Copies the names in row order, so a single comparison checks both which rows are left and where
// they stand.
std::vector<std::string> namen(const TTransferListe& liste) {
  std::vector<std::string> n;
  for (const auto& row : liste.Items()) n.push_back(row->Name());
  return n;
}

TEST(TransferListeItem, WorkingListStates) {
  using Z = ArtikelZustand;
  TTransferListeItem row;
  EXPECT_EQ(row.GetArticleCount(), 0);
  EXPECT_EQ(row.GetDownloadArticleCount(), 0);
  auto pass = row.AddDownloadArticle();
  // With no articles, "all finished" is true and nothing is handed out, so an empty row ends at
  // once instead of waiting for work.
  EXPECT_TRUE(row.CheckDownloadAlleBeendet());
  EXPECT_FALSE(row.ArtikelAusgeben());

  row.SetArticles({"m1", "m2", "m3"});
  pass = row.AddDownloadArticle();
  // The declarators are initialised from left to right, so m1 gets index 0, m2 index 1 and m3
  // index 2; the checks below rely on that.
  const auto m1 = row.ArtikelAusgeben(), m2 = row.ArtikelAusgeben(), m3 = row.ArtikelAusgeben();
  ASSERT_TRUE(m1 && m2 && m3);
  EXPECT_EQ(m1->index, 0);
  EXPECT_EQ(m2->messageId, "m2");
  EXPECT_EQ(m3->index, 2);
  EXPECT_TRUE(row.ArtikelBeenden(m3->index, pass));
  EXPECT_TRUE(row.ArtikelZuruecklegen(m1->index, pass));
  // m1 was put back, m2 is still out and m3 is done: one entry in each state, and a finished count
  // of 1.
  EXPECT_EQ(row.DownloadZustaende(), (std::vector<Z>{Z::Offen, Z::Aktiv, Z::Fertig}));
  EXPECT_EQ(row.GetDownloadFertigCount(), 1);
  EXPECT_FALSE(row.CheckDownloadAlleBeendet());
  // Only an active article changes: done stays done, and no index outside.
  EXPECT_FALSE(row.ArtikelZuruecklegen(m3->index, pass));
  // m1 is open again, so a late report for it must not mark it done; otherwise it would be skipped
  // without having been loaded.
  EXPECT_FALSE(row.ArtikelBeenden(m1->index, pass));
  EXPECT_FALSE(row.ArtikelBeenden(9, pass));
  EXPECT_TRUE(row.ArtikelBeenden(m2->index, pass));
  EXPECT_EQ(row.DownloadZustaende(), (std::vector<Z>{Z::Offen, Z::Fertig, Z::Fertig}));
  EXPECT_EQ(row.GetDownloadFertigCount(), 2);

  // Hand out, give back, hand out again: the given-back article comes again.
  auto wieder = row.ArtikelAusgeben();
  ASSERT_TRUE(wieder);
  EXPECT_EQ(wieder->messageId, "m1");
  // The one open article is out and the other two are done. Having nothing to hand out is
  // therefore not the same as being finished.
  EXPECT_FALSE(row.ArtikelAusgeben());
  EXPECT_TRUE(row.ArtikelZuruecklegen(wieder->index, pass));
  wieder = row.ArtikelAusgeben();
  ASSERT_TRUE(wieder);
  EXPECT_EQ(wieder->index, 0);
  EXPECT_TRUE(row.ArtikelBeenden(wieder->index, pass));
  EXPECT_TRUE(row.CheckDownloadAlleBeendet());
  // A fresh pass restores every article, and old passes no longer count.
  const auto alt = row.DownloadDurchgang();
  const auto neu = row.AddDownloadArticle();
  EXPECT_NE(alt, neu);
  EXPECT_EQ(row.GetDownloadFertigCount(), 0);
  const auto erster = row.ArtikelAusgeben();
  ASSERT_TRUE(erster);
  // The report carries the number of the earlier pass and is refused, although the article is
  // active right now. The same report under the new number counts.
  EXPECT_FALSE(row.ArtikelBeenden(erster->index, alt));
  EXPECT_TRUE(row.ArtikelBeenden(erster->index, neu));
}

TEST(TransferListeItem, TwoArticlesOfOneMessageIdAreTwoEntries) {
  TTransferListeItem row;
  row.SetArticles({"x@y", "x@y"});
  const auto pass = row.AddDownloadArticle();
  const auto a = row.ArtikelAusgeben(), b = row.ArtikelAusgeben();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->index, b->index);
  // The report of the second ends the second, not the first active one.
  EXPECT_TRUE(row.ArtikelBeenden(b->index, pass));
  // Entry 0 is still active, since the index and not the shared message id decides which entry a
  // report belongs to.
  EXPECT_EQ(row.DownloadZustaende(), (std::vector<ArtikelZustand>{ArtikelZustand::Aktiv, ArtikelZustand::Fertig}));
}

TEST(TransferListeItem, ConcurrentHandOutsTakeEachArticleOnce) {
  TTransferListeItem row;
  std::vector<std::string> ids;
  for (int i = 0; i < 4000; ++i) ids.push_back("id" + std::to_string(i) + "@x");
  row.SetArticles(ids);
  const auto pass = row.AddDownloadArticle();
  std::vector<std::vector<int>> genommen(8);
  std::vector<std::thread> threads;
  // The threads keep references into this vector. It has its eight elements before the first
  // thread starts and does not grow afterwards, so the references stay valid.
  for (auto& meine : genommen)
    threads.emplace_back([&row, &meine, pass] {
      // Remembers which indexes this thread has already given back, so that it gives each one back
      // at most once and the loop comes to an end.
      std::set<int> zurueck;
      for (;;) {
        const auto a = row.ArtikelAusgeben();
        // Nothing open means this thread may leave even while others still hold articles. A thread
        // that gives one back loops on and asks again, so a returned article always has someone
        // left to take it.
        if (!a) return;
        meine.push_back(a->index);
        // Every third article is given back once before it is finished.
        if (meine.size() % 3 == 0 && zurueck.insert(a->index).second) {
          row.ArtikelZuruecklegen(a->index, pass);
          continue;
        }
        row.ArtikelBeenden(a->index, pass);
      }
    });
  // The totals are read after all threads have ended; before that, an article could still be
  // active.
  for (auto& t : threads) t.join();
  EXPECT_TRUE(row.CheckDownloadAlleBeendet());
  EXPECT_EQ(row.GetDownloadFertigCount(), 4000);
}

TEST(TransferListeItem, ProgressAndClone) {
  TTransferListeItem row;
  row.SetTeile(TeileAusText("57"));
  row.SetFortschrittMax();
  EXPECT_EQ(row.FortschrittMax(), 57);
  row.SetTeile(TeileAusText("5x"));
  // The unreadable text was accepted by SetTeile and fails here, where a number is needed. The
  // maximum keeps its earlier value, as the 57 in the copy below shows.
  EXPECT_THROW(row.SetFortschrittMax(), std::invalid_argument);
  row.SetName("n");
  row.SetGruppe3("g3");
  row.AddArticle("a");
  row.SetSelektiert(true);
  row.AddDownloadArticle();
  const auto kopie = row.Clone();
  EXPECT_EQ(kopie->Name(), "n");
  EXPECT_EQ(kopie->Gruppe3(), "g3");
  EXPECT_EQ(kopie->FortschrittMax(), 57);
  EXPECT_EQ(kopie->Articles(), std::vector<std::string>{"a"});
  // A copy takes over the name, group, maximum and articles, but neither the working list nor the
  // selection: it starts as a row that no thread is working on.
  EXPECT_EQ(kopie->GetDownloadArticleCount(), 0);
  EXPECT_FALSE(kopie->Selektiert());
  EXPECT_THROW(row.GetArticle(1), std::out_of_range);
}

TEST(TransferListe, EmptyListQueries) {
  TTransferListe liste;
  // 0 is also the answer when no row has the status, so it does not tell an empty result from a
  // hit in the first row.
  EXPECT_EQ(liste.GetIndexBeginneMitDownload(), 0);
  EXPECT_FALSE(liste.PruefenObWartenderDownloadAuftrag());
  EXPECT_EQ(liste.GesamtDownloadGroesse(), 0);
  EXPECT_EQ(liste.GesamtTeileAnzahlRest(), "0");
}

TEST(TransferListe, StatusQueries) {
  TTransferListe liste;
  const std::vector<ItemStatus> status = {
      kDownloadErfolgreich, kDownloadDeaktiviert, kPruefungErfolgreich, kWarteAufDownload,
      kDecodierenFehlgeschlagen, kBeginneMitDownload, kPruefungFehlgeschlagen};
  for (std::size_t i = 0; i < status.size(); ++i)
    liste.Add(zeile("r" + std::to_string(i), status[i], "10", "2.147.483.647"));
  EXPECT_EQ(liste.GetIndexBeginneMitDownload(), 5);
  EXPECT_TRUE(liste.PruefenObWartenderDownloadAuftrag());
  EXPECT_EQ(liste.GetAuftraegeCount(), 2);
  // Of the seven rows, the deactivated one is left out. Once all are deactivated, further down,
  // the count is 0.
  EXPECT_EQ(liste.GetMaxFortschrittCount(), 6);
  EXPECT_EQ(liste.GetPruefGesamtProgressBleiben(), 3);
  // Two rows count, giving 4294967294 bytes, which no longer fits a signed 32-bit number.
  EXPECT_EQ(liste.GesamtDownloadGroesse(), 2 * 2147483647LL);
  EXPECT_EQ(liste.GesamtTeileAnzahlRest(), "20");
  EXPECT_EQ(liste.GesamtTeileAnzahlAlle(), "70");

  // Rows 2 and 6, which carry a result of the check, go back to waiting. The deactivated row and
  // the one that failed in decoding keep their status.
  liste.SetDownListeAufStatusNachPruefung();
  EXPECT_EQ(liste[2]->Status(), kWarteAufDownload);
  EXPECT_EQ(liste[6]->Status(), kWarteAufDownload);
  EXPECT_EQ(liste[1]->Status(), kDownloadDeaktiviert);
  EXPECT_EQ(liste[4]->Status(), kDecodierenFehlgeschlagen);

  liste[5]->SetStatus(kWarteAufDownload);
  liste[0]->SetTeile(TeileAusText("x"));
  // Row 0 is already downloaded, so its part text "x" is not read for the remaining parts. The sum
  // over all rows does read it and throws.
  EXPECT_NO_THROW(liste.GesamtTeileAnzahlRest());
  EXPECT_THROW(liste.GesamtTeileAnzahlAlle(), std::invalid_argument);

  liste.SetDownListeAufStatus(kDownloadDeaktiviert);
  EXPECT_EQ(liste.GetMaxFortschrittCount(), 0);
  EXPECT_EQ(liste.GetIndexBeginneMitDownload(), 0);
}

TEST(TransferListe, SizesAbove4GiB) {
  TTransferListe liste;
  liste.Add(zeile("a", kWarteAufDownload, "1", "10.737.418.240"));
  liste.Add(zeile("b", kDownloadDeaktiviert, "1", "5"));
  // The dots separate thousands, and the five bytes of the deactivated row are not added.
  EXPECT_EQ(liste.GesamtDownloadGroesse(), 10737418240LL);
}

// Texts from a job file may hold any count: the sums stop at the largest value.
TEST(TransferListe, SumsStopAtTheLargestValue) {
  TTransferListe liste;
  liste.Add(zeile("a", kWarteAufDownload, "9223372036854775807", "99.999.999.999.999.999.999"));
  liste.Add(zeile("b", kWarteAufDownload, "9223372036854775807", "9.223.372.036.854.775.807"));
  EXPECT_EQ(liste.GesamtTeileAnzahlAlle(), "9223372036854775807");
  // The first size is already beyond 64 bits by itself, so both reading the text and adding the
  // second one must stop at the limit. The lower limit holds as well: adding -1 to the smallest
  // value leaves it unchanged.
  EXPECT_EQ(liste.GesamtDownloadGroesse(), INT64_MAX);
  liste[0]->SetTeile(TeileAusText("-9223372036854775808"));
  liste[1]->SetTeile(TeileAusText("-1"));
  EXPECT_EQ(liste.GesamtTeileAnzahlRest(), "-9223372036854775808");
}

TEST(TransferListe, NameLookupAsciiCaseOnly) {
  TTransferListe liste;
  const auto abc = zeile("ABC");
  liste.Add(abc);
  liste.Add(zeile("ÄRGER"));
  EXPECT_TRUE(liste.TransferlisteEintragvorhanden("abc"));
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("ärger"));
  // The umlaut has to match byte for byte, while the letters after it may differ in case.
  EXPECT_TRUE(liste.TransferlisteEintragvorhanden("ÄrGER"));
  EXPECT_EQ(liste.Remove(abc), 0);
  // The first call returned the row's former index; a row that is no longer in the list gives -1.
  EXPECT_EQ(liste.Remove(abc), -1);
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("abc"));
  liste.Clear();
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("ÄRGER"));
}

TEST(TransferListe, SelectionAndCleanUp) {
  TTransferListe liste;
  liste.Add(zeile("fertig1", kDownloadErfolgreich));
  liste.Add(zeile("geprueft", kPruefungErfolgreich));
  liste.Add(zeile("fertig2", kDownloadErfolgreich));
  liste.AddSelektiert("FERTIG1");
  liste.AddSelektiert("geprueft");
  liste.AddSelektiert("Fertig2");
  EXPECT_TRUE(liste.IstSelektiert("fertig2"));
  liste.TransferlisteAufraeumen();
  EXPECT_EQ(namen(liste), std::vector<std::string>{"geprueft"});
  EXPECT_EQ(liste.GetSelektiertCount(), 1);
  EXPECT_EQ(liste.GetSelektiert(0), "geprueft");
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("fertig1"));
  // The removed rows still count for the run's total gauge.
  EXPECT_EQ(liste.BereitsHerunterGeladen(), 2);
  // One row is left and two were cleared away, so the total stays at the 3 the run began with and
  // the gauge does not jump.
  EXPECT_EQ(liste.GetMaxFortschrittCount() + liste.BereitsHerunterGeladen(), 3);
  liste.RemoveSelektiert("GEPRUEFT");
  liste.RemoveSelektiert("nichtda");
  EXPECT_EQ(liste.GetSelektiertCount(), 0);
}

TEST(TransferListe, MoveShiftsRowsBetween) {
  TTransferListe liste;
  for (const char* n : {"1", "2", "3", "4", "5"}) liste.Add(zeile(n));
  liste.Move(3, 0);
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"4", "1", "2", "3", "5"}));
  // The index is the row's place after the move: "4" goes from 0 to 4 and the rows between move up
  // by one.
  liste.Move(0, 4);
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"1", "2", "3", "5", "4"}));
  // A source index outside the list must neither fail nor lose a row.
  liste.Move(7, 0);
  EXPECT_EQ(liste.Count(), 5);
}

struct SortFall {
  int spalte;
  bool umgekehrt;
  std::vector<std::string> erwartet;
};

TEST(TransferListe, SortByColumn) {
  // name, status, parts, size, date
  const std::vector<std::array<const char*, 5>> rows = {
      {"b", "Warte auf Download", "3", "1.234", "02.01.2020"},
      {"a", "Download erfolgreich", "12", "999", "01.01.2021"},
      {"c", "Download deaktiviert", "x", "5.000.000.000", "kein Datum"},
      {"d", "Download erfolgreich", "3", "abc", "31.12.2019"},
  };
  // Status and parts compare as text, so "12" comes before "3". Size goes by value, largest first,
  // with "abc" at the end; dates go by calendar, with "kein Datum" last. Equal keys keep their
  // order, as a before d by status. Columns 1 and 42 leave the rows as they were added.
  const std::vector<SortFall> faelle = {
      {2, false, {"a", "b", "c", "d"}},
      {2, true, {"d", "c", "b", "a"}},
      {0, false, {"c", "a", "d", "b"}},
      {5, false, {"a", "b", "d", "c"}},
      {6, false, {"c", "b", "a", "d"}},
      {6, true, {"d", "a", "b", "c"}},
      {7, false, {"d", "b", "a", "c"}},
      {1, false, {"b", "a", "c", "d"}},
      {42, true, {"b", "a", "c", "d"}},
  };
  for (const auto& fall : faelle) {
    TTransferListe liste;
    for (const auto& r : rows) liste.Add(zeile(r[0], StatusAusText(r[1]).value(), r[2], r[3], r[4]));
    liste.TransferlisteSortieren(fall.spalte, fall.umgekehrt);
    EXPECT_EQ(namen(liste), fall.erwartet) << "column " << fall.spalte << " " << fall.umgekehrt;
  }
}

TEST(TransferListe, SortKeepsEveryRowOnce) {
  TTransferListe liste;
  // Small remainders give many equal keys, and every fifth size and every third date is
  // unreadable. A comparison that contradicts itself on such values could lose or double rows.
  for (int i = 0; i < 500; ++i)
    liste.Add(zeile("n" + std::to_string(i), kWarteAufDownload, std::to_string(i % 7),
                    i % 5 ? std::to_string(i % 11) : "??", i % 3 ? "01.02.2003" : "-"));
  for (int spalte = 0; spalte < 8; ++spalte)
    for (bool umgekehrt : {false, true}) {
      liste.TransferlisteSortieren(spalte, umgekehrt);
      const auto n = namen(liste);
      // The names are unique, so a row that was doubled in place of another would bring the set
      // below 500.
      ASSERT_EQ(std::set<std::string>(n.begin(), n.end()).size(), 500u);
    }
}

TEST(TransferListe, ReordersInOneStepKeepingUnlistedRowsAtTheEnd) {
  TTransferListe liste;
  std::vector<TransferItemPtr> rows;
  for (const char* n : {"a", "b", "c", "d"}) rows.push_back(zeile(n)), liste.Add(rows.back());
  const auto fremd = zeile("x");
  // c and a come first, as listed. The foreign row is passed over, the second mention of c has no
  // effect, and b and d follow in their old order.
  liste.Umordnen({rows[2], fremd, rows[0], rows[2]});
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(liste.Count(), 4);
}

TEST(TransferListe, RemovesManyRowsInOnePassAndForgetsTheirNames) {
  TTransferListe liste;
  std::vector<TransferItemPtr> rows;
  for (const char* n : {"a", "b", "c", "d"}) rows.push_back(zeile(n)), liste.Add(rows.back());
  // The rows may be named in any order, and one that is not in the list is ignored.
  liste.Entfernen({rows[3], rows[1], zeile("x")});
  EXPECT_EQ(namen(liste), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(liste.TransferlisteEintragvorhanden("B"));
  EXPECT_TRUE(liste.TransferlisteEintragvorhanden("C"));
}

}  // namespace
}  // namespace zelvarin::core
