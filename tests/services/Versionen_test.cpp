// Versions compared as numbers, and the version file's four lines.
#include "services/Versionen.h"

#include <gtest/gtest.h>

namespace zelvarin::services {
namespace {

TEST(Versionen, CompareAsNumbersWhateverTheirDigits) {
  struct Fall {
    const char *installiert, *angeboten, *zeichen;
  };
  for (const auto& f : std::vector<Fall>{{"0010", "10", "="},
                                         {"1203", "1204", "<"},
                                         {"9999", "10000", "<"},
                                         {"1204", "1203", ">"},
                                         {"0000", "0", "="},
                                         {"", "1", ""},
                                         {"12a", "1", ""},
                                         {"1", "-1", ""}})
    EXPECT_EQ(versionVergleich(f.installiert, f.angeboten), f.zeichen) << f.installiert << " " << f.angeboten;
}

TEST(Versionen, TheVersionFileNeedsFourNumbersAndIgnoresTheRest) {
  const auto v = versionsDateiLesen("0002\r\n1204\r\n0007\r\n0010\r\nkommentar\r\n");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->updater, "0002");
  EXPECT_EQ(v->programm, "1204");
  EXPECT_EQ(v->hilfe, "0007");
  EXPECT_EQ(v->skins, "0010");
  EXPECT_TRUE(versionsDateiLesen("1\n2\n3\n4"));
  for (const char* kaputt : {"", "1\n2\n3\n", "1\n2\n3", "1\n2\nzwei\n4\n", "1\n\n3\n4\n", "<html>\n"})
    EXPECT_FALSE(versionsDateiLesen(kaputt)) << kaputt;
}

}  // namespace
}  // namespace zelvarin::services
