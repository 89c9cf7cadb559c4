#pragma once
// Where the articles of one row go, decided by core: the dispatcher gives it
// with every hand-out of a download run, and the line asks it for a sink for
// each body it fetches. Any thread, many lines at once.
#include <memory>
#include <string_view>

#include "core/run/ArtikelSenke.h"

namespace zelvarin::core {

struct ArtikelAuftrag;

class ArtikelAblage {
 public:
  virtual ~ArtikelAblage() = default;
  // A sink for the body of `auftrag` fetched on line `leitung`. `mimeKopf`
  // holds the lines of the head that go in front of the body in its cache
  // file (usually none). Throws std::system_error when the body has nowhere
  // to go (its file cannot be created).
  virtual std::unique_ptr<ArtikelSenke> oeffnen(const ArtikelAuftrag& auftrag, int leitung,
                                                std::string_view mimeKopf) = 0;
};

}  // namespace zelvarin::core
