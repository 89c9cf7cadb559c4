// The UU, XX and Base64 decoders and the MIME Base64 collection parser on
// arbitrary input: nothing may crash, and whatever they write must land
// directly inside the output folder, under the name it reports, with no
// temporary file left behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/codec/UUCode.h"
#include "core/run/DateiDecodieren.h"
#include "tests/fuzz/Arbeitsordner.h"

namespace fs = std::filesystem;
using namespace zelvarin::core;

namespace {

// The scratch folder of the run, with the decoders' output folder in it.
const fs::path& arbeitsordner() {
  static const fs::path& ordner = []() -> const fs::path& {
    const fs::path& o = zelvarin::fuzz::arbeitsordner("uudecode-fuzz");
    fs::create_directory(o / "aus");
    return o;
  }();
  return ordner;
}

// The folder holds exactly the file the decoder reported (nothing after a
// failure): no temporary file is left behind and nothing lands elsewhere.
void ausgabePruefen(const fs::path& aus, const fs::path& gemeldet) {
  for (const auto& e : fs::directory_iterator(aus))
    if (e.path() != gemeldet || !e.is_regular_file()) std::abort();
  if (!gemeldet.empty() && (gemeldet.parent_path() != aus || !fs::exists(gemeldet))) std::abort();
  fs::remove_all(aus);
  fs::create_directory(aus);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& ordner = arbeitsordner();
  const fs::path ein = ordner / "Decotmp.tmp";
  const fs::path aus = ordner / "aus";
  // The first byte picks the decoder and whether it reads a header.
  const std::uint8_t wahl = data[0];
  std::ofstream(ein, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                             static_cast<std::streamsize>(size - 1));

  TQuelmUUCode coder;
  const TAlgorithm algorithmen[] = {TAlgorithm::uudecode, TAlgorithm::xxdecode, TAlgorithm::base64decode};
  coder.Algorithm = algorithmen[wahl % 3];
  try {
    IstXXKodiert(ein);  // only reads
  } catch (const std::exception&) {
  }
  coder.Headers = (wahl & 4) == 0;
  coder.InputFile = ein;
  coder.OutputDir = aus;
  if (!coder.Headers) coder.OutputFile = aus / "ohne-kopf.bin";
  std::uint16_t letzter = 0;
  coder.OnProgress = [&](std::uint16_t p) {
    if (p > 100 || p < letzter) std::abort();
    letzter = p;
  };
  fs::path gemeldet;
  try {
    coder.UUCode();
    gemeldet = coder.OutputFile;
  } catch (const std::exception&) {
  }
  ausgabePruefen(aus, gemeldet);

  gemeldet.clear();
  try {
    gemeldet = Base64Decodieren(ein, aus);
  } catch (const std::exception&) {
  }
  ausgabePruefen(aus, gemeldet);
  return 0;
}
