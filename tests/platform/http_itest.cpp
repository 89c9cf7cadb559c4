/*
 * Starts a request on a second thread against a local server that drips its reply, aborts it from
 * the test thread, and checks that both this request and the next one fail with the abort error.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <future>

#include "support/TestHttpServer.h"

namespace zelvarin::platform {
namespace {

using test::TestHttpAnfrage;
using test::TestHttpAntwort;

TEST(HttpKlient, AnAbortEndsARequestThatDripsAndFailsEveryLaterOneWithoutAsking) {
  test::TestHttpServer server([](const TestHttpAnfrage&) { return TestHttpAntwort{TestHttpAntwort::Art::Troepfeln, 200, ""}; });
  HttpKlient klient;
  // Limits far above the test's own bound: only the abort can end it in time.
  const HttpZeitlimits lang{std::chrono::seconds(60), std::chrono::seconds(120)};
  auto anfrage = std::async(std::launch::async, [&] { return klient.post("http://" + server.adresse() + "/", lang); });

  // Waits until the server has seen the request, for at most 10 s; an abort before that would not
  // test a running transfer.
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.anfragen().empty() && std::chrono::steady_clock::now() < bis)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.anfragen().size(), 1u);
  // The body is dripping now; the client sits in its transfer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A zero wait only asks for the state: timeout means post is still blocked, so the abort below
  // is what ends it.
  EXPECT_EQ(anfrage.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  klient.abbrechen();
  ASSERT_EQ(anfrage.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const HttpAntwort a = anfrage.get();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.fehler, HttpKlient::kAbgebrochen);

  const HttpAntwort spaeter = klient.post("http://" + server.adresse() + "/", lang);
  EXPECT_FALSE(spaeter.ok);
  EXPECT_EQ(spaeter.fehler, HttpKlient::kAbgebrochen);
  // Still one request: the second post failed in the client without reaching the server.
  EXPECT_EQ(server.anfragen().size(), 1u);
}

}  // namespace
}  // namespace zelvarin::platform
