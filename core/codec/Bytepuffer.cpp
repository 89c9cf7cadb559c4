/*
 * Moves the buffer's contents into a larger block when room runs out; growing by at least half
 * keeps repeated appends from copying each time.
 */
#include "core/codec/Bytepuffer.h"

#include <algorithm>
#include <cstring>

namespace zelvarin::core {

std::uint8_t* Bytepuffer::reserve(std::size_t n) {
  if (n <= kapazitaet_) return daten_.get();
  const std::size_t neu = std::max(n, kapazitaet_ + kapazitaet_ / 2);
  auto groesser = std::make_unique_for_overwrite<std::uint8_t[]>(neu);
  if (groesse_ > 0) std::memcpy(groesser.get(), daten_.get(), groesse_);
  daten_ = std::move(groesser);
  kapazitaet_ = neu;
  return daten_.get();
}

void Bytepuffer::append(const void* daten, std::size_t laenge) {
  // May move the block, so pointers taken from data() earlier become invalid.
  reserve(groesse_ + laenge);
  std::memcpy(daten_.get() + groesse_, daten, laenge);
  groesse_ += laenge;
}

}  // namespace zelvarin::core
