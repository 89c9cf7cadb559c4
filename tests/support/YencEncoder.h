#pragma once
// A small yEnc encoder for tests: builds article bodies as the article cache
// stores them (CR LF line ends, no dot-stuffing).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvarin::test {

// The data lines of `data`: NUL, LF, CR and "=" always escaped, TAB and space
// at a line's start or end and "." at its start too; each line ends in CR LF.
std::string yencEncodeLines(std::string_view data, int lineLength);

// One article. `data` holds the part's bytes (partEnd - partBegin + 1 of them).
// partNo 0: a single-part file ("=ybegin line size name", "=yend size crc32").
// partNo >= 1: "=ybegin part total line size name", "=ypart begin end",
// "=yend size part pcrc32" and, when given, "crc32" of the whole file.
std::string yencEncodeArticle(const std::string& name, std::string_view data,
                              std::int64_t partBegin, std::int64_t partEnd,
                              std::int64_t totalSize, int partNo, int totalParts,
                              int lineLength, std::optional<std::uint32_t> fileCrc = {});

// A whole file cut into parts of `partSize` bytes: one article per part, in
// part order (a single-part article when one part is enough and `alwaysMulti`
// is false).
std::vector<std::string> yencEncodeFile(const std::string& name, std::string_view data,
                                        std::size_t partSize, int lineLength,
                                        bool alwaysMulti = false);

// CRC-32 (zlib) of the bytes.
std::uint32_t crc32Of(std::string_view data);

}  // namespace zelvarin::test
