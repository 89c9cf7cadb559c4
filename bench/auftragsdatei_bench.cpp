// Job-file save and load of 100,000 message-IDs (1,000 rows of 100 articles).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/base/Logging.h"
#include "core/queue/Auftragsdatei.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvarin::core;

constexpr int kZeilen = 1000;
constexpr int kArtikel = 100;

// Appends kZeilen rows and does not clear the list first, so callers pass an empty one. The row
// number goes into the file name and the IDs to keep rows distinct: row 7 is named after
// "datei7.part01.rar".
void fuellen(TTransferListe& liste) {
  for (int z = 0; z < kZeilen; ++z) {
    auto row = std::make_shared<TTransferListeItem>();
    row->SetStatus(kWarteAufDownload);
    row->SetName("Benchmark Sammlung - \"datei" + std::to_string(z) + ".part01.rar\" yEnc (1/100)");
    row->SetGruppe("alt.binaries.test");
    row->SetVerzeichnis("Benchmark{{Sammlung}}");
    row->SetTeile(kArtikel);
    row->SetGroesse(75'000'000);
    row->SetDatum("14.11.2023");
    std::vector<std::string> ids;
    ids.reserve(kArtikel);
    for (int a = 0; a < kArtikel; ++a)
      ids.push_back("part" + std::to_string(a) + "of100.Q2xpZW50LUlE" + std::to_string(z) +
                    "@zelvarin.bench");
    row->SetArticles(std::move(ids));
    liste.Add(std::move(row));
  }
}

// Saving and loading share this one path, so each benchmark writes the file itself before it reads
// it or asks for its size.
fs::path benchDatei() { return fs::temp_directory_path() / "zelvarin_auftrag_bench.zvr"; }

void BM_AuftragSpeichern(benchmark::State& state) {
  setzeLogZiel(nullptr);
  TTransferListe liste;
  fuellen(liste);
  // The list is filled once, before the loop, so only the saving is timed.
  for (auto _ : state) TransferlisteSpeichern(liste, benchDatei());
  state.SetItemsProcessed(state.iterations() * kZeilen * kArtikel);
  state.counters["bytes"] = static_cast<double>(fs::file_size(benchDatei()));
}
BENCHMARK(BM_AuftragSpeichern)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AuftragLaden(benchmark::State& state) {
  setzeLogZiel(nullptr);
  {
    // The inner scope frees the source list before the timed loop starts.
    TTransferListe liste;
    fuellen(liste);
    TransferlisteSpeichern(liste, benchDatei());
  }
  for (auto _ : state) {
    // A fresh list in each round makes the expected count of new rows exactly kZeilen. Its
    // destruction falls inside the timed loop.
    TTransferListe liste;
    if (TransferlisteLaden(liste, benchDatei()).neueZeilen != kZeilen)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(liste);
  }
  state.SetItemsProcessed(state.iterations() * kZeilen * kArtikel);
}
BENCHMARK(BM_AuftragLaden)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stream alone, without the disk.
void BM_AuftragBytes(benchmark::State& state) {
  TTransferListe liste;
  fuellen(liste);
  // DoNotOptimize keeps the compiler from dropping the unused result.
  for (auto _ : state) benchmark::DoNotOptimize(AuftragsdateiBytes(liste));
  state.SetItemsProcessed(state.iterations() * kZeilen * kArtikel);
}
BENCHMARK(BM_AuftragBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
