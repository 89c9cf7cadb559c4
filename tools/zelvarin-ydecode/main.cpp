// zelvarin-ydecode [-r R] [--reference | --kern NAME] FILE...
// Decodes the given cache files (the articles of one posted file, as the lines
// store them) into a temporary folder, R times, with the fastest byte decoding
// this CPU runs, the reference one, or the one named (reference, sse2, avx2,
// avx512; a form the CPU lacks falls back to the next one below), and ends
// with the line
//   bytes=N seconds=S MBps=X crc=HEX ok=1
// (N decoded bytes over all rounds; ok=0 when a file is corrupt or incomplete).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/codec/Crc32.h"
#include "core/codec/YDecoder.h"

namespace fs = std::filesystem;
using namespace zelvarin::core;

namespace {

int gebrauch() {
  std::fprintf(stderr,
               "usage: zelvarin-ydecode [-r R] [--reference | --kern reference|sse2|avx2|avx512] FILE...\n");
  return 2;
}

std::uint32_t dateiCrc(const fs::path& p, std::uint32_t crc) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> puffer(1 << 20);
  while (f) {
    f.read(puffer.data(), static_cast<std::streamsize>(puffer.size()));
    crc = CRC32Chain(crc, puffer.data(), static_cast<std::size_t>(f.gcount()));
  }
  return crc;
}

}  // namespace

int main(int argc, char** argv) {
  int runden = 1;
  yenc::Kern kern = yenc::schnellsterKern();
  std::vector<std::string> dateien;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-r" && i + 1 < argc) {
      runden = std::atoi(argv[++i]);
      if (runden < 1) return gebrauch();
    } else if (a == "--reference") {
      kern = yenc::Kern::Referenz;
    } else if (a == "--kern" && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name == "reference") kern = yenc::Kern::Referenz;
      else if (name == "sse2") kern = yenc::Kern::Sse2;
      else if (name == "avx2") kern = yenc::Kern::Avx2;
      else if (name == "avx512") kern = yenc::Kern::Avx512;
      else return gebrauch();
    } else if (!a.empty() && a[0] == '-') {
      return gebrauch();
    } else {
      dateien.push_back(fs::absolute(a).string());
    }
  }
  if (dateien.empty()) return gebrauch();

  std::string muster = (fs::temp_directory_path() / "zelvarin-ydecode-XXXXXX").string();
  if (::mkdtemp(muster.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path ziel = muster;

  std::int64_t bytes = 0;
  bool ok = true;
  std::vector<std::string> namen;
  double sekunden = 0;
  try {
    for (int r = 0; r < runden; ++r) {
      TyDecoder d;
      d.setKern(kern);
      d.InputFileList = dateien;
      d.OutputPath = ziel.string();
      namen.clear();
      d.OnDoneDecode = [&](const std::string& name, std::int64_t groesse, bool corrupt, bool complete) {
        bytes += groesse > 0 ? groesse : 0;
        ok = ok && !corrupt && complete;
        namen.push_back(name);
        if (corrupt || !complete)
          std::fprintf(stderr, "%s: %s%s (%s)\n", name.c_str(), corrupt ? "corrupt " : "",
                       complete ? "" : "incomplete", d.CorruptReason().c_str());
      };
      const auto t0 = std::chrono::steady_clock::now();
      d.DecodeFile();
      sekunden += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    ok = false;
  }
  std::uint32_t crc = 0;
  for (const auto& n : namen)
    if (fs::exists(ziel / n)) crc = dateiCrc(ziel / n, crc);
  if (namen.empty()) ok = false;
  std::error_code ec;
  fs::remove_all(ziel, ec);
  std::printf("bytes=%lld seconds=%.6f MBps=%.1f crc=%08x ok=%d\n", static_cast<long long>(bytes),
              sekunden, sekunden > 0 ? static_cast<double>(bytes) / sekunden / 1e6 : 0.0, crc,
              ok ? 1 : 0);
  return ok ? 0 : 1;
}
