// The updater's modes by its command line.
#include "updater/Kommandozeile.h"

#include <gtest/gtest.h>

namespace zelvarin::updater {
namespace {

TEST(Kommandozeile, EveryArgumentCountAndWordGivesItsModeAndTheRestIsRefused) {
  struct Fall {
    std::vector<std::string> argumente;
    int modus;
  };
  const std::vector<Fall> faelle = {
      {{}, 0},
      {{"1203", "0000", "1204", "0001"}, 1},
      {{"1203", "0000", "1204", "0001", "0002", "0003"}, 6},
      {{"ParundRar"}, 4},
      {{"TinyZelv"}, 5},
      {{"parundrar"}, kModusRefused},
      {{"TINYZELV"}, kModusRefused},
      {{"1203"}, kModusRefused},
      {{"1203", "0000"}, kModusRefused},
      {{"1203", "0000", "1204"}, kModusRefused},
      {{"1", "2", "3", "4", "5"}, kModusRefused},
      {{"1", "2", "3", "4", "5", "6", "7"}, kModusRefused},
      {{"ParundRar", "TinyZelv"}, kModusRefused},
  };
  for (const auto& f : faelle) EXPECT_EQ(UpdaterModusAus(f.argumente), f.modus) << f.argumente.size();
}

}  // namespace
}  // namespace zelvarin::updater
