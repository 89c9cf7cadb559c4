#pragma once
// A byte buffer for bodies and decoded parts, kept by a thread from one
// article to the next.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zelvarin::core {

// A growing byte buffer whose new room is left uninitialised: filled by
// memcpy or the decoder, never cleared first.
class Bytepuffer {
 public:
  std::uint8_t* data() { return daten_.get(); }
  const std::uint8_t* data() const { return daten_.get(); }
  std::size_t size() const { return groesse_; }
  std::size_t capacity() const { return kapazitaet_; }
  std::span<const std::uint8_t> bytes() const { return {daten_.get(), groesse_}; }
  void clear() { groesse_ = 0; }
  void setSize(std::size_t n) { groesse_ = n; }  // n <= capacity()
  // Room for at least n bytes; the first size() bytes are kept.
  std::uint8_t* reserve(std::size_t n);
  void append(const void* daten, std::size_t laenge);
  void release() { daten_.reset(), groesse_ = kapazitaet_ = 0; }

 private:
  std::unique_ptr<std::uint8_t[]> daten_;
  std::size_t groesse_ = 0, kapazitaet_ = 0;
};

}  // namespace zelvarin::core
