// The transfer-list tab with large lists, on Qt's offscreen platform: loading
// 100,000 rows into the shown view, sorting them by a column (with three rows
// selected, which the view selects again by name), and one tick of a run's
// progress reports (the sweep over every row plus the repaint of the cells
// that changed). Each iteration ends with the view painted, so the figures
// include the repaint of the visible rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <string>

#include "app/transfer/FortschrittDelegate.h"
#include "app/transfer/Rueckfragen.h"
#include "app/transfer/TransferAnsicht.h"
#include "app/transfer/TransferModell.h"
#include "app/transfer/TransferSeite.h"
#include "core/queue/TransferListe.h"

namespace {

using namespace zelvarin;

QApplication& anwendung() {
  static int argc = 1;
  static char name[] = "transfer_view_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

class KeineFragen final : public app::Rueckfragen {
 public:
  core::Knopf frage(const core::Dialog& d, QWidget*) override { return d.standard; }
  std::optional<std::string> verzeichnisname(const std::string&, QWidget*) override { return std::nullopt; }
};

// Rows as an import makes them: distinct names, groups, sizes and dates.
void fuellen(core::TTransferListe& liste, int n) {
  for (int i = 0; i < n; ++i) {
    auto row = std::make_shared<core::TTransferListeItem>();
    const int k = (i * 7919) % n;  // not in name order
    row->SetName("Beitrag " + std::to_string(k) + " \"datei" + std::to_string(k) + ".part01.rar\" yEnc");
    row->SetGruppe("alt.binaries.gruppe" + std::to_string(k % 50));
    row->SetVerzeichnis("Auftrag" + std::to_string(k % 20));
    row->SetTeile(1 + k % 400);
    row->SetGroesse(1000LL * (1 + k % 100000));
    row->SetDatum(std::to_string(10 + k % 18) + ".0" + std::to_string(1 + k % 9) + ".20" + std::to_string(10 + k % 16));
    liste.Add(std::move(row));
  }
}

struct Aufbau {
  explicit Aufbau(int n) {
    anwendung();
    fuellen(liste, n);
    app::TransferSeite::Optionen o;
    o.lauf = [this] { return lauf; };
    seite = std::make_unique<app::TransferSeite>(bearbeitung, fragen, std::move(o));
    seite->resize(1200, 700);
    seite->show();
    zeichnen();
  }
  void zeichnen() {
    seite->ansicht().viewport()->repaint();
    QCoreApplication::processEvents();
  }
  core::TTransferListe liste;
  KeineFragen fragen;
  app::LaufZustand lauf;
  core::Listenbearbeitung bearbeitung{liste, [this] { return core::LaufSchutz{lauf.laeuft, lauf.aktuell}; }};
  std::unique_ptr<app::TransferSeite> seite;
};

void BM_Laden(benchmark::State& state) {
  anwendung();
  core::TTransferListe liste;
  fuellen(liste, static_cast<int>(state.range(0)));
  KeineFragen fragen;
  core::Listenbearbeitung bearbeitung(liste, {});
  for (auto _ : state) {
    app::TransferSeite seite(bearbeitung, fragen, {});
    seite.resize(1200, 700);
    seite.show();
    seite.ansicht().viewport()->repaint();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(seite.modell().rowCount());
  }
}
BENCHMARK(BM_Laden)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Sortieren(benchmark::State& state) {
  Aufbau a(100000);
  a.seite->ansicht().zeilenWaehlen({10, 5000, 90000});
  const int spalte = static_cast<int>(state.range(0));
  for (auto _ : state) {
    a.seite->ansicht().sortieren(spalte);
    a.zeichnen();
  }
  if (a.seite->ansicht().gewaehlteZeilen().size() != 3) state.SkipWithError("selection lost");
}
BENCHMARK(BM_Sortieren)
    ->Arg(app::TransferModell::Name)
    ->Arg(app::TransferModell::Teile)
    ->Arg(app::TransferModell::Datum)
    ->Unit(benchmark::kMillisecond);

// The list's own sort alone, without the view: the part of a column click
// that does not depend on the view.
void BM_ListeSortieren(benchmark::State& state) {
  core::TTransferListe liste;
  fuellen(liste, 100000);
  const int spalte = static_cast<int>(state.range(0));
  bool richtung = false;
  for (auto _ : state) liste.TransferlisteSortieren(spalte, richtung = !richtung);
}
BENCHMARK(BM_ListeSortieren)
    ->Arg(app::TransferModell::Name)
    ->Arg(app::TransferModell::Teile)
    ->Arg(app::TransferModell::Datum)
    ->Unit(benchmark::kMillisecond);

// The rebuild of the shown table after a reorder, without the sort.
void BM_NeuLaden(benchmark::State& state) {
  Aufbau a(100000);
  a.seite->ansicht().zeilenWaehlen({10, 5000, 90000});
  for (auto _ : state) {
    a.seite->modell().neuLaden();
    a.zeichnen();
  }
}
BENCHMARK(BM_NeuLaden)->Unit(benchmark::kMillisecond);

// One tick of a run at full speed: the current row's progress moved and the
// engine reported it many times since the last tick.
void BM_FortschrittTakt(benchmark::State& state) {
  Aufbau a(100000);
  auto row = a.liste.Item(3);
  row->SetStatus(core::kBeginneMitDownload);
  row->SetTeile(1000000);
  row->SetFortschrittMax();
  a.lauf = {row, true, true, false};
  a.seite->modell().aktualisieren();
  a.zeichnen();
  const auto& delegate = a.seite->ansicht().delegate();
  int position = 0;
  long long zellen = 0, gemalt = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {  // reports between two ticks
      row->SetFortschrittPosition(++position);
      a.seite->zeilenGeaendert();
    }
    const long long vorher = delegate.gezeichneteZellen();
    zellen += a.seite->modell().aktualisieren();
    QCoreApplication::processEvents();
    gemalt += delegate.gezeichneteZellen() - vorher;
  }
  state.counters["geaenderte_Zellen"] = benchmark::Counter(static_cast<double>(zellen), benchmark::Counter::kAvgIterations);
  state.counters["gemalte_Zellen"] = benchmark::Counter(static_cast<double>(gemalt), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FortschrittTakt)->Unit(benchmark::kMicrosecond);

}  // namespace
