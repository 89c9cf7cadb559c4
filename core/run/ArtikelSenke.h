#pragma once
// One article body on its way from a line into the cache. The line streams
// the body's data lines into it as they arrive and, when the reply came
// whole, has it stored. Made by the hand-out's ArtikelAblage on the line's
// worker thread and used there alone.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvarin::core {

class ArtikelSenke {
 public:
  // Drops whatever was not stored: no cache file is left behind.
  virtual ~ArtikelSenke() = default;
  virtual void schreiben(const char* daten, std::size_t laenge) = 0;
  // The body is complete: it becomes the cached article. Its size; none when
  // it could not be stored.
  virtual std::optional<std::uint64_t> uebernehmen() = 0;
};

}  // namespace zelvarin::core
