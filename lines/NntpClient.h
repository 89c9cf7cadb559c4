#pragma once
// The NNTP client of the download lines and the newsreader: connect (TCP or
// TLS), AUTHINFO, HEAD and BODY by message-ID, LIST, GROUP, XOVER (OVER as
// fallback), ARTICLE by number, POST, QUIT, and an abort from any thread.
//
// Requests block: the calling thread sends the command, reads the reply and
// the data lines, fires the events and returns when the request is over.
// OnRequestDone fires exactly once per accepted request, in the calling thread,
// before the call returns (its ErrCode is also the return value). A request the
// client refuses (wrong state, bad argument) raises NntpException, sends
// nothing and fires no completion. An exception thrown by OnRequestDone
// reaches the caller of the request; the client's state is final by then.
//
// Threads: one request at a time per client. While it runs, other threads may
// call only Abort(), State(), StatusCode(), setStatusCode() and LastResponse().
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/net.h"

namespace zelvarin::lines {

enum class TNntpState { nntpNotConnected, nntpDnsLookup, nntpWaitingBanner, nntpReady, nntpWaitingResponse };

// The order is fixed: the values travel with completions.
enum class TNntpRequest : int {
  nntpGroup, nntpList, nntpConnect, nntpPost, nntpHelp, nntpNewGroups, nntpNewNews,
  nntpArticleByNumber, nntpArticleByID, nntpBodyByID, nntpBodyByNumber, nntpHeadByID,
  nntpHeadByNumber, nntpStatByID, nntpStatByNumber, nntpNext, nntpLast, nntpQuit, nntpAbort,
  nntpXOver, nntpListOverViewFmt, nntpDate, nntpAuthenticate, nntpModeReader, nntpXHdr,
  nntpListNewsgroups, nntpXPAT, nntpListMotd,
};

// Misuse: "Already connected", "Not ready for BODY", a message-ID that holds
// CR, LF, NUL, space or angle brackets, ...
class NntpException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ErrCodes of completions besides 0 (success) and server reply codes. Every
// one of them leaves StatusCode at 0 and LastResponse holding a German
// description, and the connection closed.
inline constexpr std::uint16_t NntpFehlerZeileZuLang = 10040;      // a line above LineLimit
inline constexpr std::uint16_t NntpFehlerSonstiges = 10050;        // any other socket error
inline constexpr std::uint16_t NntpFehlerGeschlossen = 10053;      // closed before the reply was complete
inline constexpr std::uint16_t NntpFehlerZurueckgesetzt = 10054;   // reset by the peer
inline constexpr std::uint16_t NntpFehlerZiel = 10055;             // the data sink or a line event failed
inline constexpr std::uint16_t NntpFehlerZeitueberschreitung = 10060;  // connect time-out or no progress
inline constexpr std::uint16_t NntpFehlerVerweigert = 10061;       // connection refused
inline constexpr std::uint16_t NntpFehlerTls = 10071;              // handshake or certificate check failed
inline constexpr std::uint16_t NntpFehlerNameUnbekannt = 11001;    // host name does not resolve
// The client's own, beside the socket-like ones.
inline constexpr std::uint16_t NntpFehlerZuGross = 10200;          // data lines above the DatenGrenze
inline constexpr std::uint16_t NntpFehlerFalscherArtikel = 10201;  // the reply names another message-ID

// Receives the data lines of a HEAD or BODY reply, dot-unstuffed, each ending
// with CR LF, in blocks of many lines. May throw: the request then fails with
// NntpFehlerZiel and the connection is closed.
class NntpZiel {
 public:
  virtual ~NntpZiel() = default;
  virtual void schreiben(const char* daten, std::size_t laenge) = 0;
};

// Collects the data lines in memory (tests, small replies).
class NntpTextZiel : public NntpZiel {
 public:
  void schreiben(const char* daten, std::size_t laenge) override { text.append(daten, laenge); }
  std::string text;
};

// How a connection attempt picks TLS. NachPort: ports 563 and 443 speak TLS,
// 119, 80 and "nntp" plain, any other port as `sonstigePortsTls` says.
enum class TlsWahl { NachPort, Immer, Nie };
bool tlsFuerPort(std::string_view port, bool sonstigePortsTls = false);

class TSslNntpCli {
 public:
  using TRequestDone = std::function<void(TSslNntpCli& sender, TNntpRequest rqType, std::uint16_t errCode)>;
  using TNotifyEvent = std::function<void(TSslNntpCli& sender)>;
  // The data line as stored (dot-unstuffed, without CR LF); valid during the call.
  using TMessageLine = std::function<void(TSslNntpCli& sender, std::string_view zeile)>;

  TSslNntpCli();
  ~TSslNntpCli();  // closes the connection without QUIT
  TSslNntpCli(const TSslNntpCli&) = delete;
  TSslNntpCli& operator=(const TSslNntpCli&) = delete;

  // Events; set them before the first request.
  TNotifyEvent OnMessageBegin;  // a reply opened its data phase
  TMessageLine OnMessageLine;   // per data line
  TNotifyEvent OnMessageEnd;    // the terminating "." arrived, before OnRequestDone
  TRequestDone OnRequestDone;   // once per accepted request

  // Settings; change them only while no request runs.
  void setHost(std::string host) { host_ = std::move(host); }
  const std::string& Host() const { return host_; }
  void setPort(std::string port) { port_ = std::move(port); }  // number or service name; default "nntp"
  const std::string& Port() const { return port_; }
  void setUserName(std::string name) { userName_ = std::move(name); }
  const std::string& UserName() const { return userName_; }
  void setPassWord(std::string passwort) { passWord_ = std::move(passwort); }
  void setLineLimit(int grenze);  // longest accepted line without CR LF; default 65536
  int LineLimit() const { return lineLimit_; }
  // Most bytes (line ends included) the data lines of one reply may take;
  // 0, the default: no limit. A reply above it fails with NntpFehlerZuGross
  // once the limit is passed, without reading on.
  void setDatenGrenze(std::uint64_t bytes) { datenGrenze_ = bytes; }
  std::uint64_t DatenGrenze() const { return datenGrenze_; }
  // Trust settings of TLS connections; without one the system CAs are used.
  void setSslContext(std::shared_ptr<platform::TlsKontext> kontext) { sslContext_ = std::move(kontext); }
  const std::shared_ptr<platform::TlsKontext>& SslContext() const { return sslContext_; }
  void setTlsWahl(TlsWahl wahl, bool sonstigePortsTls = false);
  // Also for the open connection, from its next request on.
  void setZeitlimits(const platform::NetZeitlimits& limits) {
    limits_ = limits;
    stream_.setzeZeitlimits(limits);
  }
  const platform::NetZeitlimits& Zeitlimits() const { return limits_; }

  // Requests. Connect completes with 0 when a banner arrives, whatever its
  // code (StatusCode holds it), or with a socket ErrCode.
  std::uint16_t Connect();
  // AUTHINFO USER, and PASS when asked (381): 281 gives 0, else the code.
  std::uint16_t Authenticate();
  // ID without angle brackets. The data lines go to `ziel` (may be null). A
  // reply whose status line names another message-ID fails with
  // NntpFehlerFalscherArtikel before its data lines.
  // With `koerperVoraus` the article's BODY goes out together with the HEAD,
  // so the body's reply follows without another round trip: the next
  // BodyByID of that ID only reads it; any other request first reads and
  // drops it.
  std::uint16_t HeadByID(std::string_view id, NntpZiel* ziel = nullptr, bool koerperVoraus = false);
  std::uint16_t BodyByID(std::string_view id, NntpZiel* ziel = nullptr);
  // LIST, or "LIST <argument>" (ACTIVE, ACTIVE <wildmat>, NEWSGROUPS, ...):
  // 215 gives 0 and the data lines in `ziel`, else the code.
  std::uint16_t List(std::string_view argument = {}, NntpZiel* ziel = nullptr);
  // GROUP: 211 gives 0 and fills GroupCount, GroupLow, GroupHigh; else the code.
  std::uint16_t Group(std::string_view gruppe);
  // XOVER of "low-high": 224 gives 0 and the overview lines in `ziel`. A
  // server that knows no XOVER (500) is asked with OVER.
  std::uint16_t XOver(std::int64_t von, std::int64_t bis, NntpZiel* ziel = nullptr);
  // ARTICLE by number in the current group: 220 gives 0 and the article (head,
  // empty line, body; dot-unstuffed, undecoded) in `ziel`.
  std::uint16_t ArticleByNumber(std::int64_t nummer, NntpZiel* ziel = nullptr);
  // POST of a whole article (lines ending with CR LF, not dot-stuffed: the
  // client stuffs it on the wire). 240 gives 0; a refusal of POST (440) or of
  // the article (441) gives the code.
  std::uint16_t Post(std::string_view artikel);
  // Completes with 0 on any reply line and closes the connection.
  std::uint16_t Quit();
  // Any thread, any time. Closes the connection at once. A request that runs
  // in another thread returns at once with the one completion (nntpAbort, 0);
  // without a running request the completion fires here. StatusCode 205 after.
  void Abort();

  TNntpState State() const { return state_.load(std::memory_order_acquire); }
  int StatusCode() const { return statusCode_.load(std::memory_order_acquire); }
  void setStatusCode(int code) { statusCode_.store(code, std::memory_order_release); }
  // The last status line (after a multi-line reply: its status line, not the
  // dot), or the description of a failure.
  std::string LastResponse() const;
  bool PostingPermited() const { return postingPermited_; }
  std::int64_t ArticleNumber() const { return articleNumber_; }
  // The reply of the last successful GROUP.
  std::int64_t GroupCount() const { return groupCount_; }
  std::int64_t GroupLow() const { return groupLow_; }
  std::int64_t GroupHigh() const { return groupHigh_; }
  std::string ArticleID() const;
  bool istTls() const { return stream_.istTls(); }

 private:
  class Fehlschlag;
  struct Puffer;

  void beginneAnfrage(TNntpRequest art, const char* befehl);
  std::uint16_t beende(TNntpRequest art, std::uint16_t fehlerCode);
  std::uint16_t fuehreAus(TNntpRequest art, const std::function<std::uint16_t()>& ablauf);
  std::uint16_t artikelAnfrage(TNntpRequest art, const char* verb, std::string_view id, NntpZiel* ziel,
                               bool koerperVoraus = false);
  // Sends `befehl`, reads the status line; with `erwartet` a data phase into
  // `ziel`. 0 when the reply code is `erwartet`, else the code.
  std::uint16_t einfacheAnfrage(TNntpRequest art, const std::string& befehl, int erwartet, NntpZiel* ziel);
  int frage(const std::string& befehl);
  void sendeZeile(std::string_view zeile, std::string_view zweite = {});
  bool vorausAbholen(const std::string& befehl);
  std::string_view leseStatuszeile();
  void datenPhase(NntpZiel* ziel);
  void fuelle();
  void setzeLastResponse(std::string_view text);
  void schliesseVerbindung();

  std::string host_;
  std::string port_ = "nntp";
  std::string userName_;
  std::string passWord_;
  int lineLimit_ = 65536;
  std::uint64_t datenGrenze_ = 0;
  std::shared_ptr<platform::TlsKontext> sslContext_;
  TlsWahl tlsWahl_ = TlsWahl::NachPort;
  bool sonstigePortsTls_ = false;
  platform::NetZeitlimits limits_;

  platform::NetStream stream_;
  std::unique_ptr<Puffer> puffer_;

  std::atomic<TNntpState> state_{TNntpState::nntpNotConnected};
  std::atomic<int> statusCode_{503};
  bool postingPermited_ = false;
  std::int64_t articleNumber_ = -1;
  std::int64_t groupCount_ = 0;
  std::int64_t groupLow_ = 0;
  std::int64_t groupHigh_ = 0;
  // A command sent ahead on this connection whose reply is still to be read
  // (the request thread's alone; every new or closed connection clears it).
  std::string vorausBefehl_;

  mutable std::mutex mutex_;  // guards the fields below
  std::string lastResponse_;
  std::string articleId_;
  bool anfrageLaeuft_ = false;
  bool abbruchAngefordert_ = false;
};

}  // namespace zelvarin::lines
