/*
 * Builds an NZB document as one string in memory and can write it to a file. `nzbDateien` makes
 * numbered sample entries with the help of `nzbSegmente`, `nzbText` turns entries into XML, and
 * `nzbSchreiben` stores that text. Callers can also fill the structs themselves, since `nzbText`
 * needs nothing from the two generators.
 */
#pragma once
// Writes NZB documents for given files and segments. Header-only, so the
// benchmarks can use it without the test support library.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::test {

struct NzbSegment {
  std::string messageId;   // without angle brackets
  std::int64_t bytes = 0;
  int number = 0;          // 0: its position, counted from 1
};

struct NzbDatei {
  std::string subject;
  // One group by default; assigning a list replaces it, while push_back adds to it.
  std::vector<std::string> groups = {"alt.binaries.test"};
  std::int64_t date = 1700000000;  // Unix seconds
  std::string poster = "tester <tester@example.invalid>";
  std::vector<NzbSegment> segments;
};

// `n` segments "<prefix>.<i>@zelvarin.test" of `bytes` each.
inline std::vector<NzbSegment> nzbSegmente(int n, std::int64_t bytes = 750000,
                                           std::string_view prefix = "part") {
  std::vector<NzbSegment> s;
  // `n` must not be negative: the cast would turn -1 into a huge size and `reserve` would throw.
  // With 0 the list is empty.
  s.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i)
    s.push_back({std::string(prefix) + "." + std::to_string(i) + "@zelvarin.test", bytes, i});
  return s;
}

// Appends to `out` in a single pass over `s`, so the ampersand of an inserted entity is not
// escaped again: `a<b&c` becomes `a&lt;b&amp;c`. The apostrophe can stay as it is because
// `nzbText` puts its attributes in double quotes.
inline void nzbEscape(std::string& out, std::string_view s) {
  for (const char c : s) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
}

// The whole document; `titel` (when not empty) becomes a <meta type="title">.
inline std::string nzbText(const std::vector<NzbDatei>& dateien, std::string_view titel = {}) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.1//EN\" "
      "\"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\n"
      "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  if (!titel.empty()) {
    out += " <head>\n  <meta type=\"title\">";
    nzbEscape(out, titel);
    out += "</meta>\n </head>\n";
  }
  for (const auto& d : dateien) {
    out += " <file poster=\"";
    nzbEscape(out, d.poster);
    out += "\" date=\"" + std::to_string(d.date) + "\" subject=\"";
    nzbEscape(out, d.subject);
    out += "\">\n  <groups>\n";
    for (const auto& g : d.groups) {
      out += "   <group>";
      nzbEscape(out, g);
      out += "</group>\n";
    }
    out += "  </groups>\n  <segments>\n";
    // Starts anew for each file and also counts segments that bring their own number: the numbers
    // 0, 7, 0 are written as 1, 7, 3.
    int pos = 0;
    for (const auto& s : d.segments) {
      ++pos;
      out += "   <segment bytes=\"" + std::to_string(s.bytes) + "\" number=\"" +
             std::to_string(s.number ? s.number : pos) + "\">";
      nzbEscape(out, s.messageId);
      out += "</segment>\n";
    }
    out += "  </segments>\n </file>\n";
  }
  out += "</nzb>\n";
  return out;
}

// `dateien` files of `segmente` segments each, subjects numbered.
inline std::vector<NzbDatei> nzbDateien(int dateien, int segmente, std::int64_t bytes = 750000) {
  std::vector<NzbDatei> alle;
  alle.reserve(static_cast<std::size_t>(dateien));
  for (int i = 1; i <= dateien; ++i) {
    NzbDatei d;
    // With 2 files of 3 segments the second subject is `zelvarin test file 2 - "datei2.rar" yEnc
    // (1/3)`; its quotes reach the document as `&quot;`.
    d.subject = "zelvarin test file " + std::to_string(i) + " - \"datei" + std::to_string(i) +
                ".rar\" yEnc (1/" + std::to_string(segmente) + ")";
    d.segments = nzbSegmente(segmente, bytes, "f" + std::to_string(i) + "s");
    alle.push_back(std::move(d));
  }
  return alle;
}

inline void nzbSchreiben(const std::filesystem::path& datei, const std::vector<NzbDatei>& dateien,
                         std::string_view titel = {}) {
  // Replaces an existing file. Binary mode writes the bytes just as `nzbText` made them.
  std::ofstream f(datei, std::ios::binary | std::ios::trunc);
  const std::string text = nzbText(dateien, titel);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that could not be opened leaves the stream in a failed state too, so that case also
  // ends up here. The parent folder must exist, as nothing creates it.
  if (!f) throw std::runtime_error("cannot write " + datei.string());
}

}  // namespace zelvarin::test
