#include "services/NewsPost.h"

#include <cstdio>
#include <ctime>

#include "platform/text.h"

namespace zelvarin::services {

namespace {

std::string einzeilig(std::string_view wert) {
  std::string s(wert);
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

void zeileSchreiben(std::string& artikel, std::string_view zeile) { artikel.append(zeile).append("\r\n"); }

std::tm lokaleZeit(std::chrono::system_clock::time_point zeit) {
  std::time_t t = std::chrono::system_clock::to_time_t(zeit);
  std::tm lokal{};
  localtime_r(&t, &lokal);
  return lokal;
}

}  // namespace

std::string RfcDatum(std::chrono::system_clock::time_point zeit) {
  static constexpr const char* tage[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* monate[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm l = lokaleZeit(zeit);
  long versatz = l.tm_gmtoff / 60;
  char vorzeichen = versatz < 0 ? '-' : '+';
  if (versatz < 0) versatz = -versatz;
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", tage[l.tm_wday % 7], l.tm_mday,
                monate[l.tm_mon % 12], l.tm_year + 1900, l.tm_hour, l.tm_min, l.tm_sec, vorzeichen, versatz / 60,
                versatz % 60);
  return puffer;
}

std::string ArtikelBauen(const PostDaten& d, std::string_view messageId, std::string_view datum) {
  std::string a;
  a.reserve(d.text.size() + d.text.size() / 32 + 512);
  zeileSchreiben(a, "From: " + einzeilig(d.name) + " <" + einzeilig(d.email) + ">");
  zeileSchreiben(a, "Path: Zelvarin");
  zeileSchreiben(a, "Newsgroups: " + einzeilig(d.gruppe));
  zeileSchreiben(a, "Subject: " + einzeilig(d.betreff));
  zeileSchreiben(a, "Message-ID: " + einzeilig(messageId));
  zeileSchreiben(a, "Date: " + einzeilig(datum));
  if (d.antwort) zeileSchreiben(a, "References: " + einzeilig(d.references));
  zeileSchreiben(a, "X-Newsreader:  Zelvarin");
  if (!d.antwort) zeileSchreiben(a, "X-NoArchive: yes");
  zeileSchreiben(a, "Organization: Brova Ltd.");
  zeileSchreiben(a, "");
  // The memo's text with CR LF line ends, as one piece.
  std::string text;
  text.reserve(d.text.size());
  for (std::size_t i = 0; i < d.text.size(); ++i) {
    char c = d.text[i];
    if (c == '\r') {
      if (i + 1 < d.text.size() && d.text[i + 1] == '\n') ++i;
      text.append("\r\n");
    } else if (c == '\n') {
      text.append("\r\n");
    } else {
      text.push_back(c);
    }
  }
  zeileSchreiben(a, text);
  zeileSchreiben(a, "");
  return a;
}

std::string AntwortReferences(std::string_view references, std::string_view messageId) {
  std::string r(references);
  r.append(" ").append(messageId);
  return std::string(platform::ohneLeer(r, platform::Leer::Steuer));
}

MessageIdErzeuger::MessageIdErzeuger() : zufall_(std::random_device{}() ^
                                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

std::string MessageIdErzeuger::MessageIdErzeugen(std::string_view host, std::chrono::system_clock::time_point zeit) {
  int r[3];
  {
    std::lock_guard lock(mutex_);
    std::uniform_int_distribution<int> verteilung(0, 9998);
    for (int& x : r) x = verteilung(zufall_);
  }
  std::tm l = lokaleZeit(zeit);
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "<%04d$%04d$%04d$%04d%02d%02d%02d%02d%02d@", r[0], r[1], r[2],
                l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec);
  return puffer + einzeilig(host) + ">";
}

}  // namespace zelvarin::services
