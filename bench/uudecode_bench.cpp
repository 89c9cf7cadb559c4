// UU and Base64 decoding of a 64 MiB file, in MB/s of decoded output, beside
// uudeview decoding the same input (when installed) and a plain file copy of
// the decoded size as the limit.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/codec/UUCode.h"
#include "core/run/DateiDecodieren.h"

namespace fs = std::filesystem;
using namespace zelvarin::core;

namespace {

// 64 MiB is 67,108,864 bytes, a multiple of 8, so the fill loop below leaves no zero bytes at the
// end. Every rate in this file is computed from this decoded size, not from the larger encoded
// one.
constexpr std::size_t kGroesse = 64 << 20;

// Builds the input once in a temporary folder: random bytes, their uuencoded form, and a MIME part
// rewrapped from the Base64 coder's output. The order in the constructor matters, because kodieren
// reads quelle from disk.
struct Eingaben {
  fs::path ordner, quelle, uu, base64;
  Eingaben() {
    // mkdtemp writes the final name into the string itself, so it needs a mutable buffer.
    std::string muster = (fs::temp_directory_path() / "uudecode-bench-XXXXXX").string();
    if (!::mkdtemp(muster.data())) std::abort();
    ordner = muster;
    quelle = ordner / "daten.bin";
    // The fixed seed gives the same bytes on every run, which keeps results comparable.
    std::mt19937_64 gen(1);
    std::string daten(kGroesse, '\0');
    for (std::size_t i = 0; i + 8 <= daten.size(); i += 8) {
      std::uint64_t v = gen();
      std::memcpy(&daten[i], &v, 8);
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // kodieren opens it.
    std::ofstream(quelle, std::ios::binary) << daten;
    uu = kodieren(TAlgorithm::uuencode, "daten.uue");
    // A MIME part, as a poster's attachment arrives.
    fs::path roh = kodieren(TAlgorithm::base64encode, "roh.b64");
    base64 = ordner / "daten.mime";
    std::ofstream aus(base64, std::ios::binary);
    aus << "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"daten.bin\"\r\n\r\n";
    std::ifstream ein(roh, std::ios::binary);
    std::string zeile;
    std::getline(ein, zeile);  // the begin-base64 header
    std::string letzte;
    // getline removes only the line feed, so the carriage return is still part of the end marker
    // compared here.
    while (std::getline(ein, zeile) && zeile != "end\r") {
      // Writing lags one line behind reading, because only the last data line may be padded. With
      // lines A, B, C and then end, the loop writes A and B and leaves C in letzte.
      if (!letzte.empty()) aus << letzte << "\r\n";
      letzte = zeile.substr(0, zeile.size() - 1);
    }
    // MIME pads the last group, which the coder's own format leaves short.
    while (letzte.size() % 4 != 0) letzte += '=';
    aus << letzte << "\r\n";
    aus << "--b--\r\n";
  }
  ~Eingaben() { fs::remove_all(ordner); }
  fs::path kodieren(TAlgorithm a, const char* name) {
    TQuelmUUCode k;
    k.Algorithm = a;
    k.InputFile = quelle;
    k.OutputFile = ordner / name;
    k.UUCode();
    return k.OutputFile;
  }
  // Empties and recreates the same folder, so each decoder starts without older output. The
  // benchmarks call this inside their timed loops, so deleting the previous result is part of the
  // measured time.
  fs::path ausgabe() const {
    fs::path p = ordner / "aus";
    fs::remove_all(p);
    fs::create_directory(p);
    return p;
  }
};

// Built on first use, before the caller's timed loop, and removed from disk when the process
// exits.
Eingaben& eingaben() {
  static Eingaben e;
  return e;
}

void BM_UUDecode(benchmark::State& state) {
  Eingaben& e = eingaben();
  for (auto _ : state) {
    TQuelmUUCode k;
    k.Algorithm = TAlgorithm::uudecode;
    k.InputFile = e.uu;
    k.OutputDir = e.ausgabe();
    k.UUCode();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGroesse));
}

void BM_Base64MimeDecode(benchmark::State& state) {
  Eingaben& e = eingaben();
  for (auto _ : state) Base64Decodieren(e.base64, e.ausgabe());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGroesse));
}

// The outside decoder on the same input, started as a process per run.
void uudeview(benchmark::State& state, const fs::path& eingabe) {
  Eingaben& e = eingaben();
  if (::access("/usr/bin/uudeview", X_OK) != 0) {
    state.SkipWithError("uudeview is not installed");
    return;
  }
  for (auto _ : state) {
    // The folder is prepared before the fork, so the child only has to redirect its output and
    // exec.
    fs::path aus = e.ausgabe();
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit on failure, because a normal exit would run the destructor
      // of the shared input and delete the folder the parent still uses.
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
      ::execl("/usr/bin/uudeview", "uudeview", "-i", "-o", "-q", "-p", aus.c_str(), eingabe.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The size comparison also catches a decoder that exits with 0 but wrote too little or too
    // much.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(aus / "daten.bin") != kGroesse) {
      state.SkipWithError("uudeview failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGroesse));
}

void BM_UUDecode_uudeview(benchmark::State& state) { uudeview(state, eingaben().uu); }
void BM_Base64MimeDecode_uudeview(benchmark::State& state) { uudeview(state, eingaben().base64); }

// Writing the decoded bytes once: the limit of any decoder here.
void BM_Kopie(benchmark::State& state) {
  Eingaben& e = eingaben();
  for (auto _ : state) {
    // No Algorithm is set here, so the copy relies on the default of the class.
    TQuelmUUCode k;
    k.InputFile = e.quelle;
    k.OutputFile = e.ausgabe() / "kopie.bin";
    k.UUCode();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGroesse));
}

}  // namespace

// Wall time is used throughout because the CPU time of this process would leave out the work done
// in the uudeview child.
BENCHMARK(BM_UUDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UUDecode_uudeview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64MimeDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64MimeDecode_uudeview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Kopie)->Unit(benchmark::kMillisecond)->UseRealTime();
