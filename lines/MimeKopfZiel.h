#pragma once
// Receives the head of an article that is being downloaded and keeps what
// the decode needs of it beside the body: the MIME fields of a single-part
// Base64 post, which stand in the head and not in the body. Used by the
// article download on its own line thread.
#include <algorithm>
#include <string>

#include "core/codec/MimeKopf.h"
#include "lines/NntpClient.h"

namespace zelvarin::lines {

class MimeKopfZiel : public NntpZiel {
 public:
  void schreiben(const char* daten, std::size_t laenge) override {
    text_.append(daten, std::min(laenge, kGrenze - std::min(kGrenze, text_.size())));
  }
  // The lines to write in front of the body in its cache file; usually none.
  std::string mimeZeilen() const { return core::MimeKopfFuerCache(text_); }

 private:
  // A head is a few KiB; whatever a server sends beyond this is not kept.
  static constexpr std::size_t kGrenze = std::size_t{64} << 10;
  std::string text_;
};

}  // namespace zelvarin::lines
