#pragma once
// The article cache as the place for a row's bodies: a body is written under
// a temporary name beside its cache file and renamed to it when complete, so
// a cache file always holds a whole article. In a download run with a
// working file, a body without MIME fields from its head is held in memory
// (up to a bound) and decoded into the working file instead; what the
// working file does not take, and a body too large to hold, goes to its
// cache file. A write that fails because the drive takes nothing more stops
// the run.
#include <filesystem>
#include <memory>

#include "core/run/ArtikelAblage.h"
#include "core/run/Direktausgabe.h"
#include "core/run/Laufzustand.h"

namespace zelvarin::core {

// The temporary name a body fetched on line `leitung` is written to before
// it counts as cached.
std::filesystem::path TeilDatei(const std::filesystem::path& cacheDatei, int leitung);

class Cacheablage final : public ArtikelAblage {
 public:
  // `direkt`: the row's working file (none: cache files only). `lauf`: the
  // run that a failed write stops (none: the article only comes back).
  Cacheablage(std::shared_ptr<Direktausgabe> direkt, std::shared_ptr<Laufzustand> lauf);

  std::unique_ptr<ArtikelSenke> oeffnen(const ArtikelAuftrag& auftrag, int leitung,
                                        std::string_view mimeKopf) override;

 private:
  const std::shared_ptr<Direktausgabe> direkt_;
  const std::shared_ptr<Laufzustand> lauf_;
};

}  // namespace zelvarin::core
