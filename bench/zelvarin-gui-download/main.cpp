// zelvarin-gui-download: a download run through the program's own window, on
// Qt's offscreen platform, while a 10 ms timer of the GUI thread measures how
// late the event loop serves it.
//
//   zelvarin-gui-download --host H --port P [--lines N] [--out DIR] [--cache DIR] NZB...
//   zelvarin-gui-download --start-rows N
//
// The second form measures the start alone: an autosave of N rows (one
// article each) waits in the job folder, and the line
//   start_ms=T rows=N
// gives the time from the application's creation to the shown window with
// the rows restored.
//
// Prints one line
//   rows=N ok=N seconds=S MBps=X lag_median_ms=A lag_p99_ms=B lag_max_ms=C ticks=T
// where seconds count from the run's start to its end (as zelvarin-download
// counts them) and the lags are each tick's lateness over its 10 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/engine/EngineAdapter.h"
#include "bench/GuiVerspaetung.h"
#include "app/shell/TfrmMain.h"
#include "core/base/Einstellungen.h"
#include "core/queue/Auftragsdatei.h"
#include "core/queue/ItemStatus.h"
#include "core/run/LeitungsPool.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using namespace zelvarin;

namespace {

[[noreturn]] void abbruch(const std::string& text) {
  std::cerr << "zelvarin-gui-download: " << text << "\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string host, out = "zelvarin-gui-download", cache;
  int port = 0, leitungen = 20, startZeilen = 0;
  std::vector<std::string> nzb;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto wert = [&] {
      if (i + 1 >= argc) abbruch(a + " braucht einen Wert");
      return std::string(argv[++i]);
    };
    if (a == "--host") host = wert();
    else if (a == "--port") port = std::atoi(wert().c_str());
    else if (a == "--lines") leitungen = std::clamp(std::atoi(wert().c_str()), 1, core::kMaxLeitungen);
    else if (a == "--out") out = wert();
    else if (a == "--cache") cache = wert();
    else if (a == "--start-rows") startZeilen = std::atoi(wert().c_str());
    else if (a.rfind("--", 0) == 0) abbruch("unbekannte Option " + a);
    else nzb.push_back(a);
  }
  if (startZeilen <= 0 && (host.empty() || port <= 0 || nzb.empty()))
    abbruch("Aufruf: --host H --port P [--lines N] NZB... | --start-rows N");

  char muster[] = "/tmp/zelvarin-gui-download-XXXXXX";
  if (!mkdtemp(muster)) abbruch("kein temporärer Ordner");
  const fs::path store = muster;
  setenv("XDG_CONFIG_HOME", (store / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (store / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", store.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::RegSchreiben(platform::kSchluesselSettings, "Disclaimer", "yes");
  // The job folder (autosave) lies in the temporary store too.
  platform::RegSchreiben(platform::kSchluesselVerzeichnis, "ZVR-Pfad", (store / "zvr").string() + "/");
  fs::create_directories(store / "zvr");
  if (startZeilen > 0) {
    core::TTransferListe autosave;
    for (int i = 0; i < startZeilen; ++i) {
      auto z = std::make_shared<core::TTransferListeItem>();
      z->SetName("\"datei" + std::to_string(i) + ".bin\" yEnc (1/1)");
      z->SetGruppe("alt.binaries.test");
      z->SetVerzeichnis("probe");
      z->SetTeile(1);
      z->SetGroesse(750000);
      z->SetDatum("14.11.2023");
      z->SetStatus(core::kWarteAufDownload);
      z->AddArticle("teil" + std::to_string(i) + "@zelvarin.test");
      autosave.Add(z);
    }
    core::TransferlisteSpeichern(autosave, store / "zvr" / "automatic.zvr");
    QElapsedTimer uhr;
    uhr.start();
    QApplication anwendung(argc, argv);
    app::EngineAdapter engine;
    app::TfrmMain fenster(engine);
    if (!fenster.FormCreate()) abbruch("das Fenster wurde nicht erstellt");
    fenster.show();
    QApplication::processEvents();
    std::printf("start_ms=%.1f rows=%d\n", static_cast<double>(uhr.nsecsElapsed()) / 1e6, engine.liste().Count());
    std::error_code ec;
    fs::remove_all(store, ec);
    return 0;
  }

  QApplication anwendung(argc, argv);
  lines::LeitungenOptionen optionen;
  optionen.ports = {{{port, false}, {80, false}, {443, true}, {563, true}}};
  int ok = 0, zeilen = 0;
  double sekunden = 0;
  std::vector<double> verspaetung;
  {
    app::EngineAdapter engine(optionen);
    app::TfrmMain fenster(engine);
    if (!fenster.FormCreate()) abbruch("das Fenster wurde nicht erstellt");
    fenster.show();
    QApplication::processEvents();
    engine.setzeDialogAntwort([](const core::Dialog& d) { return d.standard; });
    const std::string downloadOrdner = fs::absolute(out).string();
    const std::string cacheOrdner = cache.empty() ? (store / "Cache").string() : fs::absolute(cache).string();
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.HostName = host;
      e.Port = port;
      e.TarifLeitungen = leitungen;
      e.DownloadVerzeichnis = downloadOrdner;
      e.CacheVerzeichnis = cacheOrdner;
      e.DownloadCenter = false;  // finished rows stay listed for the count
    });
    QStringList dateien;
    for (const auto& n : nzb) dateien << QString::fromStdString(fs::absolute(n).string());
    fenster.DateienUebernehmen(dateien);

    QElapsedTimer lauf, takt;
    QTimer messung;
    messung.setTimerType(Qt::PreciseTimer);
    messung.setInterval(10);
    QObject::connect(&messung, &QTimer::timeout, [&] {
      verspaetung.push_back(std::max(0.0, static_cast<double>(takt.nsecsElapsed()) / 1e6 - 10.0));
      takt.restart();
    });
    QObject::connect(&engine, &app::EngineAdapter::laufGestartet, [&] {
      lauf.start();
      takt.start();
      messung.start();
    });
    QObject::connect(&engine, &app::EngineAdapter::laufBeendet, [&] {
      sekunden = static_cast<double>(lauf.nsecsElapsed()) / 1e9;
      messung.stop();
      QCoreApplication::exit(0);  // no close question: the window stays as it is
    });
    // The files are parsed on the engine's import thread; the run starts once
    // they are in the list.
    engine.nachImporten([&] { engine.downloadStarten(); });
    anwendung.exec();
    for (const auto& z : engine.liste().Items()) {
      ++zeilen;
      ok += z->Status() == core::kDownloadErfolgreich;
    }
  }
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) bytes += it->file_size();
  std::printf("rows=%d ok=%d seconds=%.3f MBps=%.1f lag_median_ms=%.2f lag_p99_ms=%.2f lag_max_ms=%.2f ticks=%zu\n",
              zeilen, ok, sekunden, sekunden > 0 ? static_cast<double>(bytes) / 1048576.0 / sekunden : 0.0,
              bench::quantil(verspaetung, 0.5), bench::quantil(verspaetung, 0.99), bench::quantil(verspaetung, 1.0),
              verspaetung.size());
  fs::remove_all(store, ec);
  return ok == zeilen ? 0 : 1;
}
