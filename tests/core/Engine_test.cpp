// The engine as its users meet it: imports on its own thread with a report
// per file, and a run that reports to the event target it was built with.
#include "core/run/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/queue/NzbImport.h"
#include "core/run/DownloadPrioritaet.h"
#include "platform/prioritaet.h"
#include "support/FakeLeitungsPool.h"
#include "support/LaufFixture.h"
#include "support/NzbBuilder.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

// Runs a real Engine over a fake line pool, with a decode step that only marks the row as
// successful. Run events go to `ereignisse`, a recorder separate from the inherited `ui`, so a
// test can tell which of the two an event reached.
class EngineTest : public test::LaufTest {
 protected:
  std::unique_ptr<Engine> bauen() {
    LaufUmgebung u;
    u.automatischSpeichern = [] {};
    u.automatischSpeichernBeenden = [] {};
    // The callback holds `this`, so an engine must not outlive the fixture; each test keeps its
    // engine in a local variable. The nice value is stored before the status is set, and it is
    // read on whichever thread the engine decodes on.
    u.decodieren = [this](const TransferItemPtr& item) {
      decodierNice = platform::niceVon(platform::threadId());
      item->SetStatus(kDownloadErfolgreich);
    };
    return std::make_unique<Engine>(ereignisse, std::make_unique<test::FakeLeitungsPool>(), std::move(u));
  }
  fs::path datei(const std::string& name, const std::string& inhalt) const {
    const fs::path p = home.path() / name;
    std::ofstream(p, std::ios::binary) << inhalt;
    return p;
  }
  // Writes an NZB with one file entry, hence one row, whose segments count from 1. With `teile` =
  // 2 it holds segments 1 and 2 of 1000 bytes each, their IDs derived from the subject.
  fs::path nzb(const std::string& name, const std::string& subject, int teile) const {
    test::NzbDatei d;
    d.subject = subject;
    for (int i = 1; i <= teile; ++i) d.segments.push_back({artikel(subject, i), 1000, i});
    const fs::path p = home.path() / name;
    test::nzbSchreiben(p, {d});
    return p;
  }

  std::shared_ptr<test::UiRecorder> ereignisse = std::make_shared<test::UiRecorder>();
  // Atomic because the decoding thread writes it and the test reads it. -100 lies outside the nice
  // range, so a decode step that never ran cannot pass for a match.
  std::atomic<int> decodierNice{-100};  // of the thread that decoded the last row
};

TEST_F(EngineTest, AnImportParsesOnItsOwnThreadAndReportsEveryFileItCouldNotTake) {
  auto engine = bauen();
  const std::string kopf = "<?xml version=\"1.0\"?><nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">";
  const std::vector<fs::path> dateien = {
      nzb("gut.nzb", "gut", 2),
      datei("text.nzb", "das ist kein XML"),
      datei("kurz.nzb", kopf + "<file poster=\"p\" date=\"1\" subject=\"kurz\"><groups>"),
      datei("leer.nzb", kopf + "</nzb>"),
      datei("kaputt.zvr", "TPF0 kein Auftrag"),
      datei("notiz.txt", "wird übergangen"),
  };
  // The import's callback fills both through references, so they may be read only after
  // `importAbwarten()` has returned.
  std::thread::id importThread;
  ImportBericht bericht;
  engine->importieren(dateien, ImportArt::NachEndung, true, [&](const ImportBericht& b) {
    importThread = std::this_thread::get_id();
    bericht = b;
  });
  engine->importAbwarten();

  EXPECT_NE(importThread, std::this_thread::get_id());
  ASSERT_EQ(bericht.dateien.size(), dateien.size());
  // Same order as `dateien`. The skipped notiz.txt counts as taken and carries no reason, although
  // it adds no row; the four `false` entries are the four failures expected below.
  const bool uebernommen[] = {true, false, false, false, false, true};
  for (std::size_t i = 0; i < dateien.size(); ++i) {
    EXPECT_EQ(bericht.dateien[i].datei, dateien[i]);
    EXPECT_EQ(bericht.dateien[i].uebernommen, uebernommen[i]) << dateien[i];
    EXPECT_EQ(bericht.dateien[i].grund.empty(), uebernommen[i]) << dateien[i] << ": " << bericht.dateien[i].grund;
  }
  EXPECT_EQ(bericht.fehlgeschlagen().size(), 4u);
  EXPECT_EQ(bericht.dateien[3].grund, "Die Datei enthält keine Dateieinträge.");
  EXPECT_TRUE(bericht.dateien[3].gelesen);  // read whole, only empty
  EXPECT_FALSE(bericht.dateien[1].gelesen);
  ASSERT_EQ(engine->liste().Count(), 1);
  EXPECT_EQ(engine->liste().Item(0)->Name(), "gut");
  EXPECT_GE(ereignisse->listenAenderungen(), 1);
}

TEST_F(EngineTest, ARunReportsToTheEventTargetTheEngineWasBuiltWith) {
  auto engine = bauen();
  engine->importieren({nzb("auftrag.nzb", "eins", 3)}, ImportArt::Nzb);
  engine->importAbwarten();
  ASSERT_EQ(engine->liste().Count(), 1);

  Laufende gemeldet;
  // The same end is checked on three ways out: this callback, the return value of `laufAbwarten()`
  // and the event target. `gemeldet` is read only after the wait.
  ASSERT_TRUE(engine->downloadStarten([&](const Laufende& e) { gemeldet = e; }));
  const Laufende ende = engine->laufAbwarten();
  EXPECT_FALSE(engine->laeuft());
  EXPECT_EQ(ende.art, Laufende::Art::Fertig);
  EXPECT_EQ(gemeldet.art, Laufende::Art::Fertig);
  EXPECT_EQ(engine->liste().Item(0)->Status(), kDownloadErfolgreich);
  ASSERT_EQ(ereignisse->enden().size(), 1u);
  EXPECT_EQ(ereignisse->enden()[0].art, Laufende::Art::Fertig);
  EXPECT_TRUE(ui->enden().empty());  // nothing reached the logs' sink as a run event
  // Without an active run no row is protected.
  EXPECT_FALSE(engine->schutz().aktiv);
  engine->bearbeitung().statusSetzen(engine->liste().Items(), kWarteAufDownload);
  EXPECT_EQ(engine->liste().Item(0)->Status(), kWarteAufDownload);
}

TEST_F(EngineTest, ImportsRunsAndDecodingRunAtTheDownloadPriorityAndTheCallerKeepsItsOwn) {
  const int eigen = platform::niceVon(platform::threadId());
  // Set relative to the thread's own value, so the two stay distinguishable: starting from nice 0,
  // import and decoding must show 3 while the calling thread still shows 0 at the end.
  downloadPrioritaet().setzen(eigen + 3);
  auto engine = bauen();
  int importNice = -100;
  engine->importieren({nzb("auftrag.nzb", "eins", 2)}, ImportArt::Nzb, false,
                      [&](const ImportBericht&) { importNice = platform::niceVon(platform::threadId()); });
  engine->importAbwarten();
  EXPECT_EQ(importNice, eigen + 3);
  ASSERT_TRUE(engine->downloadStarten());
  EXPECT_EQ(engine->laufAbwarten().art, Laufende::Art::Fertig);
  EXPECT_EQ(decodierNice.load(), eigen + 3);
  EXPECT_EQ(platform::niceVon(platform::threadId()), eigen);
}

}  // namespace
}  // namespace zelvarin::core
