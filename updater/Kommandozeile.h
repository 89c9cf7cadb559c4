#pragma once
// The updater's mode from its command line (the arguments after the
// program's name): 0 none (manual check), 1 four versions, 6 six versions,
// 4 "ParundRar", 5 "TinyZelv", 99 anything else (refused). The two words
// are compared exactly, with case.
#include <string>
#include <vector>

namespace zelvarin::updater {

inline constexpr int kModusRefused = 99;

int UpdaterModusAus(const std::vector<std::string>& argumente);

}  // namespace zelvarin::updater
