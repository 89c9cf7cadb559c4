// The newsreader tab with large lists, on Qt's offscreen platform, against
// the tests' scripted news server on loopback: a group list of 100,000 groups
// loaded from its cache file and shown, and a group's 100,000 overview lines
// fetched, threaded and shown. Each iteration ends with the view painted.
// "spaet_max_ms" is the GUI thread's worst lateness (10 ms probe) meanwhile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeView>

#include <memory>
#include <string>

#include "GuiVerspaetung.h"
#include "app/newsreader/NewsreaderTab.h"
#include "services/Gruppenliste.h"
#include "support/TempDir.h"
#include "support/TestNewsServer.h"

namespace {

using namespace zelvarin;

// QApplication keeps references to argc and argv, so they are static and outlive this call. The
// platform variable is read on construction and therefore set before it; a value given from
// outside is kept.
QApplication& anwendung() {
  static int argc = 1;
  static char name[] = "newsreader_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

constexpr int Anzahl = 100000;

struct Aufbau {
  Aufbau() {
    app::NewsreaderUmgebung u;
    u.ordner = dir.path();
    u.port = server.port();
    u.serverLesen = [this](int) {
      return std::optional<services::NewsServer>(services::NewsServer{server.host(), "", "", "e@x", "B"});
    };
    u.frage = [](const QString&) { return true; };
    u.warnung = u.information = [](const QString&) {};
    tab.setUmgebung(std::move(u));
    tab.serverAuswahl()->addItem(QString::fromStdString(server.host()));
    tab.resize(1200, 800);
    tab.show();
  }
  // Runs until `fertig`, with the lateness probe; returns the worst lag.
  template <typename F>
  double warte(F fertig) {
    bench::GuiVerspaetung probe;
    probe.starten();
    while (!fertig()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // repaint draws at once instead of queueing a paint event, so the drawing falls inside the
    // timed iteration.
    tab.repaint();
    probe.anhalten();
    // The quantile 1.0 is the last of the sorted lags, their maximum; it is 0 if no tick came
    // during the wait.
    return probe.quantil(1.0);
  }
  // Members are initialised in this order and destroyed in reverse: the application exists before
  // the tab, and the tab goes before the server and the folder it uses.
  QApplication& qt = anwendung();  // before any widget
  test::TempDir dir;
  test::TestNewsServer server;
  app::NewsreaderTab tab;
};

void BM_GruppenlisteAusCache(benchmark::State& state) {
  Aufbau a;
  std::vector<services::TServerData> gruppen;
  // 7919 and 100000 share no factor, so each name occurs once but out of order: i = 1 gives 7919,
  // i = 13 gives 2947.
  for (int i = 0; i < Anzahl; ++i)
    gruppen.push_back({"de.alt.binaries.gruppe" + std::to_string((i * 7919) % Anzahl), std::to_string(i), "R/W"});
  services::GruppenlisteSpeichern(a.dir / a.server.host(), gruppen);
  auto* baum = a.tab.findChild<QTreeView*>("lstNewsServerGroup");
  double spaet = 0;
  for (auto _ : state) {
    baum->model()->removeRows(0, 0);
    emit a.tab.serverAuswahl()->activated(0);
    spaet = std::max(spaet, a.warte([&] { return !a.tab.beschaeftigt() && baum->model()->rowCount() == Anzahl; }));
  }
  state.counters["spaet_max_ms"] = spaet;
}
BENCHMARK(BM_GruppenlisteAusCache)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_UebersichtThreadenUndZeigen(benchmark::State& state) {
  Aufbau a;
  services::GruppenlisteSpeichern(a.dir / a.server.host(), {{"de.test", "1", "R/W"}});
  emit a.tab.serverAuswahl()->activated(0);
  auto* gruppen = a.tab.findChild<QTreeView*>("lstNewsServerGroup");
  a.warte([&] { return !a.tab.beschaeftigt() && gruppen->model()->rowCount() == 1; });
  std::string ov = "224 overview\r\n";
  for (int i = 0; i < Anzahl; ++i) {
    // A parent always has a lower number: i = 7 gives 4. Every third article starts a thread, and
    // so do 1, 2 and 4, whose result is negative.
    const int eltern = i % 3 == 0 ? -1 : i - 1 - i % 5;
    ov += std::to_string(3000000000LL + i) + "\tBetreff " + std::to_string(i) + "\tA <a@x>\tFri, 1 Jan 2027 12:00:00 +0000\t<" +
          std::to_string(i) + "@x>\t" + (eltern >= 0 ? "<" + std::to_string(eltern) + "@x>" : std::string()) +
          "\t1000\t10\r\n";
  }
  ov += ".";
  test::TestRegel r;
  // Count, first and last number: 3000000000 + 100000 - 1 is 3000099999. They must agree with the
  // overview lines built above.
  r.antwort = "211 100000 3000000000 3000099999 de.test";
  a.server.regel("GROUP", r);
  r.antwort = ov;
  a.server.regel("XOVER", r);
  gruppen->setCurrentIndex(gruppen->model()->index(0, 0));
  double spaet = 0;
  std::size_t zeilen = 0;
  for (auto _ : state) {
    emit gruppen->doubleClicked(gruppen->currentIndex());
    // Lets events queued by the double click run first, so that the wait does not test a tab that
    // has yet to begin.
    QApplication::processEvents();
    spaet = std::max(spaet, a.warte([&] { return !a.tab.beschaeftigt(); }));
    zeilen = static_cast<std::size_t>(a.tab.artikelBaum()->model()->rowCount());
  }
  state.counters["spaet_max_ms"] = spaet;
  // rowCount without a parent index counts the top level only, so this is the number of top rows
  // and not of articles.
  state.counters["oben"] = static_cast<double>(zeilen);
}
BENCHMARK(BM_UebersichtThreadenUndZeigen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
