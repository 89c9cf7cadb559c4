// The NZB pool's search against the loopback FTP server (pyftpdlib): 30 days
// of 10,000 NZB files each, the same listings fetched bare (the floor any
// search has), the listing parse with the result rows in memory, the result
// list's sort of 300,000 rows, and the GUI thread's lateness while the pool
// tab runs the search.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <fstream>
#include <random>

#include "app/pool/PoolErgebnisModell.h"
#include "app/pool/PoolTab.h"
#include "services/NzbPool.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"

namespace {

using namespace zelvarin;
namespace fs = std::filesystem;
constexpr int kTage = 30;
constexpr int kProTag = 10000;

struct Stille : services::PoolRueckmeldung {
  std::size_t zeilen = 0;
  void status(const std::string&) override {}
  void meldung(const std::string&) override {}
  void ergebnisse(std::vector<services::PoolErgebnis> z) override { zeilen += z.size(); }
};

std::string dateiname(int i) { return "Film_" + std::to_string(i * 7919 % 100003) + "_Teil.nzb"; }

// The pool's folders: days 1 to 30 back hold 10,000 files each (today is missing).
struct Pool {
  test::TempDir home, indexHome;
  std::unique_ptr<test::TestFtpServer> server, index;
  Pool() {
    const auto heute = services::PoolHeute();
    for (int k = 1; k <= kTage; ++k) {
      const fs::path ordner = home.path() / "nzb" / services::PoolOrdnerName(heute - std::chrono::days(k));
      fs::create_directories(ordner);
      for (int i = 0; i < kProTag; ++i) ::close(::open((ordner / dateiname(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    server = std::make_unique<test::TestFtpServer>(home.path());
    fs::create_directories(indexHome.path() / "NZBPoolIndex");
    const auto e = eintrag();
    std::ofstream(indexHome.path() / "NZBPoolIndex" / "NZBPoolIndex")
        << e.name << ";" << e.host << ";" << e.port << ";" << e.verzeichnis << ";" << e.benutzer << ";" << e.passwort
        << ";;\r\n";
    index = std::make_unique<test::TestFtpServer>(indexHome.path());
  }
  services::PoolEintrag eintrag() const {
    const auto k = server->konto();
    return {"Pool", k.host, std::to_string(k.port), "nzb", k.benutzer, k.passwort, ""};
  }
};

Pool& pool() {
  static Pool p;
  return p;
}

void BM_GesamtSuche30Tage(benchmark::State& state) {
  if (!test::TestFtpServer::verfuegbar()) return state.SkipWithError("python3-pyftpdlib is missing");
  auto& p = pool();
  services::NzbPool nzbPool(p.server->konto());
  for (auto _ : state) {
    Stille s;
    nzbPool.beginnen();
    nzbPool.PoolGesamtSuche(p.eintrag(), kTage, services::PoolHeute(), "", s);
    if (s.zeilen != static_cast<std::size_t>(kTage * kProTag)) state.SkipWithError("rows missing");
    state.counters["zeilen"] = static_cast<double>(s.zeilen);
  }
}
BENCHMARK(BM_GesamtSuche30Tage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same 30 listings fetched and parsed by the FTP client, no result rows.
void BM_BloßeListen30Tage(benchmark::State& state) {
  if (!test::TestFtpServer::verfuegbar()) return state.SkipWithError("python3-pyftpdlib is missing");
  auto& p = pool();
  platform::FtpKlient ftp(p.server->konto());
  for (auto _ : state) {
    ftp.verbinden();
    ftp.ordnerWechseln("nzb");
    std::vector<platform::FtpEintrag> liste;
    for (const auto& o : services::PoolGesamtOrdner(services::PoolHeute(), kTage))
      if (ftp.ordnerWechseln(o)) {
        ftp.liste(liste);
        ftp.ordnerWechseln("..");
      }
    ftp.trennen();
  }
}
BENCHMARK(BM_BloßeListen30Tage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Parsing 30 listings of 10,000 LIST lines and making the result rows.
void BM_ListenLesenUndZeilen(benchmark::State& state) {
  std::vector<std::string> zeilen;
  for (int i = 0; i < kProTag; ++i)
    zeilen.push_back("-rw-r--r--   1 zelv     zelv         4711 Mar 05 14:07 " + dateiname(i));
  const auto heute = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const services::PoolSuchworte worte("film teil");
  for (auto _ : state) {
    std::size_t n = 0;
    for (int tag = 0; tag < kTage; ++tag) {
      services::TNZBPoolGesamt dateien;
      dateien.reserve(zeilen.size());
      for (const auto& z : zeilen)
        if (auto e = platform::ftpListenzeileLesen(z, heute)) dateien.push_back(services::PoolDateiAus(*e));
      n += services::PoolErgebnisse(dateien, "05.03.2024", worte, "Pool").size();
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ListenLesenUndZeilen)->Unit(benchmark::kMillisecond);

QApplication& qt() {
  static int argc = 1;
  static char name[] = "nzbpool_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

std::vector<services::PoolErgebnis> zufallsZeilen(std::size_t n) {
  std::mt19937 zufall(7);
  std::vector<services::PoolErgebnis> z(n);
  for (auto& e : z) {
    const auto r = zufall();
    e.pfad = services::PoolOrdnerName(std::chrono::sys_days{} + std::chrono::days(19000 + r % 300)) + "/" +
             dateiname(static_cast<int>(r % 100003));
    e.bytes = r % 5000000;
    e.minuten = r % 1000000;
    e.server = r % 2 ? "Pool A" : "Pool B";
    e.bewertung = r % 3 == 0;
  }
  return z;
}

// Sorting the result list of 300,000 rows by a column (0 name, 1 date, 2 size).
void BM_Sortieren300000(benchmark::State& state) {
  qt();
  app::PoolErgebnisModell modell;
  modell.anhaengen(zufallsZeilen(300000));
  for (auto _ : state) modell.sortieren(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Sortieren300000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Appending 4,000 rows to a shown list that holds 300,000 (one tick of the
// tab's row buffer at the end of a long search).
void BM_Anhaengen4000(benchmark::State& state) {
  qt();
  app::PoolErgebnisModell modell;
  QTableView ansicht;
  ansicht.setModel(&modell);
  ansicht.show();
  modell.anhaengen(zufallsZeilen(300000));
  const auto stueck = zufallsZeilen(4000);
  for (auto _ : state) modell.anhaengen(stueck);
}
BENCHMARK(BM_Anhaengen4000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The pool tab's whole search of 30 days: the longest gap between two ticks
// of a 10 ms timer on the GUI thread while rows arrive.
void BM_GuiThreadWaehrendSuche(benchmark::State& state) {
  if (!test::TestFtpServer::verfuegbar()) return state.SkipWithError("python3-pyftpdlib is missing");
  qt();
  auto& p = pool();
  for (auto _ : state) {
    app::PoolTab::Optionen o;
    o.information = [](const QString&) {};
    o.konten.index = p.index->konto();
    app::PoolTab tab(o);
    auto fertig = [&] {
      while (tab.beschaeftigt()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    tab.PoolIndexLaden();
    fertig();
    qint64 spaetestens = 0;
    QElapsedTimer takt;
    QTimer uhr;
    uhr.setInterval(10);
    QObject::connect(&uhr, &QTimer::timeout, [&] {
      if (takt.isValid()) spaetestens = std::max(spaetestens, takt.elapsed() - 10);
      takt.restart();
    });
    uhr.start();
    tab.findChild<QComboBox*>("cboTageauswahl")->setCurrentText("30 Tage");
    tab.cmdEinsGesamtNZBClick();
    fertig();
    uhr.stop();
    state.counters["spaet_ms"] = static_cast<double>(spaetestens);
    state.counters["zeilen"] = tab.ergebnisse().rowCount();
  }
}
BENCHMARK(BM_GuiThreadWaehrendSuche)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
