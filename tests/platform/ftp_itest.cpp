// The FTP client against a real FTP server (pyftpdlib) on loopback.
#include "platform/ftp.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/Dateien.h"
#include "support/TempDir.h"
#include "support/TestFtpServer.h"

namespace zelvarin::platform {
namespace {

std::string lies(const std::filesystem::path& p) { return test::dateiInhalt(p); }

using namespace std::chrono_literals;
using test::TempDir;
using test::TestFtpOptionen;
using test::TestFtpServer;
using Uhr = std::chrono::steady_clock;



// Byte i is (i * 131 + 7) mod 256, so the data starts 7, 138, 13. As 131 is odd, each run of 256
// bytes holds every value once, NUL, CR and LF included; a transfer that translates line ends or
// stops at a NUL therefore cannot give back equal data.
std::string muster(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// home_ is the folder the server serves and lokal_ the client's side, so a test can check a
// transfer on disk without asking the client. A skip in SetUp also keeps the test body from
// running.
class FtpKlientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestFtpServer::verfuegbar()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
  }
  TempDir home_, lokal_;
};

TEST_F(FtpKlientTest, WorksThroughFoldersFilesAndTheirListing) {
  TestFtpServer server(home_.path());
  FtpKlient ftp(server.konto());
  ASSERT_TRUE(ftp.verbinden()) << ftp.verbinden().fehler;
  EXPECT_EQ(ftp.aktuellerOrdner(), "/");

  ASSERT_TRUE(ftp.ordnerAnlegen("Pool A"));
  ASSERT_TRUE(ftp.ordnerWechseln("Pool A"));
  EXPECT_EQ(ftp.aktuellerOrdner(), "/Pool A");
  const std::string daten = muster(300000);
  test::dateiAnlegen(lokal_ / "quelle", daten);
  std::vector<std::int64_t> fortschritt;
  ASSERT_TRUE(ftp.ablegen(lokal_ / "quelle", "ein Film.nzb", FtpArt::Binaer));
  EXPECT_EQ(lies(home_ / "Pool A/ein Film.nzb"), daten);
  EXPECT_EQ(ftp.groesse("ein Film.nzb"), 300000);

  ASSERT_TRUE(ftp.holen("ein Film.nzb", lokal_ / "zurueck", FtpArt::Binaer,
                        [&](std::int64_t bisher, std::int64_t) { fortschritt.push_back(bisher); }));
  EXPECT_EQ(lies(lokal_ / "zurueck"), daten);
  ASSERT_FALSE(fortschritt.empty());
  // The callback gets the running total, not the size of the last piece: values may repeat but not
  // fall, and the last one must be the full 300000.
  EXPECT_TRUE(std::is_sorted(fortschritt.begin(), fortschritt.end()));
  EXPECT_EQ(fortschritt.back(), 300000);

  ASSERT_TRUE(ftp.ordnerAnlegen("Unter"));
  std::vector<FtpEintrag> liste;
  ASSERT_TRUE(ftp.liste(liste));
  ASSERT_EQ(liste.size(), 2u);
  // The server's listing order is not relied on. Names compare by byte value, so \"Unter\" comes
  // before \"ein Film.nzb\": capitals sort ahead of small letters.
  std::sort(liste.begin(), liste.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(liste[0].name, "Unter");
  EXPECT_TRUE(liste[0].ordner);
  EXPECT_EQ(liste[1].name, "ein Film.nzb");
  EXPECT_EQ(liste[1].groesse, 300000);
  EXPECT_FALSE(liste[1].ordner);
  ASSERT_TRUE(liste[1].datum.has_value());
  // A LIST line names no time zone and may leave out the seconds, so the parsed time can be off by
  // the server's zone offset. 26 hours cover any such offset and still catch a wrong day count or
  // year.
  EXPECT_LT(std::chrono::abs(*liste[1].datum - std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())),
            std::chrono::hours(26));

  ASSERT_TRUE(ftp.umbenennen("ein Film.nzb", "neu.nzb"));
  EXPECT_TRUE(std::filesystem::exists(home_ / "Pool A/neu.nzb"));
  ASSERT_TRUE(ftp.loeschen("neu.nzb"));
  EXPECT_FALSE(std::filesystem::exists(home_ / "Pool A/neu.nzb"));
  EXPECT_EQ(ftp.groesse("neu.nzb"), std::nullopt);

  ASSERT_TRUE(ftp.ordnerWechseln(".."));
  EXPECT_EQ(ftp.aktuellerOrdner(), "/");
  ftp.trennen();
  EXPECT_FALSE(ftp.verbunden());
}

TEST_F(FtpKlientTest, AsciiTransfersTranslateLineEndsAndBinaryOnesKeepEveryByte) {
  test::dateiAnlegen(home_ / "GUpdate.txt", "0001\r\n1203\r\n");
  TestFtpServer server(home_.path());
  FtpKlient ftp(server.konto());
  std::string text;
  // verbinden was not called: the transfer has to open the connection itself.
  ASSERT_TRUE(ftp.holenText("GUpdate.txt", text, FtpArt::Ascii));
  EXPECT_EQ(text, "0001\n1203\n");
  ASSERT_TRUE(ftp.holenText("GUpdate.txt", text, FtpArt::Binaer));
  EXPECT_EQ(text, "0001\r\n1203\r\n");
  // The last argument limits the size: the file has 12 bytes, so a limit of 4 must fail the call
  // instead of passing off a shortened text as the whole.
  EXPECT_FALSE(ftp.holenText("GUpdate.txt", text, FtpArt::Binaer, 4));
}

TEST_F(FtpKlientTest, ReportsRefusedLoginsMissingFilesAndFoldersAndRefusedNames) {
  TestFtpServer server(home_.path());
  auto falsch = server.konto();
  falsch.passwort = "falsch";
  FtpKlient abgewiesen(falsch);
  EXPECT_FALSE(abgewiesen.verbinden());

  FtpKlient ftp(server.konto());
  ASSERT_TRUE(ftp.verbinden());
  const auto ordner = ftp.ordnerWechseln("gibt es nicht");
  EXPECT_FALSE(ordner);
  EXPECT_TRUE(ordner.fehltAufServer);
  // A refused change must leave the tracked folder as it was, since later relative names are
  // resolved against the folder the server is still in.
  EXPECT_EQ(ftp.aktuellerOrdner(), "/");
  const auto datei = ftp.holen("fehlt.exe", lokal_ / "fehlt", FtpArt::Binaer);
  EXPECT_FALSE(datei);
  EXPECT_TRUE(datei.fehltAufServer);
  EXPECT_EQ(ftp.groesse("fehlt.exe"), std::nullopt);

  // This file is the bait: if a line break in a name reached the control connection, the server
  // would read \"DELE b\" as a command of its own and remove it.
  test::dateiAnlegen(home_ / "b", "x");
  // The third name needs its length of 8 spelled out, because a view built from the bare literal
  // would end at the NUL and hold only \"a\".
  for (std::string_view name : {std::string_view("a\r\nDELE b"), std::string_view("a\nDELE b"),
                                std::string_view("a\0DELE b", 8)}) {
    EXPECT_FALSE(ftp.loeschen(name));
    EXPECT_FALSE(ftp.umbenennen("b", name));
    EXPECT_FALSE(ftp.ordnerAnlegen(name));
  }
  EXPECT_TRUE(std::filesystem::exists(home_ / "b"));
}

TEST_F(FtpKlientTest, AConnectionDroppedMidFileFailsTheTransfer) {
  test::dateiAnlegen(home_ / "gross.bin", muster(200000));
  // The server breaks off after 50000 of 200000 bytes. In FTP's stream mode a closed data
  // connection also marks the normal end of a file, so the client must not take the close alone
  // for success.
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.abschneiden = {{"gross.bin", 50000}}; return o; }());
  FtpKlient ftp(server.konto(), FtpZeitlimits{5s, 5s});
  const auto e = ftp.holen("gross.bin", lokal_ / "gross.bin", FtpArt::Binaer);
  EXPECT_FALSE(e);
  EXPECT_FALSE(e.fehler.empty());
}

TEST_F(FtpKlientTest, ReplacingAFileKeepsTheOldOneWholeWhenTheStoreFails) {
  test::dateiAnlegen(home_ / "Liste", "alt\r\n");
  test::dateiAnlegen(lokal_ / "neu", "neu\r\n");
  {
    // The block ends the first server and client before a second server, with other options,
    // starts on the same folder.
    TestFtpServer server(home_.path());
    FtpKlient ftp(server.konto());
    ASSERT_TRUE(ftp.ersetzen(lokal_ / "neu", "Liste", FtpArt::Binaer));
    EXPECT_EQ(lies(home_ / "Liste"), "neu\r\n");
    ASSERT_TRUE(ftp.ersetzen(lokal_ / "neu", "Neu angelegt", FtpArt::Binaer));
    EXPECT_EQ(lies(home_ / "Neu angelegt"), "neu\r\n");
    EXPECT_FALSE(ftp.ersetzen(lokal_ / "neu", "a/b", FtpArt::Binaer));
  }
  test::dateiAnlegen(lokal_ / "neu", "kaputt");
  // Only names with \".tmp\" are refused. The replacement fails because it is stored under such a
  // temporary name first; an upload straight to \"Liste\" would get through and overwrite the old
  // content.
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.ablegenVerweigern = {".tmp"}; return o; }());
  FtpKlient ftp(server.konto());
  EXPECT_FALSE(ftp.ersetzen(lokal_ / "neu", "Liste", FtpArt::Binaer));
  EXPECT_EQ(lies(home_ / "Liste"), "neu\r\n");
  std::size_t dateien = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home_.path())) ++dateien;
  // The two are \"Liste\" and \"Neu angelegt\", both left by the first block.
  EXPECT_EQ(dateien, 2u);  // no temporary file left behind
}

TEST_F(FtpKlientTest, AStalledTransferEndsAtTheInactivityLimitOrWhenCancelled) {
  test::dateiAnlegen(home_ / "steht.bin", muster(1000));
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.haengen = {"steht.bin"}; return o; }());
  {
    // The second limit, 1 s without data, is the one that must end this transfer; the 30 s bound
    // below is loose so that a slow machine does not fail the test.
    FtpKlient ftp(server.konto(), FtpZeitlimits{5s, 1s});
    const auto start = Uhr::now();
    EXPECT_FALSE(ftp.holen("steht.bin", lokal_ / "a", FtpArt::Binaer));
    EXPECT_LT(Uhr::now() - start, 30s);
  }
  // With 120 s of allowed silence, only the cancel can end the transfer within the 60 s checked
  // below. Connecting beforehand lets the 300 ms delay run against the transfer instead of the
  // login.
  FtpKlient ftp(server.konto(), FtpZeitlimits{5s, 120s});
  ASSERT_TRUE(ftp.verbinden());
  std::thread abbruch([&] {
    std::this_thread::sleep_for(300ms);
    ftp.abbrechen();
  });
  const auto start = Uhr::now();
  const auto e = ftp.holen("steht.bin", lokal_ / "b", FtpArt::Binaer);
  // Joined before the ASSERT below, which may return early: destroying a thread that is still
  // joinable terminates the program.
  abbruch.join();
  EXPECT_TRUE(e.abgebrochen);
  EXPECT_LT(Uhr::now() - start, 60s);
  EXPECT_TRUE(ftp.groesse("steht.bin") == std::nullopt) << "a cancelled client stays cancelled";
  // Connecting anew is what lifts the cancelled state; the size query then works again on the same
  // object.
  ASSERT_TRUE(ftp.verbinden());
  EXPECT_EQ(ftp.groesse("steht.bin"), 1000);
}

TEST_F(FtpKlientTest, AServerThatNeverGreetsEndsAtTheConnectLimit) {
  // Nothing ever accepts on this socket. The kernel completes the TCP handshake from the listen
  // backlog, so the connect itself succeeds and the client is left waiting for a greeting.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t laenge = sizeof a;
  // The port was left at 0, so the kernel picked a free one at bind; it is read back here for the
  // account.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &laenge);
  FtpKonto konto;
  konto.host = "127.0.0.1";
  konto.port = ntohs(a.sin_port);
  FtpKlient ftp(konto, FtpZeitlimits{1s, 1s});
  const auto start = Uhr::now();
  EXPECT_FALSE(ftp.verbinden());
  EXPECT_LT(Uhr::now() - start, 30s);
  close(s);
}

TEST_F(FtpKlientTest, ExplicitTlsIsUsedWhenTheAccountAsksAndTheCertificateIsChecked) {
  test::dateiAnlegen(home_ / "geheim.txt", "vertraulich");
  TestFtpServer server(home_.path(), [] { TestFtpOptionen o; o.tls = true; return o; }());
  FtpKlient ftp(server.konto());
  std::string text;
  ASSERT_TRUE(ftp.holenText("geheim.txt", text, FtpArt::Binaer)) << ftp.holenText("geheim.txt", text, FtpArt::Binaer).fehler;
  EXPECT_EQ(text, "vertraulich");
  test::dateiAnlegen(lokal_ / "hoch", "hoch geladen");
  ASSERT_TRUE(ftp.ablegen(lokal_ / "hoch", "hoch.txt", FtpArt::Binaer));
  EXPECT_EQ(lies(home_ / "hoch.txt"), "hoch geladen");

  // Without the CA file the server's certificate cannot be verified, and the connect must fail
  // instead of going on unverified.
  auto ohneCa = server.konto();
  ohneCa.caDatei.clear();
  FtpKlient fremd(ohneCa);
  EXPECT_FALSE(fremd.verbinden());
  // The opposite case: a client that does not ask for TLS gets no file from a server set up for
  // it.
  auto klartext = server.konto();
  klartext.tls = false;
  FtpKlient offen(klartext);
  EXPECT_FALSE(offen.holenText("geheim.txt", text, FtpArt::Binaer));
}

}  // namespace
}  // namespace zelvarin::platform
