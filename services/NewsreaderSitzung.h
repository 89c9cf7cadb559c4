#pragma once
// The newsreader's own NNTP connection to the chosen server, apart from the
// download lines: port 119, TLS only when asked for, 30 s to connect and 50 s
// of silence at most per reply. Each operation connects and closes again,
// except an article load, whose connection serves the next article load.
//
// Threads: blocking calls, made by one worker thread at a time (never the
// GUI thread). Abbrechen() may be called from any thread and ends a running
// call at once.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lines/NntpClient.h"
#include "services/Artikelbaum.h"
#include "services/Gruppenliste.h"
#include "services/NewsArtikel.h"

namespace zelvarin::services {

struct NewsreaderServer {
  std::string host;
  std::string benutzer;
  std::string passwort;
  std::string port = "119";
  bool tls = false;
  std::shared_ptr<platform::TlsKontext> tlsKontext;  // none: the system's CAs
  platform::NetZeitlimits zeitlimits{std::chrono::milliseconds(30000), std::chrono::milliseconds(50000)};
};

// The text of a connection failure (report and warning box).
inline constexpr const char* NewsreaderKeineVerbindung =
    "(Newsreader) Verbindung zum Server nicht möglich. Werden eventuell alle Leitungen für einen Download genutzt ?";

enum class NewsErgebnis {
  Ok,
  KeineVerbindung,  // connect or login failed: NewsreaderKeineVerbindung
  Fehler,           // the server refused a command or the connection broke; `meldung` may say why
};

template <typename T>
struct NewsAntwort {
  NewsErgebnis ergebnis = NewsErgebnis::Fehler;
  T wert{};
  std::string meldung;
};

class NewsreaderSitzung {
 public:
  explicit NewsreaderSitzung(NewsreaderServer server = {});
  ~NewsreaderSitzung();
  // Another server for the next operations; closes the kept connection.
  void setServer(NewsreaderServer server);

  // A new connection (the old one closed first); true when the server
  // greeted and, with a user name, accepted the login.
  bool NewsreaderVerbinden();
  // LIST: the rows of every group holding `filter`.
  NewsAntwort<std::vector<TServerData>> GruppenlisteAbrufen(const std::string& filter);
  // GROUP and one XOVER of its whole range, threaded.
  NewsAntwort<ArtikelBaum> ArtikelListeLaden(const std::string& gruppe);
  // GROUP and ARTICLE by number on the kept connection (a new one when there
  // is none or the server closed it).
  NewsAntwort<NewsArtikel> ArtikelLaden(const std::string& gruppe, std::int64_t nummer);
  // POST; a refusal gives "(Newsreader) Fehler : <reply> NNTP Status: <code>".
  NewsAntwort<bool> Posten(const std::string& artikel);

  void Abbrechen();

 private:
  void trennen();

  NewsreaderServer server_;
  std::mutex mutex_;  // guards client_ against Abbrechen
  std::shared_ptr<lines::TSslNntpCli> client_;
};

}  // namespace zelvarin::services
