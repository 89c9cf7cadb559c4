// Name lookup and address choice of the client stream, against loopback
// listeners and a resolver the test controls.
#include "platform/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "support/TestNewsServer.h"

namespace zelvarin::platform {
namespace {

using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

NetAdresse loopback(const std::string& port) {
  NetAdresse a;
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::memcpy(&a.adresse, &v4, sizeof v4);
  a.laenge = sizeof v4;
  a.familie = AF_INET;
  a.typ = SOCK_STREAM;
  return a;
}

// A resolver that hangs like one whose DNS server is gone, until the test ends.
// The state is shared, so a lookup the stream gave up on may outlive the test.
struct Haenger {
  struct Zustand {
    std::mutex m;
    std::condition_variable cv;
    bool frei = false;
    std::atomic<int> aufrufe{0};
  };
  std::shared_ptr<Zustand> z = std::make_shared<Zustand>();
  ~Haenger() {
    std::lock_guard lock(z->m);
    z->frei = true;
    z->cv.notify_all();
  }
  NetAufloeser aufloeser() const {
    return [z = z](const std::string&, const std::string&, std::vector<NetAdresse>&) {
      ++z->aufrufe;
      std::unique_lock lock(z->m);
      z->cv.wait(lock, [&] { return z->frei; });
      return EAI_AGAIN;
    };
  }
};

NetFehlerArt fehlerArt(NetStream& s, const std::string& host, const std::string& port,
                       NetZeitlimits limits) {
  try {
    s.verbinden(host, port, limits);
  } catch (const NetFehler& f) {
    return f.art();
  }
  ADD_FAILURE() << "verbinden gelang";
  return NetFehlerArt::Sonstiges;
}

TEST(NetLookup, AHangingLookupEndsAtTheConnectDeadline) {
  Haenger haenger;
  NetStream s;
  s.setzeAufloeser(haenger.aufloeser());
  auto start = Uhr::now();
  EXPECT_EQ(fehlerArt(s, "news.example", "119", {300ms, 2000ms}), NetFehlerArt::Zeitueberschreitung);
  auto dauer = Uhr::now() - start;
  EXPECT_GE(dauer, 250ms);
  EXPECT_LT(dauer, 2s);
  EXPECT_FALSE(s.offen());
}

TEST(NetLookup, AnAbortEndsAHangingLookupAtOnceAndTheStreamConnectsAgain) {
  Haenger haenger;
  test::TestNewsServer server;
  NetStream s;
  s.setzeAufloeser(haenger.aufloeser());
  std::thread abbrecher([&] {
    for (int i = 0; i < 500 && haenger.z->aufrufe.load() == 0; ++i) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    s.abbrechen();
  });
  auto start = Uhr::now();
  EXPECT_EQ(fehlerArt(s, "news.example", "119", {30s, 30s}), NetFehlerArt::Abgebrochen);
  EXPECT_LT(Uhr::now() - start, 3s);
  abbrecher.join();
  EXPECT_TRUE(s.abgebrochen());

  // The abandoned lookup is still hanging; a new one must not wait for it.
  s.schliessen();
  std::string port = server.port();
  s.setzeAufloeser([port](const std::string&, const std::string&, std::vector<NetAdresse>& ziel) {
    ziel.push_back(loopback(port));
    return 0;
  });
  s.verbinden("news.example", "119", {2s, 2s});
  EXPECT_TRUE(s.offen());
}

TEST(NetLookup, ResolverFailuresAndNumericHosts) {
  test::TestNewsServer server;
  struct Fall {
    int rc;
    NetFehlerArt art;
  } faelle[] = {{EAI_NONAME, NetFehlerArt::NameUnbekannt},
                {0, NetFehlerArt::NameUnbekannt},  // an answer without addresses
                {EAI_SERVICE, NetFehlerArt::Sonstiges}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.rc);
    NetStream s;
    s.setzeAufloeser([rc = f.rc](const std::string&, const std::string&, std::vector<NetAdresse>&) {
      return rc;
    });
    EXPECT_EQ(fehlerArt(s, "news.example", "119", {2s, 2s}), f.art);
  }

  // Numeric addresses never reach the resolver, which would hang here.
  Haenger haenger;
  NetStream s;
  s.setzeAufloeser(haenger.aufloeser());
  s.verbinden("127.0.0.1", server.port(), {2s, 2s});
  EXPECT_TRUE(s.offen());
  EXPECT_EQ(haenger.z->aufrufe.load(), 0);
}

TEST(NetConnect, AnAddressThatDropsTheConnectLeavesTimeForTheNext) {
  test::VolleWarteschlange voll;
  test::TestNewsServer server;
  std::string stumm = voll.port(), gut = server.port();
  NetStream s;
  s.setzeAufloeser([stumm, gut](const std::string&, const std::string&, std::vector<NetAdresse>& ziel) {
    ziel.push_back(loopback(stumm));
    ziel.push_back(loopback(gut));
    return 0;
  });
  auto start = Uhr::now();
  s.verbinden("news.example", "119", {4s, 2s});
  auto dauer = Uhr::now() - start;
  EXPECT_TRUE(s.offen());
  EXPECT_GE(dauer, 1500ms);  // the first address had its share
  EXPECT_LT(dauer, 4s);
  char puffer[64];
  EXPECT_GT(s.lesen(puffer, sizeof puffer), 0u);  // the banner of the working server

  // Alone, the silent address still ends at the overall limit.
  s.schliessen();
  s.setzeAufloeser([stumm](const std::string&, const std::string&, std::vector<NetAdresse>& ziel) {
    ziel.push_back(loopback(stumm));
    return 0;
  });
  start = Uhr::now();
  EXPECT_EQ(fehlerArt(s, "news.example", "119", {300ms, 2s}), NetFehlerArt::Zeitueberschreitung);
  EXPECT_LT(Uhr::now() - start, 2s);
}

// A server that writes a reply in pieces waits for the acknowledgement of each
// piece; a client that answers what it reads makes the kernel hold that back.
TEST(NetRead, EveryReadLeavesTheConnectionAcknowledgingAtOnce) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    test::TestNewsServerOptionen optionen;
    optionen.tls = tls;
    test::TestNewsServer server(optionen);
    NetStream s;
    s.verbinden(server.host(), server.port(), {5s, 5s},
                tls ? std::make_shared<TlsKontext>(test::TestNewsServer::caDatei().string()) : nullptr);
    // Request and reply, again and again, as the lines talk: the kind of
    // connection on which the kernel starts to delay its acknowledgements.
    for (int runde = 0; runde < 8; ++runde) {
      SCOPED_TRACE("reply " + std::to_string(runde));
      if (runde > 0) s.schreiben("MODE READER\r\n");
      std::string antwort;
      char puffer[256];
      while (antwort.find("\r\n") == std::string::npos) {
        const std::size_t n = s.lesen(puffer, sizeof puffer);
        ASSERT_GT(n, 0u);
        antwort.append(puffer, n);
        EXPECT_TRUE(s.quittiertSofort());
      }
    }
  }
}

}  // namespace
}  // namespace zelvarin::platform
