// Any bytes either are no store or load as one, and a loaded store written
// back loads as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zelvarin::platform::RegistryInhalt;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto inhalt = RegistryInhalt::ausText(bytes);
  if (!inhalt) return 0;
  const std::string text = inhalt->alsText();
  const auto wieder = RegistryInhalt::ausText(text);
  if (!wieder || wieder->alsText() != text) std::abort();
  return 0;
}
