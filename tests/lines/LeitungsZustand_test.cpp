/*
 * Checks on bare state records, without a connection, how a finished request and the lines of a
 * message change them. The message calls go in order: begin, one call per line, end.
 */
#include "lines/LeitungsZustand.h"

#include <gtest/gtest.h>

namespace zelvarin::lines {
namespace {

TEST(LeitungsZustand, KoerperGibtGeschwindigkeit) {
  LeitungsZustand z;
  z.anfrageLaeuft = true;
  z.dauer = 2.0;
  anfrageFertig(z, Anfrage::Koerper, 1048576);
  // 1048576 bytes in 2.0 seconds are 524288 bytes per second; divided by 1024 that gives 512, so
  // the speed is in KiB per second.
  EXPECT_DOUBLE_EQ(z.geschwindigkeit.load(), 512.0);
  EXPECT_DOUBLE_EQ(z.artikelBytes.load(), 1048576.0);
  EXPECT_FALSE(z.anfrageLaeuft.load());
}

TEST(LeitungsZustand, UngemesseneDateiLoestDieAnfrageTrotzdem) {
  LeitungsZustand z;
  z.geschwindigkeit = 7.0;
  z.artikelBytes = 100.0;
  z.anfrageLaeuft = true;
  z.dauer = 0.0;  // no duration: the speed keeps its value
  anfrageFertig(z, Anfrage::Koerper, std::nullopt);
  EXPECT_FALSE(z.anfrageLaeuft.load());
  EXPECT_DOUBLE_EQ(z.artikelBytes.load(), 100.0);
  EXPECT_DOUBLE_EQ(z.geschwindigkeit.load(), 7.0);
}

TEST(LeitungsZustand, AbbruchLaesstDieAnfrageOffen) {
  LeitungsZustand z;
  z.anfrageLaeuft = true;
  anfrageFertig(z, Anfrage::Abbruch);
  EXPECT_TRUE(z.anfrageLaeuft.load());
  for (Anfrage a : {Anfrage::Verbinden, Anfrage::Anmelden, Anfrage::Beenden, Anfrage::Kopf}) {
    z.anfrageLaeuft = true;
    anfrageFertig(z, a);
    EXPECT_FALSE(z.anfrageLaeuft.load());
  }
}

TEST(LeitungsZustand, ZeilenNurDerEigenenLeitungUndNullNachDemEnde) {
  LeitungsZustand a, b;
  nachrichtBeginn(a);
  for (int i = 0; i < 5; ++i) nachrichtZeile(a, 10);
  EXPECT_EQ(a.zeilen.load(), 5);
  EXPECT_EQ(b.zeilen.load(), 0);
  // Each line counts its length plus two for the line end: 5 * (10 + 2) = 60. The empty line
  // further down adds 2 and gives 62.
  EXPECT_EQ(a.bytesEmpfangen.load(), 60u);
  nachrichtEnde(a);
  EXPECT_EQ(a.zeilen.load(), 0);
  EXPECT_GE(a.dauer.load(), 0.0);
  // The byte counter keeps growing over articles.
  nachrichtBeginn(a);
  nachrichtZeile(a, 0);
  EXPECT_EQ(a.bytesEmpfangen.load(), 62u);
}

}  // namespace
}  // namespace zelvarin::lines
