// Any bytes load as a table, and the table written back loads as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/Struckturdaten.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvarin::core;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Tabelle t = StruckturdatenLesen(bytes, ';');
  if (StruckturdatenLesen(StruckturdatenText(t, ';'), ';') != t) std::abort();
  return 0;
}
