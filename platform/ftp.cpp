#include "platform/ftp.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/http.h"
#include "platform/text.h"

namespace zelvarin::platform {
namespace {

void curlEinmalAufsetzen() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) throw std::runtime_error("libcurl kann nicht initialisiert werden.");
}

CURL* neuerHenkel() {
  curlEinmalAufsetzen();
  CURL* c = curl_easy_init();
  if (!c) throw std::runtime_error("Der FTP-Client kann nicht angelegt werden.");
  return c;
}

long sekundenAufgerundet(std::chrono::milliseconds ms) {
  return std::max<long>(1, static_cast<long>((ms.count() + 999) / 1000));
}

struct DateiSchliesser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using Datei = std::unique_ptr<std::FILE, DateiSchliesser>;

std::vector<std::string> pfadTeile(std::string_view pfad) {
  std::vector<std::string> teile;
  std::size_t start = 0;
  while (start <= pfad.size()) {
    const std::size_t ende = std::min(pfad.find('/', start), pfad.size());
    if (ende > start) teile.emplace_back(pfad.substr(start, ende - start));
    start = ende + 1;
  }
  return teile;
}

}  // namespace

bool ftpNameErlaubt(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What one libcurl call needs beyond the common options.
struct FtpKlient::Anfrage {
  std::string url;
  bool nurBefehle = false;  // NOBODY: log in, CWD, quote commands, no transfer
  curl_slist* kommandos = nullptr;
  // Download sink or upload source.
  std::FILE* ziel = nullptr;
  std::string* text = nullptr;
  std::size_t textGrenze = 0;
  bool textZuGross = false;
  std::FILE* quelle = nullptr;
  std::int64_t quellGroesse = -1;
  FtpArt art = FtpArt::Binaer;
  const FtpFortschritt* fortschritt = nullptr;
  FtpKlient* klient = nullptr;
  ~Anfrage() { curl_slist_free_all(kommandos); }
};

namespace {

size_t inDatei(char* daten, size_t groesse, size_t anzahl, void* nutzer) {
  auto* a = static_cast<std::FILE*>(nutzer);
  return std::fwrite(daten, 1, groesse * anzahl, a);
}

size_t ausDatei(char* daten, size_t groesse, size_t anzahl, void* nutzer) {
  auto* f = static_cast<std::FILE*>(nutzer);
  const size_t n = std::fread(daten, 1, groesse * anzahl, f);
  if (n == 0 && std::ferror(f)) return CURL_READFUNC_ABORT;
  return n;
}

}  // namespace

FtpKlient::FtpKlient(FtpKonto konto, FtpZeitlimits limits)
    : konto_(std::move(konto)), limits_(limits), curl_(neuerHenkel()) {}

FtpKlient::~FtpKlient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

std::string FtpKlient::url(std::string_view datei, bool ordner) const {
  std::string host = konto_.host;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string u = "ftp://" + host + ":" + std::to_string(konto_.port) + "/";
  for (const auto& teil : pfad_) u += urlKodieren(teil) + "/";
  if (!datei.empty()) u += urlKodieren(datei);
  if (ordner && !datei.empty()) u += "/";
  return u;
}

std::string FtpKlient::absolut(std::string_view name) const {
  std::string p = einstieg_;
  for (const auto& teil : pfad_) {
    if (p.empty() || p.back() != '/') p += '/';
    p += teil;
  }
  if (!name.empty()) {
    if (p.empty() || p.back() != '/') p += '/';
    p += name;
  }
  return p;
}

std::string FtpKlient::aktuellerOrdner() const {
  std::lock_guard lock(mutex_);
  return absolut("");
}

FtpErgebnis FtpKlient::ausfuehren(Anfrage& a) {
  FtpErgebnis e;
  if (abbrechen_.load()) {
    e.abgebrochen = true;
    e.fehler = "Die FTP-Übertragung wurde abgebrochen.";
    return e;
  }
  CURL* c = static_cast<CURL*>(curl_);
  // A reset keeps the open control connection; every option is set anew.
  curl_easy_reset(c);
  char fehlerText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehlerText);
  curl_easy_setopt(c, CURLOPT_URL, a.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERNAME, konto_.benutzer.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, konto_.passwort.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.verbinden.count()));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, sekundenAufgerundet(limits_.inaktiv));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, sekundenAufgerundet(limits_.inaktiv));
  curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);  // passive
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  if (konto_.tls) {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!konto_.caDatei.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, konto_.caDatei.c_str());
  }
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, a.art == FtpArt::Ascii ? 1L : 0L);
  if (a.kommandos) curl_easy_setopt(c, CURLOPT_QUOTE, a.kommandos);
  if (a.nurBefehle) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);

  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &a);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION,
                   +[](void* nutzer, curl_off_t dlGesamt, curl_off_t dlJetzt, curl_off_t ulGesamt,
                       curl_off_t ulJetzt) -> int {
                     auto* an = static_cast<Anfrage*>(nutzer);
                     if (an->klient->abbrechen_.load()) return 1;
                     if (an->fortschritt && *an->fortschritt) {
                       if (an->quelle)
                         (*an->fortschritt)(ulJetzt, an->quellGroesse);
                       else
                         (*an->fortschritt)(dlJetzt, dlGesamt > 0 ? dlGesamt : -1);
                     }
                     (void)ulGesamt;
                     return 0;
                   });
  // Nothing reaches standard output: replies without a sink are dropped.
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t g, size_t n, void*) -> size_t { return g * n; });
  if (a.ziel) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, inDatei);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, a.ziel);
  } else if (a.text) {
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t g, size_t n, void* nutzer) -> size_t {
      auto* an = static_cast<Anfrage*>(nutzer);
      if (an->text->size() + g * n > an->textGrenze) {
        an->textZuGross = true;
        return 0;
      }
      an->text->append(d, g * n);
      return g * n;
    });
  }
  if (a.quelle) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ausDatei);
    curl_easy_setopt(c, CURLOPT_READDATA, a.quelle);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(a.quellGroesse));
  }

  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    e.ok = true;
    verbunden_ = true;
    return e;
  }
  e.abgebrochen = rc == CURLE_ABORTED_BY_CALLBACK;
  e.fehltAufServer = rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_FTP_COULDNT_RETR_FILE ||
                     rc == CURLE_REMOTE_ACCESS_DENIED;
  if (e.abgebrochen) {
    e.fehler = "Die FTP-Übertragung wurde abgebrochen.";
  } else if (a.textZuGross) {
    e.fehler = "Die Datei auf dem FTP-Server ist zu groß.";
  } else {
    e.fehler = std::string("FTP-Fehler: ") + (fehlerText[0] ? fehlerText : curl_easy_strerror(rc));
    while (!e.fehler.empty() && (e.fehler.back() == '\n' || e.fehler.back() == '\r')) e.fehler.pop_back();
  }
  if (rc == CURLE_LOGIN_DENIED || rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT ||
      rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_USE_SSL_FAILED)
    verbunden_ = false;
  return e;
}

FtpErgebnis FtpKlient::verbinden() {
  std::lock_guard lock(mutex_);
  abbrechen_ = false;
  // A fresh handle, so the login is really made now (and checked) rather
  // than on an old connection.
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = neuerHenkel();
  verbunden_ = false;
  pfad_.clear();
  Anfrage a;
  a.klient = this;
  a.url = url("", false);
  a.nurBefehle = true;
  FtpErgebnis e = ausfuehren(a);
  if (!e) return e;
  const char* eintritt = nullptr;
  if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_FTP_ENTRY_PATH, &eintritt) == CURLE_OK && eintritt &&
      *eintritt)
    einstieg_ = eintritt;
  else
    einstieg_ = "/";
  return e;
}

void FtpKlient::trennen() {
  std::lock_guard lock(mutex_);
  curl_easy_cleanup(static_cast<CURL*>(curl_));  // sends QUIT on an open connection
  curl_ = neuerHenkel();
  verbunden_ = false;
  pfad_.clear();
}

namespace {
FtpErgebnis nameAbgelehnt() {
  FtpErgebnis e;
  e.fehler = "Ungültiger Name für den FTP-Server.";
  return e;
}
}  // namespace

FtpErgebnis FtpKlient::ordnerWechseln(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  std::vector<std::string> neu = name.front() == '/' ? std::vector<std::string>{} : pfad_;
  for (auto& teil : pfadTeile(name)) {
    if (teil == ".") continue;
    if (teil == "..") {
      if (!neu.empty()) neu.pop_back();
      continue;
    }
    neu.push_back(std::move(teil));
  }
  // Test the folder by changing into it on the server (CWD per folder).
  const auto alt = std::exchange(pfad_, neu);
  Anfrage a;
  a.klient = this;
  a.url = url("", false);
  a.nurBefehle = true;
  FtpErgebnis e = ausfuehren(a);
  if (!e) pfad_ = alt;
  return e;
}

FtpErgebnis FtpKlient::befehle(const std::vector<std::string>& kommandos) {
  Anfrage a;
  a.klient = this;
  // The commands name absolute paths, so they don't depend on the folder the
  // connection was left in; the URL is the login folder.
  const auto gemerkt = std::exchange(pfad_, {});
  a.url = url("", false);
  pfad_ = gemerkt;
  a.nurBefehle = true;
  for (const auto& k : kommandos) a.kommandos = curl_slist_append(a.kommandos, k.c_str());
  return ausfuehren(a);
}

FtpErgebnis FtpKlient::ordnerAnlegen(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  return befehle({"MKD " + absolut(name)});
}

FtpErgebnis FtpKlient::loeschen(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  return befehle({"DELE " + absolut(name)});
}

FtpErgebnis FtpKlient::ersetzen(const std::filesystem::path& quelle, std::string_view name, FtpArt art) {
  if (!ftpNameErlaubt(name) || name.find('/') != std::string_view::npos) return nameAbgelehnt();
  static std::atomic<unsigned> zaehler{0};
  const std::string temp = "." + std::string(name) + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(zaehler.fetch_add(1)) + ".tmp";
  FtpErgebnis e = ablegen(quelle, temp, art);
  if (!e) {
    if (!e.abgebrochen) loeschen(temp);
    return e;
  }
  e = umbenennen(temp, name);
  if (!e && !e.abgebrochen && loeschen(name)) e = umbenennen(temp, name);
  if (!e && !e.abgebrochen) loeschen(temp);
  return e;
}

FtpErgebnis FtpKlient::umbenennen(std::string_view alt, std::string_view neu) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(alt) || !ftpNameErlaubt(neu)) return nameAbgelehnt();
  return befehle({"RNFR " + absolut(alt), "RNTO " + absolut(neu)});
}

FtpErgebnis FtpKlient::liste(std::vector<FtpEintrag>& eintraege) {
  std::lock_guard lock(mutex_);
  std::string text;
  Anfrage a;
  a.klient = this;
  a.url = url("", false);
  a.text = &text;
  a.textGrenze = 64u << 20;
  a.art = FtpArt::Ascii;
  FtpErgebnis e = ausfuehren(a);
  eintraege.clear();
  if (!e) return e;
  const auto heute = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t ende = text.find('\n', start);
    if (ende == std::string::npos) ende = text.size();
    std::string_view zeile(text.data() + start, ende - start);
    if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
    if (auto eintrag = ftpListenzeileLesen(zeile, heute)) eintraege.push_back(std::move(*eintrag));
    start = ende + 1;
  }
  return e;
}

FtpErgebnis FtpKlient::holen(std::string_view name, const std::filesystem::path& ziel, FtpArt art,
                             const FtpFortschritt& fortschritt) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  Datei datei(std::fopen(ziel.c_str(), "wb"));
  if (!datei) {
    FtpErgebnis e;
    e.fehler = "Die Datei " + ziel.string() + " kann nicht angelegt werden.";
    return e;
  }
  Anfrage a;
  a.klient = this;
  a.url = url(name, false);
  a.ziel = datei.get();
  a.art = art;
  a.fortschritt = &fortschritt;
  FtpErgebnis e = ausfuehren(a);
  if (std::fflush(datei.get()) != 0 && e.ok) {
    e.ok = false;
    e.fehler = "Die Datei " + ziel.string() + " kann nicht geschrieben werden.";
  }
  return e;
}

FtpErgebnis FtpKlient::holenText(std::string_view name, std::string& inhalt, FtpArt art, std::size_t hoechstens) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  inhalt.clear();
  Anfrage a;
  a.klient = this;
  a.url = url(name, false);
  a.text = &inhalt;
  a.textGrenze = hoechstens;
  a.art = art;
  return ausfuehren(a);
}

FtpErgebnis FtpKlient::ablegen(const std::filesystem::path& quelle, std::string_view name, FtpArt art,
                               const FtpFortschritt& fortschritt) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return nameAbgelehnt();
  std::error_code fc;
  const auto groesse = std::filesystem::file_size(quelle, fc);
  Datei datei(fc ? nullptr : std::fopen(quelle.c_str(), "rb"));
  if (!datei) {
    FtpErgebnis e;
    e.fehler = "Die Datei " + quelle.string() + " kann nicht gelesen werden.";
    return e;
  }
  Anfrage a;
  a.klient = this;
  a.url = url(name, false);
  a.quelle = datei.get();
  a.quellGroesse = static_cast<std::int64_t>(groesse);
  a.art = art;
  a.fortschritt = &fortschritt;
  return ausfuehren(a);
}

std::optional<std::int64_t> FtpKlient::groesse(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!ftpNameErlaubt(name)) return std::nullopt;
  Anfrage a;
  a.klient = this;
  a.url = url(name, false);
  a.nurBefehle = true;
  if (!ausfuehren(a)) return std::nullopt;
  curl_off_t laenge = -1;
  if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge) != CURLE_OK ||
      laenge < 0)
    return std::nullopt;
  return static_cast<std::int64_t>(laenge);
}

namespace {

struct Wort {
  std::string_view text;
  std::size_t ende;  // offset after the word in the line
};

// The first `anzahl` blank-separated words of the line (fewer when it ends).
std::vector<Wort> woerter(std::string_view zeile, std::size_t anzahl) {
  std::vector<Wort> w;
  std::size_t i = 0;
  while (w.size() < anzahl) {
    while (i < zeile.size() && (zeile[i] == ' ' || zeile[i] == '\t')) ++i;
    if (i >= zeile.size()) break;
    const std::size_t start = i;
    while (i < zeile.size() && zeile[i] != ' ' && zeile[i] != '\t') ++i;
    w.push_back({zeile.substr(start, i - start), i});
  }
  return w;
}

std::optional<std::int64_t> zahl(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return n;
}

int monat(std::string_view s) {
  static constexpr std::array<std::string_view, 12> namen{"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() != 3) return 0;
  std::string klein;
  for (char ch : s) klein += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  for (std::size_t i = 0; i < namen.size(); ++i)
    if (klein == namen[i]) return static_cast<int>(i + 1);
  return 0;
}

std::optional<std::chrono::sys_seconds> zeitpunkt(int jahr, int mon, int tag, int stunde, int minute) {
  using namespace std::chrono;
  const year_month_day ymd{year{jahr}, month{static_cast<unsigned>(mon)}, day{static_cast<unsigned>(tag)}};
  if (!ymd.ok() || stunde < 0 || stunde > 23 || minute < 0 || minute > 59) return std::nullopt;
  return sys_seconds{sys_days{ymd}} + hours{stunde} + minutes{minute};
}

// "HH:MM" -> hours and minutes.
std::optional<std::pair<int, int>> uhrzeit(std::string_view s) {
  const auto doppel = s.find(':');
  if (doppel == std::string_view::npos) return std::nullopt;
  auto h = zahl(s.substr(0, doppel)), m = zahl(s.substr(doppel + 1));
  if (!h || !m) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(*h), static_cast<int>(*m)};
}

std::optional<FtpEintrag> unixZeile(std::string_view zeile, std::chrono::sys_days heute) {
  static constexpr std::string_view arten = "-dlbcps";
  if (zeile.size() < 10 || arten.find(zeile[0]) == std::string_view::npos) return std::nullopt;
  // Owner and group are optional on some servers: the date starts at the
  // first month name that follows a size.
  const auto w = woerter(zeile, 9);
  for (std::size_t i = 2; i + 2 < w.size(); ++i) {
    const int mon = monat(w[i].text);
    const auto groesse = zahl(w[i - 1].text);
    const auto tag = zahl(w[i + 1].text);
    if (!mon || !groesse || !tag) continue;
    if (w[i + 2].ende >= zeile.size()) return std::nullopt;
    FtpEintrag e;
    e.name = std::string(zeile.substr(w[i + 2].ende + 1));  // one blank before the name, the rest is the name
    e.groesse = *groesse;
    e.ordner = zeile[0] == 'd';
    if (zeile[0] == 'l') {
      const auto pfeil = e.name.find(" -> ");
      if (pfeil != std::string::npos) e.name.resize(pfeil);
    }
    const std::string_view zeitText = w[i + 2].text;
    if (auto hm = uhrzeit(zeitText)) {
      // A recent date without a year: this year, unless that lies ahead.
      using namespace std::chrono;
      int jahr = static_cast<int>(year_month_day{heute}.year());
      e.datum = zeitpunkt(jahr, mon, static_cast<int>(*tag), hm->first, hm->second);
      if (e.datum && *e.datum > sys_seconds{heute + days{1}})
        e.datum = zeitpunkt(jahr - 1, mon, static_cast<int>(*tag), hm->first, hm->second);
    } else if (auto jahr = zahl(zeitText); jahr && zeitText.size() == 4) {
      e.datum = zeitpunkt(static_cast<int>(*jahr), mon, static_cast<int>(*tag), 0, 0);
    } else {
      continue;
    }
    if (!e.datum) return std::nullopt;
    if (e.name.empty() || e.name == "." || e.name == "..") return std::nullopt;
    return e;
  }
  return std::nullopt;
}

std::optional<FtpEintrag> dosZeile(std::string_view zeile) {
  const auto w = woerter(zeile, 3);
  if (w.size() < 3) return std::nullopt;
  // Date MM-DD-YY or MM-DD-YYYY.
  const std::string_view d = w[0].text;
  if (d.size() != 8 && d.size() != 10) return std::nullopt;
  if (d[2] != '-' || d[5] != '-') return std::nullopt;
  auto mon = zahl(d.substr(0, 2)), tag = zahl(d.substr(3, 2)), jahr = zahl(d.substr(6));
  if (!mon || !tag || !jahr) return std::nullopt;
  std::int64_t j = *jahr;
  if (d.size() == 8) j += j < 70 ? 2000 : 1900;
  // Time HH:MM with an optional AM/PM.
  std::string_view t = w[1].text;
  int zuschlag = -1;  // -1: 24-hour clock
  if (t.size() > 2) {
    const std::string_view am = t.substr(t.size() - 2);
    if (am == "AM" || am == "am") zuschlag = 0;
    if (am == "PM" || am == "pm") zuschlag = 12;
    if (zuschlag >= 0) t.remove_suffix(2);
  }
  auto hm = uhrzeit(t);
  if (!hm) return std::nullopt;
  int stunde = hm->first;
  if (zuschlag >= 0) {
    if (stunde < 1 || stunde > 12) return std::nullopt;
    stunde = stunde % 12 + zuschlag;
  }
  FtpEintrag e;
  e.datum = zeitpunkt(static_cast<int>(j), static_cast<int>(*mon), static_cast<int>(*tag), stunde, hm->second);
  if (!e.datum) return std::nullopt;
  if (w[2].text == "<DIR>") {
    e.ordner = true;
  } else if (auto g = zahl(w[2].text)) {
    e.groesse = *g;
  } else {
    return std::nullopt;
  }
  std::size_t start = w[2].ende;
  while (start < zeile.size() && zeile[start] == ' ') ++start;
  e.name = std::string(zeile.substr(start));
  if (e.name.empty() || e.name == "." || e.name == "..") return std::nullopt;
  return e;
}

}  // namespace

std::optional<FtpEintrag> ftpListenzeileLesen(std::string_view zeile, std::chrono::sys_days heute) {
  if (zeile.empty()) return std::nullopt;
  if (zeile[0] >= '0' && zeile[0] <= '9') return dosZeile(zeile);
  return unixZeile(zeile, heute);
}

std::optional<std::filesystem::path> ftpLokalerPfad(const std::filesystem::path& ordner, std::string_view name) {
  auto teil = NamensteilBereinigen(name);
  if (!teil) return std::nullopt;
  return ordner / *teil;
}

}  // namespace zelvarin::platform
