/*
 * Drops job files into a fresh watch folder, runs the scan on it and compares the transfer list,
 * the archive subfolder and the log with what should have happened. The fixture's list is shared
 * by the scans of one test, so counts add up from one call to the next. A tick is tested as scan
 * first, then the decision to start, so an import shows even when the tick returns false. Times
 * come in as arguments, which keeps the window tests independent of the clock.
 */
#include "core/queue/SilentDownload.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/queue/Auftragsdatei.h"
#include "core/run/Ereignisse.h"
#include "support/NzbBuilder.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::core {
namespace {

namespace fs = std::filesystem;

// Dereferences the parse result unchecked, so the literals passed in must be valid times.
platform::Uhrzeit um(const char* s) { return *platform::parseUhrzeit(s); }

class SilentDownload : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(ordner); }
  void nzb(const char* name, const char* subject) {
    test::NzbDatei d;
    d.subject = subject;
    d.segments = test::nzbSegmente(2);
    test::nzbSchreiben(ordner / name, {d});
  }
  test::ScopedUiRecorder ui;
  test::TempDir dir;
  // Initialised from dir, so dir has to be declared above it.
  fs::path ordner = dir / "watch";
  TTransferListe liste;
};

TEST_F(SilentDownload, ImportsAndArchivesNzbAndJobFiles) {
  nzb("a.nzb", "aus a");
  {
    TTransferListe job;
    auto row = std::make_shared<TTransferListeItem>();
    row->SetName("aus b");
    row->SetStatus(kWarteAufDownload);
    row->SetArticles({"m@x"});
    job.Add(row);
    TransferlisteSpeichern(job, ordner / "b.ZVR");
  }
  nzb("C.NzB", "aus c");
  std::ofstream(ordner / "c.txt") << "bleibt";
  // Two broken inputs: XML that stops inside an element, and a job file that ends after four
  // bytes.
  std::ofstream(ordner / "kaputt.nzb") << "<nzb><file subject=\"x\">";
  std::ofstream(ordner / "kaputt.zvr") << "TPF0";
  fs::create_directories(ordner / "ordner.nzb");

  const auto r = SilentDownloadPruefen(liste, ordner);
  EXPECT_EQ(r.importiert, 3);
  EXPECT_EQ(r.fehlgeschlagen, 2);
  std::vector<std::string> namen;
  for (const auto& row : liste.Items()) namen.push_back(row->Name());
  // The order is by byte, not by alphabet: C is 0x43 and sorts before a at 0x61, so C.NzB is
  // imported first.
  EXPECT_EQ(namen, (std::vector<std::string>{"aus c", "aus a", "aus b"}));  // name order

  // Broken files are moved as well, otherwise the next scan would meet them again and report them
  // again.
  for (const char* weg : {"a.nzb", "b.ZVR", "C.NzB", "kaputt.nzb", "kaputt.zvr"}) {
    EXPECT_FALSE(fs::exists(ordner / weg)) << weg;
    EXPECT_TRUE(fs::exists(ordner / kErledigtOrdner / weg)) << weg;
  }
  EXPECT_TRUE(fs::exists(ordner / "c.txt"));
  EXPECT_TRUE(fs::is_directory(ordner / "ordner.nzb"));
  // With a wait of zero the line must already be logged when the scan returns.
  EXPECT_TRUE(ui->warteAufZeile(kHauptLog, "kaputt.nzb konnte nicht übernommen werden",
                                std::chrono::milliseconds(0)));

  // A file of the same name replaces the archived one; the next scan finds
  // nothing left to do.
  nzb("a.nzb", "aus a, neu");
  EXPECT_EQ(SilentDownloadPruefen(liste, ordner).importiert, 1);
  EXPECT_EQ(SilentDownloadPruefen(liste, ordner).importiert, 0);
  EXPECT_EQ(liste.Count(), 4);
}

TEST_F(SilentDownload, EmptyFolderSettingScansNothing) {
  const auto vorher = fs::current_path();
  // An empty path taken as the current folder would find a.nzb here and import it.
  fs::current_path(ordner);
  nzb("a.nzb", "a");
  const auto r = SilentDownloadPruefen(liste, fs::path());
  fs::current_path(vorher);
  EXPECT_EQ(r.importiert, 0);
  EXPECT_TRUE(fs::exists(ordner / "a.nzb"));
  EXPECT_EQ(SilentDownloadPruefen(liste, dir / "gibt es nicht").importiert, 0);
}

TEST_F(SilentDownload, TimeWindowEdges) {
  struct Fall {
    const char *von, *bis, *jetzt;
    bool drin;
  };
  // Both ends belong to the window, so equal ends leave a single second. A start later than the
  // end matches nothing: 23:00:00 lies after 22:00:00 but also after 06:00:00.
  for (const Fall& f : std::vector<Fall>{{"08:00:00", "20:00:00", "08:00:00", true},
                                         {"08:00:00", "20:00:00", "07:59:59", false},
                                         {"08:00:00", "20:00:00", "20:00:00", true},
                                         {"08:00:00", "20:00:00", "20:00:01", false},
                                         {"00:00:00", "00:00:00", "00:00:00", true},
                                         {"00:00:00", "00:00:00", "00:00:01", false},
                                         {"22:00:00", "06:00:00", "23:00:00", false},
                                         {"22:00:00", "06:00:00", "05:00:00", false},
                                         {"00:00:00", "23:59:59", "23:59:59", true}})
    EXPECT_EQ(ImZeitfenster(um(f.von), um(f.bis), um(f.jetzt)), f.drin)
        << f.von << "-" << f.bis << " @ " << f.jetzt;
}

TEST_F(SilentDownload, TickStartsAWaitingRowInsideTheWindow) {
  const auto von = um("08:00:00"), bis = um("20:00:00");
  EXPECT_FALSE(SilentDownloadTick(liste, ordner, von, bis, um("12:00:00"), false));  // nothing waits
  nzb("a.nzb", "a");
  EXPECT_FALSE(SilentDownloadTick(liste, ordner, von, bis, um("20:00:01"), false));
  EXPECT_EQ(liste.Count(), 1);  // imported outside the window all the same
  EXPECT_FALSE(SilentDownloadTick(liste, ordner, von, bis, um("12:00:00"), true));  // a run is on
  // Drops texts of the earlier ticks, so the comparison below sees just the start message and the
  // empty text that clears it.
  ui->vergessen();
  EXPECT_TRUE(SilentDownloadTick(liste, ordner, von, bis, um("08:00:00"), false));
  EXPECT_EQ(ui->statusTexte(), (std::vector<std::string>{"Der Download wird gestartet !", ""}));
  // A row that has begun no longer waits, so the same window starts nothing.
  liste[0]->SetStatus(kBeginneMitDownload);
  EXPECT_FALSE(SilentDownloadTick(liste, ordner, von, bis, um("12:00:00"), false));
}

}  // namespace
}  // namespace zelvarin::core
