#pragma once
// The MIME header fields of one part or of an article's head, and what a
// decode reads from them: whether the part is a Base64 file and its name.
// Plain text in, values out; no state beyond the fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::core {

struct MimeKopf {
  std::vector<std::string> felder;  // one field a line, continuation lines joined

  // Adds one header line; a line that starts with a blank or a tab continues the field before.
  void zeile(std::string_view z);
  // The file name of a Base64 part (Content-Disposition's filename, else
  // Content-Type's name); nothing for a part of another encoding.
  std::optional<std::string> base64Datei() const;
};

// "Name: value" with a header field name of printable characters.
bool istKopfzeile(std::string_view zeile);

// The value of parameter `name` (letter case ignored) of a header such as
// `Content-Disposition: attachment; filename="a b.bin"`, quoted or not.
std::optional<std::string> kopfParameter(std::string_view kopf, std::string_view name);

// The lines of an article's head (each ending with CR LF) that a decode needs
// beside the body: when the head itself declares a single-part Base64 body
// (Content-Transfer-Encoding base64, no multipart or message type), its
// MIME-Version and Content-* fields with their continuation lines and an
// empty line after them, so that they read as the body's part header; else
// the empty text (a multi-part body carries its own part headers).
std::string MimeKopfFuerCache(std::string_view kopf);

}  // namespace zelvarin::core
