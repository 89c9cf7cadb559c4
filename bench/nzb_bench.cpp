// NZB import of one large NZB (5,000 files, 300,000 segments, about 40 MB)
// against expat's bare parse of the same file, in the same run.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/base/Logging.h"
#include "core/queue/NzbImport.h"
#include "tests/support/NzbBuilder.h"

namespace {

constexpr int kDateien = 5000;
constexpr int kSegmente = 60;

const std::filesystem::path& nzbDatei() {
  static const std::filesystem::path pfad = [] {
    auto p = std::filesystem::temp_directory_path() / "zelvarin_nzb_bench.nzb";
    auto dateien = zelvarin::test::nzbDateien(kDateien, kSegmente);
    // Realistic message-IDs are around 40 characters.
    for (auto& d : dateien)
      for (auto& s : d.segments) s.messageId.insert(0, "Q2xpZW50LUlEMTIzNDU2Nzg5MA-UG9zdGVkQnlaZWx2YXJpbkJlbmNo-");
    zelvarin::test::nzbSchreiben(p, dateien, "Benchmark Sammlung");
    return p;
  }();
  return pfad;
}

void BM_NzbImport(benchmark::State& state) {
  const auto& datei = nzbDatei();
  zelvarin::core::setzeLogZiel(nullptr);
  for (auto _ : state) {
    auto liste = std::make_unique<zelvarin::core::TTransferListe>();
    const auto r = zelvarin::core::NZBLaden(*liste, datei);
    if (!r.gelesen || liste->Count() != kDateien) state.SkipWithError("import failed");
    // Freeing the rows is not part of the import.
    state.PauseTiming();
    liste.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(datei)));
}
BENCHMARK(BM_NzbImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// expat alone: element and character handlers that do nothing, the file fed
// in the same 1 MiB blocks.
void BM_ExpatBare(benchmark::State& state) {
  const auto& datei = nzbDatei();
  for (auto _ : state) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(datei.c_str(), "rb"), &std::fclose);
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    for (;;) {
      void* buf = XML_GetBuffer(p, 1 << 20);
      const auto n = std::fread(buf, 1, 1 << 20, f.get());
      if (XML_ParseBuffer(p, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
        state.SkipWithError("expat failed");
        break;
      }
      if (n == 0) break;
    }
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(datei)));
}
BENCHMARK(BM_ExpatBare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
