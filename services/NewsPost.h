#pragma once
// Articles the newsreader posts: a new article or a reply, built line by line
// as the server receives them (before dot-stuffing, which the NNTP client
// does on the wire), and the Message-IDs they carry.
//
// Every header value is put on one line: CR and LF in it become blanks, so a
// subject or name cannot add a header. The text's line ends become CR LF.
// Texts are UTF-8 and go out as such.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace zelvarin::services {

struct PostDaten {
  std::string name;        // NewsServerName, the poster's name
  std::string email;       // NewsServerEmail
  std::string gruppe;      // PostGruppe
  std::string betreff;     // PostBetreff
  std::string references;  // PostReferences; used by a reply only
  std::string text;        // the memo's whole text
  bool antwort = false;    // PostModus "1"
};

// "Fri, 1 Jan 2027 19:00:00 +0100": RFC 5322 in the local time zone.
std::string RfcDatum(std::chrono::system_clock::time_point zeit);

// The article as PostZeileSchreiben builds it, every line ending with CR LF.
std::string ArtikelBauen(const PostDaten& daten, std::string_view messageId, std::string_view datum);

// The References of a reply to an article with `references` and `messageId`:
// both joined by a blank, outer blanks trimmed.
std::string AntwortReferences(std::string_view references, std::string_view messageId);

// "<R1$R2$R3$yyyyMMddHHmmss@host>" with three random numbers 0000 to 9998.
// Seeded once at construction; thread-safe.
class MessageIdErzeuger {
 public:
  MessageIdErzeuger();
  explicit MessageIdErzeuger(std::uint64_t saat) : zufall_(saat) {}
  std::string MessageIdErzeugen(std::string_view host, std::chrono::system_clock::time_point zeit);

 private:
  std::mutex mutex_;
  std::mt19937_64 zufall_;
};

}  // namespace zelvarin::services
