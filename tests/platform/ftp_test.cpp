// Parsing of LIST lines in the Unix and DOS forms, and the way a listed name
// becomes a local path.
#include "platform/ftp.h"

#include <gtest/gtest.h>

namespace zelvarin::platform {
namespace {

using namespace std::chrono;

sys_seconds am(int j, unsigned m, unsigned t, int h = 0, int min = 0) {
  return sys_seconds{sys_days{year{j} / month{m} / day{t}}} + hours{h} + minutes{min};
}

struct Fall {
  const char* zeile;
  std::optional<FtpEintrag> erwartet;
};

TEST(FtpListe, ParsesUnixAndDosLinesWithBlanksAndDatesOfBothAges) {
  const sys_days heute{year{2024} / 3 / 1};
  const std::vector<Fall> faelle = {
      // Unix, recent date without a year: this year.
      {"-rw-r--r--    1 owner    group        1234 Jan 02 10:30 ein Film.part01.rar",
       FtpEintrag{"ein Film.part01.rar", 1234, am(2024, 1, 2, 10, 30), false}},
      // A recent date that would lie ahead belongs to the year before.
      {"-rw-r--r--    1 owner    group          10 Dec 31 23:59 silvester.nzb",
       FtpEintrag{"silvester.nzb", 10, am(2023, 12, 31, 23, 59), false}},
      // Older dates carry the year; a folder; blanks inside and at the end of the name.
      {"drwxr-xr-x    2 owner    group        4096 Jun 15  2019 Ordner  mit Leer ",
       FtpEintrag{"Ordner  mit Leer ", 4096, am(2019, 6, 15), true}},
      // No group column.
      {"-rw-r--r-- 1 owner 77 Feb 29  2020 schalt.txt", FtpEintrag{"schalt.txt", 77, am(2020, 2, 29), false}},
      // A link is listed by its own name.
      {"lrwxrwxrwx 1 u g 7 Jan 01  2020 verweis -> ziel", FtpEintrag{"verweis", 7, am(2020, 1, 1), false}},
      // Sizes above 4 GiB.
      {"-rw-r--r-- 1 u g 6000000000 Feb 28 08:05 gross.iso",
       FtpEintrag{"gross.iso", 6000000000LL, am(2024, 2, 28, 8, 5), false}},
      // DOS: 12-hour clock, two- and four-digit years, folders.
      {"01-15-24  10:30PM               123456 Bericht 2024.pdf",
       FtpEintrag{"Bericht 2024.pdf", 123456, am(2024, 1, 15, 22, 30), false}},
      {"12-31-1999  12:00AM       <DIR>          Alte Sachen", FtpEintrag{"Alte Sachen", -1, am(1999, 12, 31), true}},
      {"07-04-98  12:15PM                    5 alt.txt", FtpEintrag{"alt.txt", 5, am(1998, 7, 4, 12, 15), false}},
      {"03-01-2024  17:45         42 vierundzwanzig", FtpEintrag{"vierundzwanzig", 42, am(2024, 3, 1, 17, 45), false}},
      // Not entries.
      {"total 12", std::nullopt},
      {"", std::nullopt},
      {"drwxr-xr-x 2 u g 4096 Jan 01 10:00 .", std::nullopt},
      {"drwxr-xr-x 2 u g 4096 Jan 01 10:00 ..", std::nullopt},
      {"-rw-r--r-- 1 u g 12 Feb 30  2020 unmoeglich", std::nullopt},
      {"-rw-r--r-- 1 u g 12 Feb 03 10:00", std::nullopt},
      {"13-01-24  10:30AM  5 monat13", std::nullopt},
      {"Hallo Welt", std::nullopt},
  };
  for (const auto& f : faelle) EXPECT_EQ(ftpListenzeileLesen(f.zeile, heute), f.erwartet) << f.zeile;
}

TEST(FtpListe, AListedNameBecomesAPathComponentOnlyThroughTheSanitiser) {
  const std::filesystem::path ordner = "/ziel";
  EXPECT_EQ(ftpLokalerPfad(ordner, "a b.nzb"), ordner / "a b.nzb");
  EXPECT_EQ(ftpLokalerPfad(ordner, "../../etc/passwd"), ordner / "....etcpasswd");
  EXPECT_EQ(ftpLokalerPfad(ordner, ".."), std::nullopt);
  EXPECT_EQ(ftpLokalerPfad(ordner, "\x01"), std::nullopt);
}

TEST(FtpListe, NamesWithLineBreaksOrNulCannotBeSent) {
  EXPECT_TRUE(ftpNameErlaubt("Zelvarin Hilfe.pdf"));
  for (std::string_view name : {std::string_view("a\r\nDELE b"), std::string_view("a\nb"), std::string_view("a\0b", 3),
                                std::string_view("")})
    EXPECT_FALSE(ftpNameErlaubt(name));
}

}  // namespace
}  // namespace zelvarin::platform
