#pragma once
// A small blocking HTTP client over libcurl. One client is one connection
// cache and one cookie store; it serves one request at a time (callers on
// several threads take turns). Every request is bounded by a connect time-out
// and a total time-out, so a hanging server never holds the caller longer,
// and `abbrechen` ends it sooner (a window that closes waits for no server).
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zelvarin::platform {

struct HttpZeitlimits {
  std::chrono::milliseconds verbinden{30000};  // name lookup and TCP connect
  std::chrono::milliseconds gesamt{60000};     // the whole request
};

struct HttpAntwort {
  bool ok = false;      // a reply with a 2xx status arrived whole
  long status = 0;      // the HTTP status, 0 without a reply
  std::string koerper;  // the reply's body as received
  std::string fehler;   // why not ok (German), empty when ok
};

class HttpKlient {
 public:
  HttpKlient();
  ~HttpKlient();
  HttpKlient(const HttpKlient&) = delete;
  HttpKlient& operator=(const HttpKlient&) = delete;

  // POSTs an empty URL-encoded form to `url` (http or https only) with the
  // header Accept "text/html, */*". Redirects are not followed. A body above
  // `kMaxKoerper` bytes ends the request as failed.
  HttpAntwort post(const std::string& url, const HttpZeitlimits& limits = {});

  // Ends the running request within about a second (libcurl asks its
  // progress callback at least that often) and fails every later one at
  // once, with `kAbgebrochen`. Any thread; for the close of its owner.
  void abbrechen() { abgebrochen_.store(true); }
  bool abgebrochen() const { return abgebrochen_.load(); }

  static constexpr std::size_t kMaxKoerper = 1 << 20;
  static constexpr std::string_view kAbgebrochen = "Die HTTP-Anfrage wurde abgebrochen.";

 private:
  std::atomic<bool> abgebrochen_{false};
  std::mutex m_;
  void* curl_ = nullptr;  // CURL*, kept so connections and cookies persist
};

// Percent-encodes a text for a query value (RFC 3986 unreserved characters
// stay as they are).
std::string urlKodieren(std::string_view text);

}  // namespace zelvarin::platform
