/*
 * Turns raw bytes into yEnc article text whose sizes, offsets and checksums agree with the data.
 * yencEncodeFile cuts the data and hands each piece to yencEncodeArticle, which puts header and
 * trailer lines around the output of yencEncodeLines; crc32Of gives the checksum of a part and of
 * the whole file. The functions share no state, so equal input gives equal text.
 */
#include "support/YencEncoder.h"

#include <zlib.h>

#include <cstdio>

namespace zelvarin::test {

std::uint32_t crc32Of(std::string_view data) {
  return static_cast<std::uint32_t>(
      ::crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::string yencEncodeLines(std::string_view data, int lineLength) {
  std::string out;
  // Only an estimate to save reallocations; data with many escapes may outgrow it. `lineLength`
  // must be above zero because it divides here.
  out.reserve(data.size() * 103 / 100 + data.size() / static_cast<std::size_t>(lineLength) * 2 + 4);
  int spalte = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(static_cast<unsigned char>(data[i]) + 42);
    // Tested before the escape is known: with lineLength 128, a character at column 127 is the
    // line's last, whether it takes one column or two.
    const bool letztes = spalte + 1 >= lineLength || i + 1 == data.size();
    bool escape = c == 0 || c == '\n' || c == '\r' || c == '=';
    if ((c == '\t' || c == ' ') && (spalte == 0 || letztes)) escape = true;
    if (c == '.' && spalte == 0) escape = true;
    if (escape) {
      out.push_back('=');
      // Byte 214 becomes 256, wraps to 0 and is written "=@"; byte 19 becomes 61 and is written
      // "=}".
      out.push_back(static_cast<char>(c + 64));
      spalte += 2;
    } else {
      out.push_back(static_cast<char>(c));
      ++spalte;
    }
    // An escape in the last column ends at lineLength + 1, so a test for equality would miss the
    // line end.
    if (spalte >= lineLength) {
      out += "\r\n";
      spalte = 0;
    }
  }
  if (spalte > 0) out += "\r\n";
  return out;
}

std::string yencEncodeArticle(const std::string& name, std::string_view data,
                              std::int64_t partBegin, std::int64_t partEnd,
                              std::int64_t totalSize, int partNo, int totalParts,
                              int lineLength, std::optional<std::uint32_t> fileCrc) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", crc32Of(data));
  std::string a;
  if (partNo <= 0) {
    a = "=ybegin line=" + std::to_string(lineLength) + " size=" + std::to_string(totalSize) +
        " name=" + name + "\r\n";
    a += yencEncodeLines(data, lineLength);
    a += "=yend size=" + std::to_string(data.size()) + " crc32=" + crc + "\r\n";
    return a;
  }
  a = "=ybegin part=" + std::to_string(partNo) + " total=" + std::to_string(totalParts) +
      " line=" + std::to_string(lineLength) + " size=" + std::to_string(totalSize) +
      " name=" + name + "\r\n";
  a += "=ypart begin=" + std::to_string(partBegin) + " end=" + std::to_string(partEnd) + "\r\n";
  a += yencEncodeLines(data, lineLength);
  a += "=yend size=" + std::to_string(data.size()) + " part=" + std::to_string(partNo) +
       " pcrc32=" + crc;
  if (fileCrc) {
    char f[16];
    std::snprintf(f, sizeof f, "%08x", *fileCrc);
    a += std::string(" crc32=") + f;
  }
  a += "\r\n";
  return a;
}

std::vector<std::string> yencEncodeFile(const std::string& name, std::string_view data,
                                        std::size_t partSize, int lineLength, bool alwaysMulti) {
  std::vector<std::string> artikel;
  const auto groesse = static_cast<std::int64_t>(data.size());
  if (!alwaysMulti && data.size() <= partSize) {
    artikel.push_back(yencEncodeArticle(name, data, 1, groesse, groesse, 0, 1, lineLength));
    return artikel;
  }
  const std::uint32_t crc = crc32Of(data);
  // Rounds up: 250 bytes in parts of 100 give 3. Empty data still gets one article.
  const int total = static_cast<int>(data.empty() ? 1 : (data.size() + partSize - 1) / partSize);
  for (int p = 0; p < total; ++p) {
    const std::size_t von = static_cast<std::size_t>(p) * partSize;
    const std::string_view teil = data.substr(von, partSize);
    // yEnc offsets count from 1 and include the end: with parts of 100, the second has von = 100
    // and covers 101 to 200.
    artikel.push_back(yencEncodeArticle(name, teil, static_cast<std::int64_t>(von) + 1,
                                        static_cast<std::int64_t>(von + teil.size()), groesse,
                                        p + 1, total, lineLength, crc));
  }
  return artikel;
}

}  // namespace zelvarin::test
