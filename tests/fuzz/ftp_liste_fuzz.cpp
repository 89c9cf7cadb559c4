// Any line of a LIST reply parses or is skipped; a parsed entry has a name
// that is neither empty nor "." or "..", and a date.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ftp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono;
  const std::string_view zeile(reinterpret_cast<const char*>(data), size);
  const auto e = zelvarin::platform::ftpListenzeileLesen(zeile, sys_days{year{2024} / 3 / 1});
  if (e && (e->name.empty() || e->name == "." || e->name == ".." || !e->datum)) std::abort();
  return 0;
}
