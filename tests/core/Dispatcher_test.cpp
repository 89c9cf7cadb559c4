/*
 * Drives a Dispatcher against a fake pool of lines and checks which article goes to which line, in
 * which pass, and how the row and the shared run state end up. A typical test readies lines, sets
 * what a worker answers, builds a row and starts the dispatcher, then waits for DispatcherFertig
 * and calls beenden before it reads the results. The dispatcher, the workers and the test thread
 * meet in the pool and in the Laufzustand, whose flags carry stop, end and restart. The pool's
 * record of hand-outs grows over a whole test, so tests with a second dispatcher count on from the
 * first.
 */
#include "core/run/Dispatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <regex>

#include "core/base/Hilfsfunktionen.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/Ereignisse.h"
#include "platform/prioritaet.h"
#include "support/FakeLeitungsPool.h"
#include "support/LaufFixture.h"

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;
using test::FakeLeitungsPool;

// Holds every worker until released; lets a test look at one pass.
class Schranke {
 public:
  FakeLeitungsPool::Verhalten verhalten(ArtikelErgebnis ergebnis = ArtikelErgebnis::Fertig) {
    // The worker holds its own share of the gate: it may still be returning
    // from the wait when the test, and the gate with it, has ended.
    return [offen = offen_, ergebnis](int, const ArtikelAuftrag&) {
      // wait() rather than get(): if a failed ASSERT ends the test before oeffnen, the destroyed
      // promise makes the future ready with an exception. wait() still returns then and the worker
      // goes on, where get() would throw in it.
      offen.wait();
      return ergebnis;
    };
  }
  // Callable once per gate, a second set_value throws. A test that needs to hold workers again
  // builds a new Schranke.
  void oeffnen() { tor_.set_value(); }

 private:
  // Must stay declared before offen_, which is initialised from it. get_future works just once per
  // promise, so the future is shared and copied into the workers' behaviour.
  std::promise<void> tor_;
  std::shared_future<void> offen_{tor_.get_future().share()};
};

class DispatcherTest : public test::LaufTest {
 protected:
  // A file under the article's cache name is enough for the dispatcher to count the article as
  // done. The temporary stream closes at the end of the statement, so the file is complete before
  // a dispatcher starts.
  void cacheAnlegen(const std::string& id) { std::ofstream(cache() / CacheDateiname(id)) << id; }
  // n counts from the start of the test, not from the current dispatcher: after two hand-outs of
  // an earlier one, the first of the next is reached with n = 3.
  bool warteAufUebergaben(std::size_t n) {
    return warteBis([&] { return pool.uebergaben().size() >= n; }, 5s);
  }
  // Returns at once if the flag is still set from an earlier dispatcher, so it has to be cleared
  // before a second one starts on the same state.
  bool warteAufEnde() { return warteBis([this] { return lauf->DispatcherFertig.load(); }, 10s); }

  // Declared before lauf, whose initialiser calls into it.
  FakeLeitungsPool pool;
  // The run's state, as a run hands it to its dispatcher and its lines.
  std::shared_ptr<Laufzustand> lauf = pool.laufzustand();
};

TEST_F(DispatcherTest, OnePassHandsOneArticleToEachFreeLineInLineOrder) {
  pool.leitungenBereit(3);
  Schranke schranke;
  pool.setzeVerhalten(schranke.verhalten());
  auto item = zeile("zehn", 10);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufUebergaben(3));
  std::this_thread::sleep_for(20ms);  // several pass periods: no line is free
  auto erste = pool.uebergaben();
  ASSERT_EQ(erste.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(erste[i].leitung, i + 1);
    EXPECT_EQ(erste[i].messageId, artikel("zehn", i + 1));
    EXPECT_EQ(erste[i].durchgang, item->DownloadDurchgang());
  }
  schranke.oeffnen();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  EXPECT_EQ(pool.uebergaben().size(), 10u);
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
  EXPECT_EQ(item->FortschrittPosition(), 10);
  EXPECT_FALSE(lauf->AuftragNeuStarten.load());
}

TEST_F(DispatcherTest, TheDispatcherRunsAtTheDownloadPriorityAndLeavesItsCallerAlone) {
  const int eigen = platform::niceVon(platform::threadId());
  // Set relative to the test's own nice value, and upwards, because lowering nice normally needs
  // extra rights.
  downloadPrioritaet().setzen(eigen + 2);
  pool.leitungenBereit(2);
  auto item = zeile("nett", 4);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  const auto uebergaben = pool.uebergaben();
  ASSERT_EQ(uebergaben.size(), 4u);
  for (const auto& u : uebergaben) EXPECT_EQ(u.nice, eigen + 2) << u.messageId;
  EXPECT_EQ(platform::niceVon(platform::threadId()), eigen);
}

TEST_F(DispatcherTest, CachedArticlesAreDoneWithoutHandOutAndWithoutWaitingForPasses) {
  pool.leitungenBereit(1);
  // A dispatcher that spent a whole pass on each cached article would need about 2000 passes
  // within the limit of warteAufEnde. The gap at 1000 puts cached articles both before and after
  // the one that is fetched.
  auto item = zeile("cache", 2000);
  for (int i = 1; i <= 2000; ++i)
    if (i != 1000) cacheAnlegen(artikel("cache", i));
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  ASSERT_EQ(pool.uebergaben().size(), 1u);
  EXPECT_EQ(pool.uebergaben()[0].messageId, artikel("cache", 1000));
  EXPECT_EQ(d.ausCache(), 1999);
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
}

TEST_F(DispatcherTest, RowWithoutArticlesEndsAtOnce) {
  pool.leitungenBereit(1);
  auto item = zeile("leer", 0);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  // No articles is a normal end: the stop flag is set but no restart is asked for, unlike an end
  // by error, which sets both.
  EXPECT_FALSE(lauf->AuftragNeuStarten.load());
  EXPECT_TRUE(lauf->DispatcherStop.load());
}

TEST_F(DispatcherTest, GivenBackArticleIsHandedOutAgain) {
  pool.leitungenBereit(2);
  std::atomic<int> versuche{0};
  pool.setzeVerhalten([&](int leitung, const ArtikelAuftrag& a) {
    // Line 1 fails its first article; line 2 fetches everything.
    if (leitung == 1 && versuche.fetch_add(1) == 0) return ArtikelErgebnis::Zurueck;
    std::ofstream(a.cacheDatei) << a.messageId;
    return ArtikelErgebnis::Fertig;
  });
  auto item = zeile("zurueck", 4);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  auto u = pool.uebergaben();
  EXPECT_EQ(u.size(), 5u);
  EXPECT_EQ(std::count_if(u.begin(), u.end(), [](auto& x) { return x.messageId == artikel("zurueck", 1); }), 2);
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
}

TEST_F(DispatcherTest, AnArticleThatKeepsComingBackIsGivenUpLikeAMissingOne) {
  aendereEinstellungen([](Einstellungen& e) { e.Logs = true; });  // the line logs are shown
  for (const Funktion f : {Funktion::Download, Funktion::Pruefung}) {
    SCOPED_TRACE(static_cast<int>(f));
    // Different names give different message ids, so files cached by the download round cannot
    // satisfy the check round, and the log line is counted per round.
    const std::string name = f == Funktion::Download ? "immer" : "pruefimmer";
    // A line that gives an article back waits for a reconnect; no watchdog
    // runs here, so each try takes another line.
    pool.leitungenBereit(kFehlversucheJeArtikel + 1);
    const std::string schlecht = artikel(name, 2);
    pool.setzeVerhalten([&](int, const ArtikelAuftrag& a) {
      if (a.messageId == schlecht) return ArtikelErgebnis::Zurueck;
      if (a.funktion == Funktion::Download) std::ofstream(a.cacheDatei) << a.messageId;
      return ArtikelErgebnis::Fertig;
    });
    const auto vorher = pool.uebergaben().size();
    auto item = zeile(name, 4);
    lauf->DispatcherFertig = false;
    Dispatcher d(pool, lauf, item, f, cache());
    d.starten();
    ASSERT_TRUE(warteAufEnde());
    d.beenden();
    // The behaviour refers to schlecht by reference, and that string dies with this loop round, so
    // no worker may still be running it afterwards.
    pool.workerAbwarten();
    std::map<std::string, int> mal;
    const auto u = pool.uebergaben();
    for (auto i = vorher; i < u.size(); ++i) ++mal[u[i].messageId];
    // With a limit of 3, four lines are ready: article 2 uses up three of them and the fourth is
    // left for the other articles.
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(mal[artikel(name, i)], i == 2 ? kFehlversucheJeArtikel : 1) << artikel(name, i);
    EXPECT_TRUE(item->CheckDownloadAlleBeendet());
    EXPECT_FALSE(lauf->AuftragNeuStarten.load());
    EXPECT_FALSE(std::filesystem::exists(cache() / CacheDateiname(schlecht)));
    // Giving up counts as one missing article in a check run; a download run leaves this counter
    // at 0.
    EXPECT_EQ(d.pruefFehler(), f == Funktion::Pruefung ? 1 : 0);
    // The number in this text goes with kFehlversucheJeArtikel; changing the constant means
    // changing the text too.
    EXPECT_EQ(leitungsLogZeilen("Artikel " + schlecht + " ist 3 mal in Folge fehlgeschlagen und wird übersprungen !"),
              1u);
  }
}

// The limit is size / segments * 4, held between 32 and 256 MiB. 700,000,000 in 10 parts gives
// 280,000,000, above the cap of 268,435,456; 1500 in one part gives 6000, far below the floor.
// INT64_MAX times four would not fit even into 64 unsigned bits, so the cap has to hold without
// that product wrapping.
TEST(ArtikelGroesseGrenze, FourTimesTheSegmentShareBetweenFloorAndCap) {
  constexpr std::uint64_t MiB = 1 << 20;
  struct Fall {
    std::int64_t groesse;
    // Without a value the number of articles divides the size: 120,000,000 / 3 * 4 = 160,000,000.
    std::optional<std::int64_t> teile;
    int artikel;
    std::uint64_t grenze;
  } faelle[] = {
      {1500, 1, 1, 32 * MiB},                       // a small article: the floor
      {100'000'000, 4, 4, 100'000'000},             // 25 MB segments
      {700'000'000, 10, 10, 256 * MiB},             // the cap
      {INT64_MAX, 1, 1, 256 * MiB},                 // no overflow
      {120'000'000, std::nullopt, 3, 160'000'000},  // no part count: the articles
      {0, 3, 3, 32 * MiB},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.groesse);
    TTransferListeItem z;
    z.SetGroesse(f.groesse);
    z.SetTeile(f.teile);
    for (int i = 0; i < f.artikel; ++i) z.AddArticle("a" + std::to_string(i) + "@x");
    EXPECT_EQ(ArtikelGroesseGrenze(z), f.grenze);
  }
}

TEST_F(DispatcherTest, CheckRunCountsMissingHeadsOfItsOwnPass) {
  pool.leitungenBereit(3);
  pool.setzeVerhalten([](int, const ArtikelAuftrag& a) {
    EXPECT_EQ(a.funktion, Funktion::Pruefung);
    return a.messageId == artikel("pruef", 2) ? ArtikelErgebnis::KopfFehlt : ArtikelErgebnis::Fertig;
  });
  auto item = zeile("pruef", 5);
  Dispatcher d(pool, lauf, item, Funktion::Pruefung, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  // A missing head is an error of the check but still a finished article, so the row completes
  // with the count at 1.
  EXPECT_EQ(d.pruefFehler(), 1);
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
}

TEST_F(DispatcherTest, ALineReportingAReplyThatStopsTheRunStopsItAndItsArticleCountsDone) {
  for (ArtikelErgebnis ergebnis : {ArtikelErgebnis::Stopp, ArtikelErgebnis::LimitErreicht}) {
    // The first round leaves DownloadStatus at kDownloadStopp, which would stop the second before
    // it began.
    lauf->zuruecksetzen();
    pool.leitungenBereit(1);
    pool.setzeVerhalten([&](int, const ArtikelAuftrag& a) {
      return a.messageId == artikel("limit", 2) ? ergebnis : ArtikelErgebnis::Fertig;
    });
    auto item = zeile("limit", 6);
    Dispatcher d(pool, lauf, item, Funktion::Download, cache());
    d.starten();
    ASSERT_TRUE(warteAufEnde());
    d.beenden();
    // The behaviour holds the loop variable ergebnis by reference, so the workers must be through
    // before the next round.
    pool.workerAbwarten();
    EXPECT_EQ(lauf->DownloadStatus.load(), kDownloadStopp) << static_cast<int>(ergebnis);
    EXPECT_EQ(item->Status(), kWarteAufDownload);
    // Stopping right after article 2 makes 2 hand-outs, and 4 after the second round because the
    // record keeps growing. Six would already be reached by one full run.
    EXPECT_LT(pool.uebergaben().size(), 6u) << "the run went on after the stop";
  }
}

TEST_F(DispatcherTest, StopWaitsForTheLinesThenSetsTheRowWaiting) {
  pool.leitungenBereit(2);
  Schranke schranke;
  pool.setzeVerhalten(schranke.verhalten());
  auto item = zeile("stopp", 6);
  item->SetStatus(kBeginneMitDownload);
  // A start value other than 0, so that the final check shows a real reset.
  item->SetFortschrittPosition(3);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufUebergaben(2));
  lauf->DownloadStatus = kDownloadStopp;
  // A fixed sleep, since there is no event to wait for: the point is that nothing ends while the
  // gate is shut.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(lauf->DispatcherFertig.load()) << "ended while lines still held articles";
  schranke.oeffnen();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  EXPECT_EQ(item->Status(), kWarteAufDownload);
  EXPECT_EQ(item->FortschrittPosition(), 0);
  EXPECT_EQ(pool.uebergaben().size(), 2u);
}

TEST_F(DispatcherTest, LostConnectionRestartsAndLateReportsOfTheOldPassChangeNothing) {
  pool.leitungenBereit(2);
  Schranke alt;
  pool.setzeVerhalten(alt.verhalten());
  auto item = zeile("neu", 4);
  auto erster = std::make_unique<Dispatcher>(pool, lauf, item, Funktion::Download, cache());
  erster->starten();
  ASSERT_TRUE(warteAufUebergaben(2));
  // Unlike a stop, a lost connection ends the dispatcher while both workers still sit at the gate,
  // which is what makes their late reports possible.
  pool.verbindungVerloren();
  ASSERT_TRUE(warteAufEnde());
  erster->beenden();
  EXPECT_TRUE(lauf->AuftragNeuStarten.load());
  EXPECT_FALSE(lauf->Verbindungsabbruch.load());
  const auto alterDurchgang = pool.uebergaben()[0].durchgang;

  // The restarted row on a fresh line: its articles stay pending until the
  // new pass hands them out, whatever the old workers report.
  lauf->DispatcherFertig = false;
  lauf->AuftragNeuStarten = false;
  Schranke neu;
  pool.setzeVerhalten(neu.verhalten());
  pool.leitungenBereit(3);  // lines 1 and 2 stay busy with the old pass
  Dispatcher zweiter(pool, lauf, item, Funktion::Download, cache());
  zweiter.starten();
  ASSERT_TRUE(warteAufUebergaben(3));
  alt.oeffnen();
  std::this_thread::sleep_for(30ms);
  // The new gate is still shut, so no article of this pass can be finished yet; anything above 0
  // would come from the two old workers.
  EXPECT_EQ(item->GetDownloadFertigCount(), 0) << "a report of the earlier pass marked the new one";
  auto u = pool.uebergaben();
  EXPECT_EQ(u[2].leitung, 3);
  EXPECT_GT(u[2].durchgang, alterDurchgang);
  neu.oeffnen();
  ASSERT_TRUE(warteAufEnde());
  zweiter.beenden();
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
  for (std::size_t i = 2; i < pool.uebergaben().size(); ++i)
    EXPECT_EQ(pool.uebergaben()[i].durchgang, item->DownloadDurchgang());
}

TEST_F(DispatcherTest, AnErrorEndsTheDispatcherWithItsErrorLogLineAndAsksForARestart) {
  aendereEinstellungen([](Einstellungen& e) { e.DebugModus = true; });  // the error log shows only then
  pool.leitungenBereit(2);
  pool.setzeUebergabeFehler(1, "Leitung 1 ist defekt");
  auto item = zeile("fehler", 4);
  item->SetStatus(kBeginneMitDownload);
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  EXPECT_TRUE(lauf->AuftragNeuStarten.load());
  EXPECT_TRUE(lauf->DispatcherStop.load());
  const auto log = ui->memo(kFehlerLog);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(std::regex_match(log[0], std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d )"
                                                  "DownloadDispatcherInstanz wurde abgebrochen wegen folgendem "
                                                  "Fehler : Leitung 1 ist defekt")))
      << log[0];
  // The row is left as it is for the run to start it again.
  EXPECT_EQ(item->Status(), kBeginneMitDownload);
  EXPECT_TRUE(pool.uebergaben().empty());
}

TEST_F(DispatcherTest, SameMessageIdTwiceIsFetchedOnceWhenTheFirstCopyIsCached) {
  // With a single line the second copy has to wait until the first is fetched and in the cache. It
  // is then taken from there, which gives one hand-out and ausCache at 1.
  pool.leitungenBereit(1);
  auto item = zeile("doppelt", 0);
  item->SetArticles({"x@test", "x@test"});
  Dispatcher d(pool, lauf, item, Funktion::Download, cache());
  d.starten();
  ASSERT_TRUE(warteAufEnde());
  d.beenden();
  EXPECT_EQ(pool.uebergaben().size(), 1u);
  EXPECT_EQ(d.ausCache(), 1);
  EXPECT_TRUE(item->CheckDownloadAlleBeendet());
}

}  // namespace
}  // namespace zelvarin::core
