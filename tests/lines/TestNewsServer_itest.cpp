// The wire form of the test server itself, read with a bare stream.
#include "support/TestNewsServer.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/net.h"

namespace zelvarin::test {
namespace {

// Reads up to and including the next `ende`; what comes after stays for the next call.
struct Leser {
  // Only a reference, so the stream must outlive the reader.
  platform::NetStream& s;
  std::string rest;
  // Searches `rest` before it reads, so replies that arrived together are handed out one by one.
  // When a read gives 0 bytes, the remainder comes back without `ende` and `rest` is emptied.
  std::string bis(std::string_view ende) {
    char puffer[4096];
    std::size_t pos;
    while ((pos = rest.find(ende)) == std::string::npos) {
      std::size_t n = s.lesen(puffer, sizeof puffer);
      if (n == 0) return std::exchange(rest, {});
      rest.append(puffer, n);
    }
    std::string teil = rest.substr(0, pos + ende.size());
    rest.erase(0, pos + ende.size());
    return teil;
  }
};

TEST(TestNewsServer, StuffsDotsOnTheWireForEveryArticleCommand) {
  TestNewsServer server;
  // The body has no final line break; the server has to add one before the closing dot line.
  server.artikel({"a@b", "Subject: s\r\n.X: y\r\n", ".eins\r\nzwei"});
  platform::NetStream s;
  s.verbinden(server.host(), server.port(), {std::chrono::seconds(2), std::chrono::seconds(2)});
  Leser l{s, {}};
  EXPECT_EQ(l.bis("\r\n"), "200 Zelvarin-Testserver bereit\r\n");
  s.schreiben("ARTICLE <a@b>\r\n");
  EXPECT_EQ(l.bis("\r\n.\r\n"), "220 0 <a@b>\r\nSubject: s\r\n..X: y\r\n\r\n..eins\r\nzwei\r\n.\r\n");
  // Three commands in one write, so their replies may arrive in one piece. The 430 reply has no
  // closing dot line and is read up to its line break only.
  s.schreiben("HEAD <a@b>\r\nBODY <a@b>\r\nBODY <x@y>\r\n");
  EXPECT_EQ(l.bis("\r\n.\r\n"), "221 0 <a@b>\r\nSubject: s\r\n..X: y\r\n.\r\n");
  EXPECT_EQ(l.bis("\r\n.\r\n"), "222 0 <a@b>\r\n..eins\r\nzwei\r\n.\r\n");
  EXPECT_EQ(l.bis("\r\n"), "430 No such article\r\n");
  s.schreiben("AUTHINFO USER nutzer\r\nAUTHINFO PASS geheim\r\nQUIT\r\n");
  EXPECT_EQ(l.bis("\r\n"), "381 PASS required\r\n");
  EXPECT_EQ(l.bis("\r\n"), "281 Authentication accepted\r\n");
  EXPECT_EQ(l.bis("\r\n"), "205 Bye\r\n");
  auto befehle = server.befehle();
  // Fatal on a mismatch, because the checks below index up to 6.
  ASSERT_EQ(befehle.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(befehle.begin(), befehle.begin() + 5),
            (std::vector<std::string>{"ARTICLE <a@b>", "HEAD <a@b>", "BODY <a@b>", "BODY <x@y>", "AUTHINFO USER nutzer"}));
  EXPECT_EQ(befehle[5].rfind("AUTHINFO PASS ", 0), 0u);
  EXPECT_EQ(befehle[5].find("geheim"), std::string::npos);  // the log never holds the password
  EXPECT_EQ(befehle[6], "QUIT");
  // The test has not closed `s`, so the count has to fall to 0 after QUIT alone.
  EXPECT_TRUE(server.warteBisOffen(0, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace zelvarin::test
