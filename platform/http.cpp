#include "platform/http.h"

#include <curl/curl.h>

#include <stdexcept>

namespace zelvarin::platform {
namespace {

// libcurl's global set-up is not thread-safe; it runs once, before the first
// handle of the process.
void curlEinmalAufsetzen() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) throw std::runtime_error("libcurl kann nicht initialisiert werden.");
}

struct Empfang {
  std::string* ziel;
  bool zuGross = false;
};

size_t koerperEmpfangen(char* daten, size_t groesse, size_t anzahl, void* nutzer) {
  auto* e = static_cast<Empfang*>(nutzer);
  const size_t n = groesse * anzahl;
  if (e->ziel->size() + n > HttpKlient::kMaxKoerper) {
    e->zuGross = true;
    return 0;  // makes curl end the transfer with an error
  }
  e->ziel->append(daten, n);
  return n;
}

// libcurl's progress callback: a non-zero result ends the transfer.
int weiterOderAbbrechen(void* nutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(nutzer)->load() ? 1 : 0;
}

}  // namespace

HttpKlient::HttpKlient() {
  curlEinmalAufsetzen();
  curl_ = curl_easy_init();
  if (!curl_) throw std::runtime_error("Der HTTP-Client kann nicht angelegt werden.");
  // Cookies kept in memory for the client's life. Set once: libcurl keeps a
  // list of cookie files that grows with every setting.
  curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_COOKIEFILE, "");
}

HttpKlient::~HttpKlient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpAntwort HttpKlient::post(const std::string& url, const HttpZeitlimits& limits) {
  std::lock_guard lock(m_);
  CURL* c = static_cast<CURL*>(curl_);
  HttpAntwort antwort;
  if (abgebrochen_.load()) {
    antwort.fehler = kAbgebrochen;
    return antwort;
  }
  Empfang empfang{&antwort.koerper};

  // Every option of a request is set anew, so nothing of an earlier one stays.
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM, safe on any thread
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.verbinden.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.gesamt.count()));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
  curl_slist* kopf = curl_slist_append(nullptr, "Accept: text/html, */*");
  kopf = curl_slist_append(kopf, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, kopf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, koerperEmpfangen);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &empfang);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, weiterOderAbbrechen);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abgebrochen_);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(kopf);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &antwort.status);
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    antwort.fehler = kAbgebrochen;
  } else if (rc != CURLE_OK) {
    antwort.fehler = empfang.zuGross ? "Die Antwort des Servers ist zu groß."
                                     : std::string("HTTP-Anfrage fehlgeschlagen: ") + curl_easy_strerror(rc);
  } else if (antwort.status < 200 || antwort.status > 299) {
    antwort.fehler = "Der Server antwortete mit dem Status " + std::to_string(antwort.status) + ".";
  } else {
    antwort.ok = true;
  }
  return antwort;
}

std::string urlKodieren(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    const bool frei = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                      ch == '-' || ch == '.' || ch == '_' || ch == '~';
    if (frei) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 0xF];
    }
  }
  return out;
}

}  // namespace zelvarin::platform
