#pragma once
// An article as the newsreader loaded it: head and body as received
// (dot-unstuffed, not decoded), with the few headers a reply needs.
// A value; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::services {

class NewsArtikel {
 public:
  NewsArtikel() = default;
  // The data lines of an ARTICLE reply (head, empty line, body; CR LF or LF).
  explicit NewsArtikel(std::string_view artikel);

  // A header's value, folded lines joined; empty when missing. The name's
  // letter case does not count.
  std::string Kopfzeile(std::string_view name) const;
  std::string Subject() const { return Kopfzeile("Subject"); }
  std::string MessageId() const { return Kopfzeile("Message-ID"); }
  std::string References() const { return Kopfzeile("References"); }
  // The body lines without their line ends.
  const std::vector<std::string>& Body() const { return body_; }

 private:
  std::vector<std::string> kopf_;  // unfolded header lines
  std::vector<std::string> body_;
};

}  // namespace zelvarin::services
