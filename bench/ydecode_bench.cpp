// yEnc decoding plus CRC-32, in MB/s of decoded output on one core:
//  - one 768,000-byte article body in memory (the byte decoders, memcpy as the
//    limit, the CRC routines alone);
//  - the decoder on one cached article file and on a 1 GiB set of them;
//  - the byte decoders alone, per form, on our encoder's lines and on an
//    article made by uuenview (LF line ends, TAB and ESC escaped too);
//  - the decoder on a 100 MiB set made by uuenview, per form;
//  - the yencode package from npm (decodeTo + crc32) on the same input, run
//    by node from bench/yencode-anchor (npm install there first, or name the
//    package folder in ZELVARIN_YENCODE); its "AVX2 only" cases run it with
//    the preload libzelvarin_ohne_avx512.so, which hides AVX-512 from CPUID.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/codec/Crc32.h"
#include "core/codec/YDecoder.h"
#include "core/codec/YencKern.h"
#include "support/YencEncoder.h"

extern char** environ;

#ifndef ZELVARIN_OHNE_AVX512
#define ZELVARIN_OHNE_AVX512 ""
#endif

namespace {

namespace fs = std::filesystem;
using namespace zelvarin;

constexpr std::size_t kArtikel = 768000;
constexpr std::size_t kSatz = std::size_t{1} << 30;
constexpr std::size_t kFremdSatz = std::size_t{100} << 20;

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

std::string lesen(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The data lines of an article: after its leading "=y" lines, up to "=yend".
std::string datenzeilenVon(const std::string& artikel) {
  std::size_t start = 0;
  while (artikel.compare(start, 2, "=y") == 0) start = artikel.find('\n', start) + 1;
  return artikel.substr(start, artikel.rfind("=yend") - start);
}

// Runs a program with `zusatz` ("NAME=value") added to the environment; its
// standard output goes to `ausgabe` when given. Returns its exit code, -1 when
// it could not run.
int ausfuehren(std::vector<std::string> args, const std::vector<std::string>& zusatz,
               std::string* ausgabe = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> umgebungText(zusatz);
  std::vector<char*> umgebung;
  for (auto& u : umgebungText) umgebung.push_back(u.data());
  for (char** e = environ; *e; ++e) umgebung.push_back(*e);
  umgebung.push_back(nullptr);
  int rohr[2];
  if (::pipe(rohr) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, rohr[1], 1);
  posix_spawn_file_actions_addclose(&fa, rohr[0]);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), umgebung.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(rohr[1]);
  if (rc != 0) {
    ::close(rohr[0]);
    return -1;
  }
  char b[256];
  ssize_t n;
  while ((n = ::read(rohr[0], b, sizeof b)) > 0)
    if (ausgabe) ausgabe->append(b, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

  // The uuenview set: a 100 MiB file in parts of 6000 lines; false without uuenview.
  fs::path fremdOrdner;
  std::vector<std::string> fremdDateien;
  std::string fremdZeilen;  // the data lines of its second article
  bool fremdBauen() {
    if (!fremdDateien.empty()) return true;
    if (!fs::exists("/usr/bin/uuenview")) return false;
    fremdOrdner = ordner / "fremd";
    fs::create_directory(fremdOrdner);
    const fs::path quelle = ordner / "fremd.bin";
    schreiben(quelle, zufall(kFremdSatz, 5));
    std::vector<std::string> args = {"uuenview", "-y", "-6000", "-od", fremdOrdner.string(), quelle.string()};
    if (ausfuehren(args, {}) != 0) return false;
    fs::remove(quelle);
    for (const auto& e : fs::directory_iterator(fremdOrdner)) fremdDateien.push_back(e.path().string());
    std::sort(fremdDateien.begin(), fremdDateien.end());
    if (fremdDateien.size() < 2) return false;
    fremdZeilen = datenzeilenVon(lesen(fremdDateien[1]));
    return true;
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

// The input and the routine of a byte-decoding case: range(0) names the form,
// range(1) the input (0 our encoder's lines with CR LF, 1 uuenview's with LF
// and TAB and ESC escaped too). Null when the case is skipped.
const std::string* kernFall(benchmark::State& state, core::yenc::DecodeFn& fn) {
  const auto kern = static_cast<core::yenc::Kern>(state.range(0));
  if (state.range(1) == 1 && !eingabe().fremdBauen()) {
    state.SkipWithError("uuenview missing");
    return nullptr;
  }
  fn = core::yenc::kernFunktion(kern);
  if (kern != core::yenc::Kern::Referenz &&
      fn == core::yenc::kernFunktion(static_cast<core::yenc::Kern>(state.range(0) - 1))) {
    state.SkipWithError("this CPU lacks the form");
    return nullptr;
  }
  state.SetLabel(std::string(core::yenc::kernName(kern)) + (state.range(1) == 1 ? ", uuenview" : ""));
  return state.range(1) == 1 ? &eingabe().fremdZeilen : &eingabe().datenzeilen;
}

// The byte decoding of one article, with the CRC-32 of the output (what
// decodeTo + crc32 do) or alone (what decodeTo does).
void kernLaufen(benchmark::State& state, bool mitCrc) {
  core::yenc::DecodeFn fn = nullptr;
  const std::string* in = kernFall(state, fn);
  if (!in) return;
  std::vector<std::uint8_t> aus(in->size() + core::yenc::kAusgabeReserve);
  std::size_t erzeugt = 0;
  for (auto _ : state) {
    bool escaped = false;
    erzeugt = fn(reinterpret_cast<const std::uint8_t*>(in->data()), in->size(), aus.data(), escaped).erzeugt;
    if (mitCrc) benchmark::DoNotOptimize(core::CRC32Chain(0, aus.data(), erzeugt));
    benchmark::DoNotOptimize(aus.data());
    benchmark::ClobberMemory();
  }
  if (erzeugt != kArtikel) state.SkipWithError("wrong output size");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
void BM_Decode_Artikel(benchmark::State& state) { kernLaufen(state, true); }
void BM_Kern(benchmark::State& state) { kernLaufen(state, false); }

const std::vector<std::vector<std::int64_t>> kKernFaelle = {
    {static_cast<int>(core::yenc::Kern::Referenz), static_cast<int>(core::yenc::Kern::Sse2),
     static_cast<int>(core::yenc::Kern::Avx2), static_cast<int>(core::yenc::Kern::Avx512)},
    {0, 1}};
BENCHMARK(BM_Decode_Artikel)->ArgsProduct(kKernFaelle);
BENCHMARK(BM_Kern)->ArgsProduct(kKernFaelle);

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

// The 100 MiB uuenview set: read, decode, check and write, as zelvarin-ydecode.
void BM_TyDecoder_Fremdsatz(benchmark::State& state) {
  if (!eingabe().fremdBauen()) {
    state.SkipWithError("uuenview missing");
    return;
  }
  decoderLaufen(state, eingabe().fremdDateien, kFremdSatz);
}
BENCHMARK(BM_TyDecoder_Fremdsatz)
    ->Arg(static_cast<int>(core::yenc::Kern::Referenz))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx2))
    ->Arg(static_cast<int>(core::yenc::Kern::Avx512))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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

// The yencode package: the folder named by ZELVARIN_YENCODE, or the one
// npm installed beside the anchor.
std::string ankerPaket() {
  if (const char* p = std::getenv("ZELVARIN_YENCODE"); p && *p) return p;
  const std::string neben = std::string(ZELVARIN_SOURCE_DIR) + "/bench/yencode-anchor/node_modules/yencode";
  return fs::exists(neben) ? neben : std::string();
}

// Runs the node anchor; its line "bytes=N seconds=S" gives the time. With
// `nurAvx2` node runs with AVX-512 hidden, so the package takes its AVX2 path.
bool ankerLaufen(const std::vector<std::string>& args, double& sekunden, double& bytes,
                 bool nurAvx2 = false) {
  const std::string paket = ankerPaket();
  if (paket.empty()) return false;
  // V8's own SIGSEGV handler would take the CPUID faults of the preload
  // (also when the whole benchmark runs with it).
  std::vector<std::string> alle = {"node", "--disable-wasm-trap-handler"};
  std::vector<std::string> zusatz = {"ZELVARIN_YENCODE=" + paket};
  if (nurAvx2) zusatz.push_back(std::string("LD_PRELOAD=") + ZELVARIN_OHNE_AVX512);
  alle.push_back(std::string(ZELVARIN_SOURCE_DIR) + "/bench/yencode-anchor/anchor.js");
  alle.insert(alle.end(), args.begin(), args.end());
  std::string ausgabe;
  if (ausfuehren(alle, zusatz, &ausgabe) != 0) return false;
  return std::sscanf(ausgabe.c_str(), "bytes=%lf seconds=%lf", &bytes, &sekunden) == 2;
}

// The package on one article: range(0) the input as for our cases, range(1)
// 1 with AVX-512 hidden; `modus` "article" (decodeTo + crc32) or "decode".
void yencodeArtikel(benchmark::State& state, const char* modus) {
  constexpr int kRunden = 2000;
  if (state.range(0) == 1 && !eingabe().fremdBauen()) {
    state.SkipWithError("uuenview missing");
    return;
  }
  const std::string datei = state.range(0) == 1 ? eingabe().fremdDateien[1] : eingabe().artikelDatei.string();
  state.SetLabel(std::string(state.range(1) == 1 ? "AVX2 only" : "own dispatch") +
                 (state.range(0) == 1 ? ", uuenview" : ""));
  for (auto _ : state) {
    double s = 0, bytes = 0;
    if (!ankerLaufen({modus, datei, std::to_string(kRunden)}, s, bytes, state.range(1) == 1)) {
      state.SkipWithError("node or the yencode package missing");
      return;
    }
    state.SetIterationTime(s / kRunden);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtikel));
}
void BM_Yencode_Artikel(benchmark::State& state) { yencodeArtikel(state, "article"); }
void BM_Yencode_Kern(benchmark::State& state) { yencodeArtikel(state, "decode"); }
BENCHMARK(BM_Yencode_Artikel)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Iterations(3);
BENCHMARK(BM_Yencode_Kern)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Iterations(3);

void BM_Yencode_Satz(benchmark::State& state) {
  eingabe().satzBauen();
  for (auto _ : state) {
    double s = 0, bytes = 0;
    if (!ankerLaufen({"set", (eingabe().ordner / "anker.bin").string(), "1", eingabe().satzOrdner.string()},
                     s, bytes)) {
      state.SkipWithError("node or the yencode package missing");
      return;
    }
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSatz));
}
BENCHMARK(BM_Yencode_Satz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The package on the uuenview set, with its own choice of routines (0) and
// with AVX-512 hidden (1).
void BM_Yencode_Fremdsatz(benchmark::State& state) {
  if (!eingabe().fremdBauen()) {
    state.SkipWithError("uuenview missing");
    return;
  }
  state.SetLabel(state.range(0) == 1 ? "AVX2 only" : "own dispatch");
  for (auto _ : state) {
    double s = 0, bytes = 0;
    if (!ankerLaufen({"set", (eingabe().ordner / "anker.bin").string(), "1", eingabe().fremdOrdner.string()}, s,
                     bytes, state.range(0) == 1)) {
      state.SkipWithError("node or the yencode package missing");
      return;
    }
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFremdSatz));
}
BENCHMARK(BM_Yencode_Fremdsatz)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
