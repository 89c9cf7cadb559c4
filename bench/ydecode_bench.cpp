// yEnc decoding plus CRC-32, in MB/s of decoded output on one core:
//  - one 768,000-byte article body in memory (the byte decoders, memcpy as the
//    limit, the CRC routines alone);
//  - the decoder on one cached article file and on a 1 GiB set of them;
//  - the yencode package from npm (decodeTo + crc32) on the same input, run
//    by node from bench/yencode-anchor (npm install there first).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/codec/Crc32.h"
#include "core/codec/YDecoder.h"
#include "core/codec/YencKern.h"
#include "support/YencEncoder.h"

// POSIX leaves the declaration of environ to the program; the node child started below inherits
// this environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace zelvarin;

constexpr std::size_t kArtikel = 768000;
// Cut into pieces of kArtikel bytes, 1 GiB gives 1,398 full articles and a last one of 77,824
// bytes.
constexpr std::size_t kSatz = std::size_t{1} << 30;

// Returns the same n bytes for the same saat. Only whole groups of 8 are filled, so up to 7 bytes
// at the end stay zero when n is not a multiple of 8; both sizes used here are.
std::string zufall(std::size_t n, unsigned saat) {
  std::mt19937_64 rng(saat);
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

// The stream is a temporary, so the file is flushed and closed when the function returns.
void schreiben(const fs::path& p, const std::string& inhalt) {
  std::ofstream(p, std::ios::binary).write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

// Everything the benchmarks share, built once.
struct Eingabe {
  fs::path ordner;
  fs::path artikelDatei;
  std::string artikel;      // one cached article body (part 2 of a file)
  std::string datenzeilen;  // its encoded data lines
  fs::path satzOrdner;
  // Doubles as the mark that the set exists: satzBauen does nothing once this is filled.
  std::vector<std::string> satzDateien;

  Eingabe() {
    char muster[] = "/tmp/zelvarin-ydecode-XXXXXX";
    ordner = ::mkdtemp(muster);
    const std::string teil = zufall(kArtikel, 1);
    // The article claims to be part 2 of 4: bytes 768,001 to 1,536,000, counted from 1 and
    // inclusive, of a file of 3,072,000 bytes, in lines of 128.
    artikel = test::yencEncodeArticle("bench.bin", teil, kArtikel + 1, 2 * kArtikel,
                                      4 * kArtikel, 2, 4, 128);
    datenzeilen = test::yencEncodeLines(teil, 128);
    artikelDatei = ordner / "artikel.yenc";
    schreiben(artikelDatei, artikel);
  }
  ~Eingabe() {
    // The overload with an error code keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(ordner, ec);
  }

  // Kept out of the constructor so that runs without the set benchmarks don't pay for 1 GiB of
  // data. Callers must run it before they use satzDateien or satzOrdner, and outside the timed
  // loop.
  void satzBauen() {
    if (!satzDateien.empty()) return;
    satzOrdner = ordner / "satz";
    fs::create_directory(satzOrdner);
    const std::string datei = zufall(kSatz, 2);
    const auto artikelListe = test::yencEncodeFile("satz.bin", datei, kArtikel, 128, true);
    for (std::size_t i = 0; i < artikelListe.size(); ++i) {
      char name[32];
      // Zero padding makes name order equal part order: 00002.yenc sorts before 00010.yenc, while
      // 2 would sort after 10.
      std::snprintf(name, sizeof name, "%05zu.yenc", i);
      schreiben(satzOrdner / name, artikelListe[i]);
      satzDateien.push_back((satzOrdner / name).string());
    }
  }
};

Eingabe& eingabe() {
  static Eingabe e;
  return e;
}

void BM_Memcpy_Artikel(benchmark::State& state) {
  const std::string quelle = zufall(kArtikel, 3);
  std::vector<char> ziel(kArtikel);
  for (auto _ : state) {
    // The two calls after the copy make the compiler treat the target as read, otherwise it could
    // drop a memcpy whose result nobody uses.
    std::memcpy(ziel.data(), quelle.data(), kArtikel);
    benchmark::DoNotOptimize(ziel.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
BENCHMARK(BM_Memcpy_Artikel);

void BM_Crc32(benchmark::State& state) {
  const std::string quelle = zufall(kArtikel, 4);
  using Fn = std::uint32_t (*)(std::uint32_t, const void*, std::size_t);
  // The benchmark argument indexes this table and namen alike, so both must keep the same order,
  // and a new entry also needs a wider DenseRange below.
  const Fn routinen[] = {&core::crc32Zlib, &core::crc32Clmul128, &core::crc32Clmul256,
                         &core::crc32Clmul};
  const char* namen[] = {"zlib", "clmul 128", "clmul 256", "clmul best"};
  const Fn routine = routinen[state.range(0)];
  state.SetLabel(namen[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(routine(0, quelle.data(), quelle.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
BENCHMARK(BM_Crc32)->DenseRange(0, 3);

// The byte decoding plus CRC-32 of the output: what decodeTo + crc32 do.
void BM_Decode_Artikel(benchmark::State& state) {
  const auto kern = static_cast<core::yenc::Kern>(state.range(0));
  state.SetLabel(core::yenc::kernName(kern));
  const std::string& in = eingabe().datenzeilen;
  // Each decoded yEnc byte takes at least one input byte, so the input size bounds the output; the
  // reserve is room on top of that.
  std::vector<std::uint8_t> aus(in.size() + core::yenc::kAusgabeReserve);
  const auto fn = core::yenc::kernFunktion(kern);
  std::size_t erzeugt = 0;
  for (auto _ : state) {
    // Reset for each pass, so an escape left open by one pass can't change the first byte of the
    // next.
    bool escaped = false;
    const auto s = fn(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), aus.data(), escaped);
    // The checksum covers only the bytes the kernel reports as produced, not the whole buffer with
    // its reserve.
    benchmark::DoNotOptimize(core::CRC32Chain(0, aus.data(), s.erzeugt));
    erzeugt = s.erzeugt;
  }
  // Checked after the loop to stay out of the timing. It compares the length of the last pass, not
  // the content.
  if (erzeugt != kArtikel) state.SkipWithError("wrong output size");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
BENCHMARK(BM_Decode_Artikel)
    ->Arg(static_cast<int>(core::yenc::Kern::Referenz))
    ->Arg(static_cast<int>(core::yenc::Kern::Sse2))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx2))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx512));

// Shared by the single-article and the set benchmark. bytes must be the decoded size of all of
// dateien, since the rate is computed from it. Reading the files and writing the result to the
// same folder each time are part of the measurement.
void decoderLaufen(benchmark::State& state, const std::vector<std::string>& dateien,
                   std::size_t bytes) {
  const auto kern = static_cast<core::yenc::Kern>(state.range(0));
  state.SetLabel(core::yenc::kernName(kern));
  const fs::path ziel = eingabe().ordner / "aus";
  fs::create_directories(ziel);
  bool fehler = false;
  for (auto _ : state) {
    // A new decoder per iteration, so no state carries over from the previous pass.
    core::TyDecoder d;
    d.setKern(kern);
    d.InputFileList = dateien;
    d.OutputPath = ziel.string();
    // The flag only ever goes from false to true, so one corrupt file in any iteration fails the
    // whole benchmark after the loop.
    d.OnDoneDecode = [&](const std::string&, std::int64_t, bool corrupt, bool) { fehler |= corrupt; };
    d.DecodeFile();
  }
  if (fehler) state.SkipWithError("decoded file corrupt");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_TyDecoder_Artikel(benchmark::State& state) {
  decoderLaufen(state, {eingabe().artikelDatei.string()}, kArtikel);
}
BENCHMARK(BM_TyDecoder_Artikel)
    ->Arg(static_cast<int>(core::yenc::Kern::Referenz))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx2))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx512));

void BM_TyDecoder_Satz(benchmark::State& state) {
  // Must come first: without it satzDateien would be empty and the decoder would have nothing to
  // do.
  eingabe().satzBauen();
  decoderLaufen(state, eingabe().satzDateien, kSatz);
}
BENCHMARK(BM_TyDecoder_Satz)
    ->Arg(static_cast<int>(core::yenc::Kern::Referenz))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx2))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx512))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The limit of the set: reading every cache file and writing its bytes out.
void BM_Kopie_Satz(benchmark::State& state) {
  eingabe().satzBauen();
  // Large enough to take any article in one read: even if all 768,000 bytes were escaped, the data
  // would be 1,536,000 bytes plus about 24,000 for line ends, well below 2,097,152.
  std::vector<char> puffer(2u << 20);
  const std::string ziel = (eingabe().ordner / "kopie").string();
  for (auto _ : state) {
    const int aus = ::open(ziel.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    off_t pos = 0;
    for (const auto& datei : eingabe().satzDateien) {
      const int ein = ::open(datei.c_str(), O_RDONLY);
      const ssize_t n = ::read(ein, puffer.data(), puffer.size());
      ::close(ein);
      // An encoded article is larger than its data, so the write is capped at the decoded size: a
      // full article contributes exactly 768,000 bytes.
      const auto nutz = std::min<ssize_t>(n, static_cast<ssize_t>(kArtikel));
      if (::pwrite(aus, puffer.data(), static_cast<std::size_t>(nutz), pos) != nutz) state.SkipWithError("write");
      pos += nutz;
    }
    ::close(aus);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSatz));
}
BENCHMARK(BM_Kopie_Satz)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs the node anchor; its line "bytes=N seconds=S" gives the time.
bool ankerLaufen(const std::vector<std::string>& args, double& sekunden, double& bytes) {
  const std::string skript = std::string(ZELVARIN_SOURCE_DIR) + "/bench/yencode-anchor/anchor.js";
  // Without the installed package the run returns false here, before any process is started, and
  // the caller skips the benchmark.
  if (!fs::exists(std::string(ZELVARIN_SOURCE_DIR) + "/bench/yencode-anchor/node_modules/yencode"))
    return false;
  std::vector<std::string> alle = {"node", skript};
  alle.insert(alle.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside alle, so alle must be complete before this loop; a
  // later insert could move them.
  for (auto& a : alle) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rohr[2];
  if (::pipe(rohr) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's standard output becomes the write end of the pipe, and its copy of the read end is
  // closed.
  posix_spawn_file_actions_adddup2(&fa, rohr[1], 1);
  posix_spawn_file_actions_addclose(&fa, rohr[0]);
  pid_t pid;
  // Searches PATH for node. The return value is the error number itself, with 0 for success.
  const int rc = posix_spawnp(&pid, "node", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(rohr[1]);
  if (rc != 0) {
    ::close(rohr[0]);
    return false;
  }
  // The read loop ends only when all write ends are closed, which is why the parent closed its own
  // first. Reading before waitpid keeps a child with much output from blocking on a full pipe.
  std::string ausgabe;
  char b[256];
  ssize_t n;
  while ((n = ::read(rohr[0], b, sizeof b)) > 0) ausgabe.append(b, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Both numbers must be found at the very start of the output; anything printed before them makes
  // the call fail.
  return std::sscanf(ausgabe.c_str(), "bytes=%lf seconds=%lf", &bytes, &sekunden) == 2;
}

void BM_Yencode_Artikel(benchmark::State& state) {
  // Many rounds in one node process, so that a single short article gives a time long enough to
  // measure.
  constexpr int kRunden = 2000;
  for (auto _ : state) {
    double s = 0, bytes = 0;
    if (!ankerLaufen({"article", eingabe().artikelDatei.string(), std::to_string(kRunden)}, s, bytes)) {
      state.SkipWithError("node or bench/yencode-anchor/node_modules missing");
      return;
    }
    // The anchor reports the time of all rounds together: 0.4 s for 2,000 rounds is recorded as
    // 0.0002 s per article. The start of node is not in the figure, as only this reported time
    // counts.
    state.SetIterationTime(s / kRunden);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
BENCHMARK(BM_Yencode_Artikel)->UseManualTime()->Iterations(3);

void BM_Yencode_Satz(benchmark::State& state) {
  eingabe().satzBauen();
  for (auto _ : state) {
    double s = 0, bytes = 0;
    if (!ankerLaufen({"set", (eingabe().ordner / "anker.bin").string(), "1", eingabe().satzOrdner.string()},
                     s, bytes)) {
      state.SkipWithError("node or bench/yencode-anchor/node_modules missing");
      return;
    }
    // The reported time is used undivided, since one iteration stands for the whole set.
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSatz));
}
// Manual time is what makes the library use the values from SetIterationTime instead of its own
// clock.
BENCHMARK(BM_Yencode_Satz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
