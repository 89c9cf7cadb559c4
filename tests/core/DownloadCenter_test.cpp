/*
 * Runs whole download and check runs of DownloadCenter against a fake line pool and compares what
 * they leave behind: row status, dialogs, status texts, phase events and the pool's counts. The
 * fixture holds the job list, the pool and hooks that count saves and record decoded rows. A test
 * fills the list, may script the pool's reply per article, starts a run and then reads the
 * results. The start call returns the outcome, but after a stop the dispatcher and the pool's
 * workers may still be busy, so a test that builds on their counts or on the row status waits for
 * them first.
 */
#include "core/run/DownloadCenter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <optional>

#include "core/base/Hilfsfunktionen.h"
#include "core/run/Ereignisse.h"
#include "support/FakeLeitungsPool.h"
#include "support/KleinesDateisystem.h"
#include "support/LaufFixture.h"

namespace zelvarin::core {
namespace {

using namespace std::chrono_literals;
using test::FakeLeitungsPool;

// The hooks in umgebung capture this, and the tests that replace one do so before they construct
// their DownloadCenter. That object is a local of the test body, so it is gone before the list and
// the pool it refers to.
class DownloadCenterTest : public test::LaufTest {
 protected:
  DownloadCenterTest() {
    umgebung.automatischSpeichern = [this] { ++gespeichert; };
    // A name in decodiert proves that each article of the row had its cache file when decoding
    // began, because a missing one throws before the name is added. The hook sets the success
    // status itself, and the tests that expect kDownloadErfolgreich rely on that.
    umgebung.decodieren = [this](const TransferItemPtr& item) {
      // Stands in for the decoder: every article must be in the cache.
      for (const auto& id : item->Articles())
        if (!std::filesystem::exists(cache() / CacheDateiname(id))) throw std::runtime_error("Teil fehlt");
      decodiert.push_back(item->Name());
      item->SetStatus(kDownloadErfolgreich);
    };
  }

  // The returned pointer is the row in the list, not a copy: tests set its status after adding it
  // and the run sees the change.
  TransferItemPtr hinzu(const std::string& name, int teile) {
    auto item = zeile(name, teile);
    liste.Add(item);
    return item;
  }
  // Compares whole texts, so a status line that merely contains the wanted words does not count.
  bool statusGesehen(const std::string& text) const {
    auto s = ui->statusTexte();
    return std::find(s.begin(), s.end(), text) != s.end();
  }
  // Runs in the background, as the app does.
  std::future<void> imHintergrund(DownloadCenter& dc, bool pruefung = false) {
    // std::launch::async forces a thread of its own; a deferred task would not start before get(),
    // and a test waiting for the first articles would time out. The future's destructor blocks
    // until the run is over, so declare the DownloadCenter before the future that refers to it.
    return std::async(std::launch::async, [&dc, pruefung] {
      pruefung ? dc.PruefungStarten() : dc.DownloadStarten();
    });
  }

  TTransferListe liste;
  FakeLeitungsPool pool;
  // Calls of automatischSpeichern. It stays 0 for a check run and for a download run that finds an
  // empty list.
  int gespeichert = 0;
  // Row names in the order in which they passed the decoder hook.
  std::vector<std::string> decodiert;
};

// Goes through the start checks in their order. Each step repairs the cause of the previous dialog
// so that the run gets one check further, and the same DownloadCenter serves all five runs, so a
// failed start must leave it ready for the next.
TEST_F(DownloadCenterTest, StartChecksEndTheRunWithTheirDialog) {
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Kein Downloadauftrag vorhanden."});
  EXPECT_EQ(gespeichert, 0);

  hinzu("aus", 2)->SetStatus(kDownloadDeaktiviert);
  dc.DownloadStarten();
  EXPECT_EQ(letzterDialog(), "Kein wartender Downloadauftrag vorhanden.");
  // The empty list ended the first run without a save; a list that has rows is saved even though
  // none of them is waiting.
  EXPECT_EQ(gespeichert, 1);

  liste.Item(0)->SetStatus(kWarteAufDownload);
  aendereEinstellungen([](Einstellungen& e) { e.DownloadVerzeichnis.clear(); });
  dc.DownloadStarten();
  EXPECT_EQ(letzterDialog(),
            "Kein Download Verzeichnis gewählt. Bitte unter Einstellungen ein Verzeichnis wählen !");

  // "datei" is a regular file, so no folder can be created beneath it. That fails for root too,
  // which a missing write permission would not.
  std::ofstream(home.path() / "datei") << "x";
  aendereEinstellungen([&](Einstellungen& e) { e.DownloadVerzeichnis = (home.path() / "datei" / "sub").string(); });
  dc.DownloadStarten();
  EXPECT_EQ(letzterDialog(), "Das Download Verzeichnis konnte nicht angelegt werden !");
  // The download folder has to be valid again, otherwise its own check would end the run before
  // the cache folder's turn.
  aendereEinstellungen([&](Einstellungen& e) {
    e.DownloadVerzeichnis = download().string();
    e.CacheVerzeichnis = (home.path() / "datei" / "cache").string();
  });
  dc.DownloadStarten();
  EXPECT_EQ(letzterDialog(), "Das Cache Verzeichnis konnte nicht angelegt werden !");
  // None of the five failed starts got as far as creating a line's client.
  EXPECT_EQ(pool.erstellt(), 0);
}

// Makes a folder take no new file for its lifetime: a read-only tmpfs on it
// when this process can mount (root writes into any folder regardless of its
// mode), else the mode 0555.
class NurLesbar {
 public:
  // Throws when the process is root but cannot mount, since then neither way would keep it from
  // writing. The caller turns that into a skipped test, not a failed one.
  explicit NurLesbar(const std::filesystem::path& ordner) : ordner_(ordner) {
    if (test::KleinesDateisystem::moeglich()) {
      platte_.emplace(ordner, 1 << 20);
      platte_->nurLesen();
    } else if (::geteuid() != 0) {
      std::filesystem::permissions(ordner, std::filesystem::perms(0555));
    } else {
      throw std::runtime_error("root without a way to mount: no folder is read-only for it");
    }
  }
  ~NurLesbar() {
    // Without a mount the mode was changed, so writing is allowed again here. The mode becomes a
    // fixed 0755, not the one found before. With a mount the mode was never touched and there is
    // nothing to undo.
    if (!platte_) std::filesystem::permissions(ordner_, std::filesystem::perms(0755));
  }

 private:
  std::filesystem::path ordner_;
  // Has a value exactly when the constructor took the mount; the destructor tells the two ways
  // apart by it.
  std::optional<test::KleinesDateisystem> platte_;
};

// A folder that exists but takes no file ends a download run before it
// starts, with its own message; nothing is fetched. A check run writes
// nothing and still runs.
TEST_F(DownloadCenterTest, AFolderThatTakesNoFileEndsTheDownloadRunBeforeItStarts) {
  hinzu("eins", 2);
  // The folder has to exist before it is locked. On a missing one permissions() would throw, and
  // the handler below would skip the test instead of letting it fail.
  std::filesystem::create_directories(download());
  struct Fall {
    std::filesystem::path ordner;
    std::string meldung;
  };
  // Each pass locks one folder and releases it at its end, so the download folder takes files
  // again while the cache folder is tried.
  for (const Fall& f : {Fall{download(), "In das Download Verzeichnis kann nicht geschrieben werden !"},
                        Fall{cache(), "In das Cache Verzeichnis kann nicht geschrieben werden !"}}) {
    SCOPED_TRACE(f.meldung);
    // Declared outside the try block so that the lock, once built, lasts to the end of the pass;
    // declared inside, it would end before the run starts.
    std::optional<NurLesbar> sperre;
    try {
      sperre.emplace(f.ordner);
    } catch (const std::exception& e) {
      // GTEST_SKIP returns from the test body, so a failure to lock the first folder leaves out
      // the second as well.
      GTEST_SKIP() << e.what();
    }
    DownloadCenter dc(liste, pool, umgebung);
    // A baseline instead of 0, because the check run at the end of the first pass has used the
    // same pool.
    const int erstellt = pool.erstellt();
    const Laufende ende = dc.DownloadStarten();
    EXPECT_EQ(ende.art, Laufende::Art::NichtGestartet);
    EXPECT_EQ(ende.meldung, f.meldung);
    EXPECT_EQ(dialogTexte().back(), f.meldung);
    EXPECT_EQ(pool.erstellt(), erstellt);
    EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
    // Runs while the folder is still locked. It also leaves the row waiting, which the download
    // run of the next pass needs to get past its start checks.
    EXPECT_EQ(dc.PruefungStarten().art, Laufende::Art::Fertig);
  }
}

// The user learns where the run stands from one event and decides itself
// which controls that locks; the run's last event is the outcome it returns.
TEST_F(DownloadCenterTest, EveryRunAnnouncesItsPhasesInOrderAndEndsWithItsOutcome) {
  using P = LaufPhase;
  using A = Laufende::Art;
  // One run: vorbereiten changes settings or the pool after the loop has set its defaults,
  // pruefung chooses the check run, and phasen is the complete expected sequence, so an extra or
  // repeated phase fails too.
  struct Fall {
    const char* was;
    std::function<void(FakeLeitungsPool&)> vorbereiten;
    bool pruefung;
    std::vector<P> phasen;
    A art;
  };
  // The order of the last phases tells the endings apart. A run that gets to its end announces
  // KontoFrei before Stoppt; one that is broken off or cannot connect announces Stoppt first and
  // KontoFrei after it; standby leaves KontoFrei out.
  const std::vector<Fall> faelle = {
      {"download to its end", [](FakeLeitungsPool&) {}, false,
       {P::Gestartet, P::Arbeitet, P::KontoFrei, P::Stoppt, P::Frei}, A::Fertig},
      {"download with par/rar work after it",
       [](FakeLeitungsPool&) { aendereEinstellungen([](Einstellungen& e) { e.ParNRar = true; }); }, false,
       {P::Gestartet, P::Arbeitet, P::ParRarFolgt, P::KontoFrei, P::Stoppt, P::Frei}, A::Fertig},
      {"check to its end", [](FakeLeitungsPool&) {}, true,
       {P::Gestartet, P::Arbeitet, P::KontoFrei, P::Stoppt, P::Frei}, A::Fertig},
      {"a reply that stops the run",
       [](FakeLeitungsPool& p) {
         // The reply itself sets the stop status, so the run is stopped while a line is at work.
         // It reports Fertig without writing a cache file, which does no harm as the row is not
         // decoded after a stop.
         p.setzeVerhalten([&p](int, const ArtikelAuftrag&) {
           p.laufzustand()->DownloadStatus = kDownloadStopp;
           return ArtikelErgebnis::Fertig;
         });
       },
       false, {P::Gestartet, P::Arbeitet, P::Stoppt, P::KontoFrei, P::Frei}, A::Unterbrochen},
      {"standby keeps the account locked",
       [](FakeLeitungsPool& p) {
         p.setzeVerhalten([&p](int, const ArtikelAuftrag&) {
           p.laufzustand()->DownloadStatus = kDownloadStandby;
           return ArtikelErgebnis::Fertig;
         });
       },
       false, {P::Gestartet, P::Arbeitet, P::Stoppt, P::Frei}, A::Standby},
      {"no line connects", [](FakeLeitungsPool& p) { p.setzeVerbindbar(false); }, false,
       {P::Gestartet, P::Arbeitet, P::Stoppt, P::KontoFrei, P::Frei}, A::KeineVerbindung},
      {"a lost connection restarts the row",
       [](FakeLeitungsPool& p) {
         // With a single line no second article is under way when the connection is lost, so the
         // restart is announced by exactly one more Arbeitet.
         aendereEinstellungen([](Einstellungen& e) { e.TarifLeitungen = 1; });
         // The setup lambda has returned long before the replies run, so the flag cannot be a
         // local held by reference. The shared_ptr keeps it alive and lets copies of the reply
         // share it. exchange(true) returns false for the first caller alone, which therefore
         // loses the connection; later calls fetch normally.
         p.setzeVerhalten([&p, einmal = std::make_shared<std::atomic<bool>>(false)](int, const ArtikelAuftrag& a) {
           if (!einmal->exchange(true)) {
             p.verbindungVerloren();
             return ArtikelErgebnis::Zurueck;
           }
           // A scripted reply takes the place of the pool's own, so it has to write the cache file
           // itself; the decoder hook throws for an article without one.
           std::ofstream(a.cacheDatei) << a.messageId;
           return ArtikelErgebnis::Fertig;
         });
       },
       false, {P::Gestartet, P::Arbeitet, P::Arbeitet, P::KontoFrei, P::Stoppt, P::Frei}, A::Fertig},
  };
  for (std::size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.was);
    liste.Clear();
    hinzu("phase" + std::to_string(i), 3);  // none of its articles cached yet
    // An empty function brings back the pool's own reply, which does write the cache files.
    // Without this the reply of the previous case would still be in force.
    pool.setzeVerhalten({});
    pool.setzeVerbindbar(true);
    // Has to come before vorbereiten, because two of the cases change these very settings and
    // would otherwise lose their change.
    aendereEinstellungen([](Einstellungen& e) {
      e.ParNRar = false;
      e.TarifLeitungen = 3;
    });
    f.vorbereiten(pool);
    // Drops what earlier cases recorded, so that the phases and the single outcome compared below
    // belong to this run alone.
    ui->vergessen();
    DownloadCenter dc(liste, pool, umgebung);
    const Laufende ende = f.pruefung ? dc.PruefungStarten() : dc.DownloadStarten();
    EXPECT_EQ(ui->phasen(), f.phasen);
    EXPECT_EQ(ende.art, f.art);
    const auto enden = ui->enden();
    ASSERT_EQ(enden.size(), 1u);
    EXPECT_EQ(enden[0].art, ende.art);
    EXPECT_EQ(enden[0].meldung, ende.meldung);
    EXPECT_FALSE(ende.meldung.empty());
    // A run that was broken off returns before its workers have finished. Without the wait a late
    // one could carry on into the next case.
    pool.workerAbwarten();
  }

  // A run that fails its start checks shows its dialog only.
  liste.Clear();
  ui->vergessen();
  DownloadCenter dc(liste, pool, umgebung);
  EXPECT_EQ(dc.DownloadStarten().art, A::NichtGestartet);
  EXPECT_TRUE(ui->phasen().empty());
  EXPECT_TRUE(ui->enden().empty());
  EXPECT_EQ(ui->dialoge().size(), 1u);
}

TEST_F(DownloadCenterTest, DownloadRunFetchesAndDecodesEveryWaitingRowThenAsks) {
  hinzu("eins", 3);
  hinzu("zwei", 5);
  hinzu("aus", 2)->SetStatus(kDownloadDeaktiviert);
  bool geoeffnet = false;
  umgebung.ordnerOeffnen = [&](const std::filesystem::path&) { geoeffnet = true; };
  // The answer is queued before the run, because the closing question is asked inside
  // DownloadStarten. Ja is the answer that leads to ordnerOeffnen.
  ui->antworten({Knopf::Ja});
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();

  EXPECT_EQ(decodiert, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  EXPECT_EQ(liste.Item(1)->Status(), kDownloadErfolgreich);
  EXPECT_EQ(liste.Item(2)->Status(), kDownloadDeaktiviert);
  EXPECT_EQ(pool.freigegeben(), 1);
  // Three clients for two rows: the second row uses the lines created for the first.
  EXPECT_EQ(pool.erstellt(), 3);
  // 3 + 5 articles; the two of the disabled row are not handed out.
  EXPECT_EQ(pool.uebergaben().size(), 8u);
  EXPECT_TRUE(statusGesehen("Beginne mit dem Download der ausgewählten Dateien..."));
  EXPECT_TRUE(statusGesehen("Beginne mit dem Download der Datei eins..."));
  EXPECT_TRUE(statusGesehen("Beginne mit Decodieren der Datei zwei..."));
  auto dialoge = ui->dialoge();
  ASSERT_EQ(dialoge.size(), 1u);
  EXPECT_EQ(dialoge[0].titel, "Download beendet...");
  EXPECT_EQ(dialoge[0].text,
            "Fertig mit dem Download der Dateien. Möchten Sie nun das Downloadverzeichnis direkt öffnen ?");
  EXPECT_TRUE(geoeffnet);
  EXPECT_EQ(dc.aktuellesItem(), nullptr);
  EXPECT_TRUE(dc.laufzustand().StartLeitungenStop.load() && dc.laufzustand().DownloadPruefStop.load() &&
              dc.laufzustand().ZeitRechnungStop.load());
}

// The row that was finished before the run leaves the list as well, but is not decoded again:
// decodiert names the new row alone.
TEST_F(DownloadCenterTest, FinishedRowsLeaveTheListWhenTheDownloadCenterIsOn) {
  aendereEinstellungen([](Einstellungen& e) { e.DownloadCenter = true; });
  hinzu("alt", 1)->SetStatus(kDownloadErfolgreich);
  hinzu("neu", 2);
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Count(), 0);
  EXPECT_EQ(decodiert, std::vector<std::string>{"neu"});
}

TEST_F(DownloadCenterTest, WithTheDownloadCenterOnTheTotalGaugeKeepsItsMaximumAndCountsTheRowsDone) {
  aendereEinstellungen([](Einstellungen& e) { e.DownloadCenter = true; });
  hinzu("alt", 1)->SetStatus(kDownloadErfolgreich);
  for (const char* name : {"a", "b", "c", "d"}) hinzu(name, 2);
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  ASSERT_EQ(decodiert.size(), 4u);
  // Compares with the last entry only, so readings of (5,1), (5,1), (5,2) become two entries,
  // while a pair that came back later would be listed again. The empty test has to come first, as
  // back() on an empty vector is undefined.
  std::vector<std::pair<int, int>> stand;  // maximum and position, each change once
  for (const auto& g : ui->gauges()) {
    EXPECT_EQ(g.minimum, 0);
    if (stand.empty() || stand.back() != std::pair(g.maximum, g.position)) stand.emplace_back(g.maximum, g.position);
  }
  // The row finished before counts as done from the start, every row done
  // moves the bar by one, and the end sets it back.
  EXPECT_EQ(stand, (std::vector<std::pair<int, int>>{{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 0}}));
}

// The error makes the dispatcher give up and the run begin again on its own, which is why both
// start texts appear twice. The user gets no dialog about it, just the usual closing question.
TEST_F(DownloadCenterTest, ADispatcherErrorIsLoggedAndTheRowStartsAgain) {
  aendereEinstellungen([](Einstellungen& e) { e.DebugModus = true; });  // the error log shows only then
  auto item = hinzu("nochmal", 4);
  pool.setzeUebergabeFehler(1, "Leitung 1 ist defekt");
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(item->Status(), kDownloadErfolgreich);
  EXPECT_EQ(decodiert, std::vector<std::string>{"nochmal"});
  // Four articles and four recorded hand-overs although the row started twice: the hand-over that
  // failed is not recorded, and no article is fetched again.
  EXPECT_EQ(pool.uebergaben().size(), 4u);
  auto s = ui->statusTexte();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Beginne mit dem Download der ausgewählten Dateien..."), 2);
  EXPECT_EQ(std::count(s.begin(), s.end(), "Beginne mit dem Download der Datei nochmal..."), 2);
  const auto fehlerLog = ui->memo(kFehlerLog);
  ASSERT_EQ(fehlerLog.size(), 1u);
  // Compares the end of the line, because the log puts a text of its own in front.
  EXPECT_TRUE(fehlerLog[0].ends_with(
      " DownloadDispatcherInstanz wurde abgebrochen wegen folgendem Fehler : Leitung 1 ist defekt"))
      << fehlerLog[0];
  EXPECT_EQ(dialogTexte(),
            std::vector<std::string>{
                "Fertig mit dem Download der Dateien. Möchten Sie nun das Downloadverzeichnis direkt öffnen ?"});
}

TEST_F(DownloadCenterTest, ShutdownToggleShutsDownInsteadOfAsking) {
  hinzu("eins", 1);
  int heruntergefahren = 0;
  umgebung.herunterfahren = [&] { ++heruntergefahren; };
  DownloadCenter dc(liste, pool, umgebung);
  // Set on the run state after construction and before the start, so starting a run must not reset
  // it.
  dc.laufzustand().HerunterfahrenNachDownload = true;
  dc.DownloadStarten();
  EXPECT_EQ(heruntergefahren, 1);
  EXPECT_TRUE(ui->dialoge().empty());
}

TEST_F(DownloadCenterTest, DecodeErrorFailsOnlyItsRow) {
  hinzu("kaputt", 2);
  hinzu("gut", 2);
  // Replaces the fixture's decoder, so nothing is recorded in decodiert here. The thrown text has
  // to reach the status line, and the row after the broken one must still be decoded.
  umgebung.decodieren = [](const TransferItemPtr& item) {
    if (item->Name() == "kaputt") throw std::runtime_error("CRC falsch");
    item->SetStatus(kDownloadErfolgreich);
  };
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(liste.Item(0)->Status(), kDecodierenFehlgeschlagen);
  EXPECT_EQ(liste.Item(1)->Status(), kDownloadErfolgreich);
  EXPECT_TRUE(statusGesehen(
      "Ein Fehler ist aufgetreten. Datei konnte nicht decodiert werden ! Fehlermeldung : CRC falsch"));
}

TEST_F(DownloadCenterTest, StopMidRowLeavesItWaitingAndTheNextRunSkipsCachedArticles) {
  auto item = hinzu("gross", 10);
  std::atomic<int> geholt{0};
  // The first articles are really fetched; after that each line is held until the stop arrives.
  // Without holding them the row could finish before DownloadAbbrechen is called, and nothing
  // would be left to interrupt.
  pool.setzeVerhalten([&](int, const ArtikelAuftrag& a) {
    if (geholt.load() >= 4) {
      warteBis([&] { return pool.laufzustand()->DownloadGestoppt(); }, 5s);
      return ArtikelErgebnis::Fertig;  // a stopping line marks its article done unfetched
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // geholt counts it. Whoever reads a count of 4 can rely on four finished files.
    std::ofstream(a.cacheDatei) << a.messageId;
    geholt.fetch_add(1);
    return ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  auto lauf = imHintergrund(dc);
  // Four fetched and a fifth handed over means that at least one article is under way when the
  // stop comes.
  ASSERT_TRUE(warteBis([&] { return geholt.load() >= 4 && pool.uebergaben().size() >= 5; }, 5s));
  dc.DownloadAbbrechen();
  lauf.get();
  // The run may return before its dispatcher, which is the one that sets the row waiting again.
  // Reading the status without this wait could be too early.
  ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 5s));
  EXPECT_EQ(item->Status(), kWarteAufDownload);
  EXPECT_EQ(item->FortschrittPosition(), 0);
  EXPECT_EQ(letzterDialog(),
            "Der Dateitransfer wurde unterbrochen. Er kann aber jederzeit fortgesetzt werden. Einfach den "
            "Download erneut starten...");
  EXPECT_TRUE(decodiert.empty());
  // A stopped run keeps its row as the current one, whereas a run that ends normally leaves
  // nullptr.
  EXPECT_EQ(dc.aktuellesItem(), item);

  // The dispatcher gives up waiting for its lines after a bound; the count
  // is final only once every worker has returned.
  pool.workerAbwarten();
  const auto vorher = pool.uebergaben().size();
  // Taken from the counter and not assumed to be 4: testing the count and raising it are two
  // steps, so several lines can pass the test together and fetch more. With 5 cached, the second
  // run has to hand out 10 - 5 = 5 articles.
  const auto imCache = static_cast<std::size_t>(geholt.load());
  pool.setzeVerhalten({});
  dc.DownloadStarten();
  EXPECT_EQ(item->Status(), kDownloadErfolgreich);
  EXPECT_EQ(pool.uebergaben().size() - vorher, 10 - imCache) << "cached articles were fetched again";
}

TEST_F(DownloadCenterTest, LostConnectionRestartsTheRowWithoutRefetchingCachedArticles) {
  // One line: the restart does not wait for running workers, so with more
  // lines an article still being written at the loss is rightly fetched
  // again. One line holds no other article when the connection is lost.
  aendereEinstellungen([](Einstellungen& e) { e.TarifLeitungen = 1; });
  auto item = hinzu("abbruch", 6);
  std::atomic<bool> einmal{false};
  pool.setzeVerhalten([&](int, const ArtikelAuftrag& a) {
    // The loss is tied to one article and happens once; when that article is handed out after the
    // restart it is fetched like the others.
    if (a.messageId == artikel("abbruch", 3) && !einmal.exchange(true)) {
      pool.verbindungVerloren();
      return ArtikelErgebnis::Zurueck;
    }
    std::ofstream(a.cacheDatei) << a.messageId;
    return ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(item->Status(), kDownloadErfolgreich);
  auto s = ui->statusTexte();
  // Shows that the restart really took place; without one the limits on the hand-overs below would
  // hold trivially.
  EXPECT_EQ(std::count(s.begin(), s.end(), "Beginne mit dem Download der ausgewählten Dateien..."), 2);
  std::map<std::string, int> mal;
  for (const auto& u : pool.uebergaben()) ++mal[u.messageId];
  for (const auto& [id, n] : mal) EXPECT_LE(n, id == artikel("abbruch", 3) ? 2 : 1) << id;
}

// A failed connection ends the run with the status at stop and no article handed out, so nothing
// goes on trying in the background.
TEST_F(DownloadCenterTest, NoConnectableLineEndsWithTheNoConnectionMessage) {
  auto item = hinzu("nie", 2);
  pool.setzeVerbindbar(false);
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Es konnte keine Verbindung zu den Usenetservern hergestellt "
                                                    "werden. Der Download wurde abgebrochen !"});
  EXPECT_TRUE(pool.uebergaben().empty());
  EXPECT_EQ(dc.laufzustand().DownloadStatus.load(), kDownloadStopp);
}

// With no line allowed there is nothing that could fail to connect, yet the run has to end the
// same way instead of waiting for a line.
TEST_F(DownloadCenterTest, NoLinesAtAllEndsWithTheNoConnectionMessage) {
  aendereEinstellungen([](Einstellungen& e) { e.TarifLeitungen = 0; });
  hinzu("null", 2);
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_EQ(dialogTexte().size(), 1u);
  EXPECT_NE(dialogTexte()[0].find("keine Verbindung"), std::string::npos);
}

// Unlike a stop, standby shows no dialog, and the status stays at standby after the run instead of
// turning into stop.
TEST_F(DownloadCenterTest, StandbyEndsQuietly) {
  auto item = hinzu("standby", 4);
  pool.setzeVerhalten([&](int, const ArtikelAuftrag&) {
    pool.laufzustand()->DownloadStatus = kDownloadStandby;
    return ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  EXPECT_TRUE(ui->dialoge().empty());
  EXPECT_TRUE(statusGesehen("Der Rechner geht in den Standby Betrieb. Download wird unterbrochen !"));
  EXPECT_EQ(dc.laufzustand().DownloadStatus.load(), kDownloadStandby);
  EXPECT_EQ(item->Status(), kWarteAufDownload) << "the resume finds the job waiting";
}

TEST_F(DownloadCenterTest, FullDiskStopsTheRunWithItsWarning) {
  auto item = hinzu("voll", 50);
  // Holding each line until the stop keeps the 50 articles from running through before the disk
  // watch has looked at the free space. The bound of 2 s lets the test end even if the stop never
  // comes.
  pool.setzeVerhalten([&](int, const ArtikelAuftrag& a) {
    warteBis([&] { return pool.laufzustand()->DownloadGestoppt(); }, 2s);
    return a.messageId.empty() ? ArtikelErgebnis::Zurueck : ArtikelErgebnis::Fertig;
  });
  umgebung.festplattenWache = true;
  umgebung.freierPlatz = [](const std::filesystem::path&) {
    return std::optional<std::uint64_t>(100ull * 1024 * 1024);  // exactly 100 MB: not enough
  };
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  auto dialoge = ui->dialoge();
  ASSERT_EQ(dialoge.size(), 1u);
  EXPECT_EQ(dialoge[0].text, "Der Download wurde abgebrochen da der Festplattenplatz erschöpft ist !");
  EXPECT_EQ(dialoge[0].art, Dialog::Art::Warnung);
  EXPECT_TRUE(statusGesehen("Es steht kein Festplattenplatz im Downloadverzeichnis zur Verfügung !"));
  EXPECT_EQ(item->Status(), kWarteAufDownload);
}

TEST_F(DownloadCenterTest, CheckRunJudgesEachRowAndSetsThemWaitingAfterTheSummary) {
  hinzu("fehlt", 3);
  hinzu("ganz", 2);
  pool.setzeVerhalten([](int, const ArtikelAuftrag& a) {
    return a.messageId == artikel("fehlt", 2) ? ArtikelErgebnis::KopfFehlt : ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  dc.PruefungStarten();
  // Asks for the last status reported for the row, since the list no longer shows the verdict:
  // after the summary both rows are waiting again.
  EXPECT_EQ(letzterStatus("fehlt"), kPruefungFehlgeschlagen);
  EXPECT_EQ(letzterStatus("ganz"), kPruefungErfolgreich);
  EXPECT_TRUE(statusGesehen("Datei fehlt ist nicht vollständig vorhanden..."));
  EXPECT_TRUE(statusGesehen("Datei ganz ist vollständig vorhanden..."));
  EXPECT_TRUE(statusGesehen("Fertig mit dem Prüfen der Dateien..."));
  // Nothing left to check, one article missing, 3 + 2 in total.
  EXPECT_EQ(dialogTexte(), std::vector<std::string>{"Prüfen: 0 / Fehler: 1 / Gesamt: 5"});
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
  EXPECT_EQ(liste.Item(1)->Status(), kWarteAufDownload);
  // A check run neither saves nor gives the pool back; its three lines are still connected
  // afterwards, while a download run releases the pool once.
  EXPECT_EQ(gespeichert, 0);
  EXPECT_EQ(pool.freigegeben(), 0);
  EXPECT_EQ(pool.verbunden(), 3);
  EXPECT_TRUE(decodiert.empty());
}

TEST_F(DownloadCenterTest, CheckRunShowsItsCountsInTheTrayHintBeforeEveryRow) {
  hinzu("fehlt", 3);
  hinzu("ganz", 2);
  pool.setzeVerhalten([](int, const ArtikelAuftrag& a) {
    return a.messageId == artikel("fehlt", 2) ? ArtikelErgebnis::KopfFehlt : ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  dc.PruefungStarten();
  const auto hinweise = ui->trayHinweise();
  std::vector<std::string> zaehler;  // the speed thread's hints come in between
  for (const auto& h : hinweise)
    if (h.starts_with("Anzahl Prüfung Gesamt :")) zaehler.push_back(h);
  // Shown before each row: at first all 5 articles are open; after "fehlt" 5 - 3 = 2 remain and
  // its missing article counts as the one error.
  EXPECT_EQ(zaehler, (std::vector<std::string>{"Anzahl Prüfung Gesamt :Prüfen: 5 / Fehler: 0 / Gesamt: 5",
                                               "Anzahl Prüfung Gesamt :Prüfen: 2 / Fehler: 1 / Gesamt: 5"}));
  ASSERT_FALSE(hinweise.empty());
  EXPECT_EQ(hinweise.back(), "Zelvarin");
}

TEST_F(DownloadCenterTest, CheckRunAfterAFewerLinesTariffUsesOnlyItsLines) {
  hinzu("vorher", 6);
  DownloadCenter dc(liste, pool, umgebung);
  dc.DownloadStarten();
  ASSERT_EQ(liste.Item(0)->Status(), kDownloadErfolgreich);
  // The account now allows one connection: the clients of lines 2 and 3
  // left by the download run must not connect or take articles.
  aendereEinstellungen([](Einstellungen& e) { e.TarifLeitungen = 1; });
  hinzu("danach", 6);
  // Hand-overs of the download run are in the same record, so the loop below starts behind them.
  // The ASSERT_GT keeps it from passing with nothing to look at.
  const auto vorher = pool.uebergaben().size();
  dc.PruefungStarten();
  const auto alle = pool.uebergaben();
  ASSERT_GT(alle.size(), vorher);
  for (auto i = vorher; i < alle.size(); ++i) EXPECT_EQ(alle[i].leitung, 1) << alle[i].messageId;
  for (int n = 2; n <= kMaxLeitungen; ++n) EXPECT_FALSE(pool.stand(n).vorhanden) << "line " << n;
}

TEST_F(DownloadCenterTest, StoppedCheckRunSaysSo) {
  hinzu("pruefstopp", 4);
  pool.setzeVerhalten([&](int, const ArtikelAuftrag&) {
    pool.laufzustand()->DownloadStatus = kDownloadStopp;
    return ArtikelErgebnis::Fertig;
  });
  DownloadCenter dc(liste, pool, umgebung);
  dc.PruefungStarten();
  EXPECT_EQ(dialogTexte(),
            std::vector<std::string>{"Die Dateiprüfung wurde unterbrochen. Sie kann aber jederzeit fortgesetzt werden."});
  // The run ends at once; its dispatcher sets the row waiting once its
  // lines have let go.
  ASSERT_TRUE(warteBis([&] { return dc.laufzustand().DispatcherFertig.load(); }, 5s));
  EXPECT_EQ(liste.Item(0)->Status(), kWarteAufDownload);
  // The mode has to be cleared even when the check is broken off, or the state would still say
  // that a check is running.
  EXPECT_FALSE(dc.laufzustand().Pruefmodus.load());
}

}  // namespace
}  // namespace zelvarin::core
