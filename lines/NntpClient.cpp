/*
 * Runs NNTP requests as blocking exchanges over one connection. A request is claimed by
 * beginneAnfrage, its exchange runs as a lambda inside fuehreAus, and beende frees the client
 * again and fires the completion, so these three belong together in that order. Received bytes
 * pass from stream_ through fuelle into puffer_, from which leseStatuszeile takes status lines and
 * datenPhase takes data lines; what they leave there belongs to the next reply. Failures thrown
 * inside the exchange close the connection, while a mere refusal code from the server leaves it
 * open. Abort may come from another thread and meets the request under mutex_.
 */
#include "lines/NntpClient.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zelvarin::lines {

namespace {

// Well above the default line limit of 65536, so setLineLimit needs a larger buffer only for
// limits beyond 262141.
constexpr std::size_t PufferGroesse = 256 * 1024;
constexpr const char* AbbruchAntwort = "205 Closing connection - goodbye";

// Skip spaces, optional sign, decimal digits; a line without digits gives 0.
int statusAus(std::string_view zeile) {
  std::size_t i = 0;
  while (i < zeile.size() && zeile[i] == ' ') ++i;
  bool negativ = false;
  if (i < zeile.size() && (zeile[i] == '+' || zeile[i] == '-')) negativ = zeile[i++] == '-';
  long wert = 0;
  // The bound stops after nine significant digits, so the value fits an int: "1234567890" gives
  // 123456789.
  for (; i < zeile.size() && zeile[i] >= '0' && zeile[i] <= '9' && wert < 100000000; ++i) wert = wert * 10 + (zeile[i] - '0');
  return static_cast<int>(negativ ? -wert : wert);
}

// The decimal number at the start of `s` (after blanks), 64-bit; -1 without digits.
std::int64_t zahlAus(std::string_view& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::int64_t wert = -1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (wert < 0) wert = 0;
    // Leaves room for any next digit, so the multiplication cannot overflow; the largest accepted
    // number is 9223372036854775799. On this return `s` is not advanced.
    if (wert > (INT64_MAX - 9) / 10) return -1;
    wert = wert * 10 + (s[i] - '0');
  }
  // The caller's view moves past the number, so repeated calls read successive fields. Without
  // digits only the blanks are consumed.
  s.remove_prefix(i);
  return wert;
}

// The LF of the next CR LF line end in [p, e), or null.
const char* zeilenEnde(const char* p, const char* e) {
  const char* anfang = p;
  while (p < e) {
    auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    if (!lf) return nullptr;
    // Looks back only within the range, so a LF as the very first byte is not taken for a line
    // end.
    if (lf > anfang && lf[-1] == '\r') return lf;
    p = lf + 1;  // a bare LF belongs to the line
  }
  return nullptr;
}

// Decides by the code alone, whichever command was sent, so that an unexpected or unwanted reply
// can still be read to its end. GROUP's 211 and STAT's 223 are absent because they consist of the
// status line only.
bool oeffnetDatenphase(int code) {
  switch (code) {
    case 100: case 215: case 220: case 221: case 222: case 224: case 230: case 231: return true;
    default: return false;
  }
}

std::uint16_t fehlerCode(platform::NetFehlerArt art) {
  using platform::NetFehlerArt;
  switch (art) {
    case NetFehlerArt::NameUnbekannt: return NntpFehlerNameUnbekannt;
    case NetFehlerArt::Verweigert: return NntpFehlerVerweigert;
    case NetFehlerArt::Zeitueberschreitung: return NntpFehlerZeitueberschreitung;
    case NetFehlerArt::Zurueckgesetzt: return NntpFehlerZurueckgesetzt;
    case NetFehlerArt::Tls: return NntpFehlerTls;
    // An aborted socket gets the general code here, but once Abort has marked the request, beende
    // replaces it with the completion (nntpAbort, 0).
    case NetFehlerArt::Abgebrochen:
    case NetFehlerArt::Sonstiges: break;
  }
  return NntpFehlerSonstiges;
}

// A command argument must stay one argument on one line.
bool istSauber(std::string_view arg, bool leerzeichenErlaubt) {
  for (unsigned char c : arg) {
    // CR or LF would end the command early and make the rest of the argument a command of its own.
    if (c == '\r' || c == '\n' || c == '\0') return false;
    if (c == ' ' && !leerzeichenErlaubt) return false;
  }
  return true;
}

bool istMessageId(std::string_view id) {
  if (id.empty()) return false;
  // Unsigned, so bytes from 0x80 on compare as large values and pass; as negative chars they would
  // fall under the test for blanks and control characters.
  for (unsigned char c : id) {
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>') return false;
  }
  return true;
}

}  // namespace

// Compares the text and not a number, so a service name other than "nntps" and "nntp" is decided
// by `sonstigePortsTls`.
bool tlsFuerPort(std::string_view port, bool sonstigePortsTls) {
  if (port == "563" || port == "443" || port == "nntps") return true;
  if (port == "119" || port == "80" || port == "nntp") return false;
  return sonstigePortsTls;
}

// A failure of the running request that is not a socket error.
class TSslNntpCli::Fehlschlag {
 public:
  // fuehreAus turns this into the ErrCode of the completion and `text` into LastResponse.
  std::uint16_t code;
  std::string text;
};

// Holds received bytes with anfang <= ende <= kapazitaet; [anfang, ende) is still unread. Bytes
// behind a finished reply stay here, which is what lets the reply to a command sent ahead wait for
// its request.
struct TSslNntpCli::Puffer {
  explicit Puffer(std::size_t groesse) : daten(new char[groesse]), kapazitaet(groesse) {}
  std::unique_ptr<char[]> daten;
  std::size_t kapazitaet;
  std::size_t anfang = 0;  // first byte not yet consumed
  std::size_t ende = 0;    // one past the last byte received
};

TSslNntpCli::TSslNntpCli() : puffer_(std::make_unique<Puffer>(PufferGroesse)) {}

// Defined here because the unique_ptr needs the complete Puffer to delete it, and the header only
// declares that type.
TSslNntpCli::~TSslNntpCli() = default;

void TSslNntpCli::setLineLimit(int grenze) {
  lineLimit_ = std::max(grenze, 1);
  // A line of the full length plus its CR may wait for its LF, which makes lineLimit_ + 1 bytes.
  // Three extra bytes therefore leave fuelle at least two free ones to read into.
  std::size_t noetig = static_cast<std::size_t>(lineLimit_) + 3;
  if (noetig > puffer_->kapazitaet) puffer_ = std::make_unique<Puffer>(noetig);
}

// Connect reads both values, so a connection that is already open keeps its mode.
void TSslNntpCli::setTlsWahl(TlsWahl wahl, bool sonstigePortsTls) {
  tlsWahl_ = wahl;
  sonstigePortsTls_ = sonstigePortsTls;
}

// Returns a copy made under the lock, because the request thread may replace the text at any
// moment.
std::string TSslNntpCli::LastResponse() const {
  std::lock_guard lock(mutex_);
  return lastResponse_;
}

std::string TSslNntpCli::ArticleID() const {
  std::lock_guard lock(mutex_);
  return articleId_;
}

void TSslNntpCli::setzeLastResponse(std::string_view text) {
  std::lock_guard lock(mutex_);
  lastResponse_.assign(text);
}

// Stream, buffer and the note of a command sent ahead go together: leftover bytes or a leftover
// note would otherwise be taken for replies on the next connection. state_ is not touched; beende
// derives it from the stream.
void TSslNntpCli::schliesseVerbindung() {
  stream_.schliessen();
  puffer_->anfang = puffer_->ende = 0;
  vorausBefehl_.clear();
}

// Checks the state and claims the client under one lock, so two threads cannot both start a
// request. A throw here leaves everything unclaimed. After a normal return fuehreAus must follow,
// since only beende clears anfrageLaeuft_; argument checks therefore come before this call.
void TSslNntpCli::beginneAnfrage(TNntpRequest art, const char* befehl) {
  std::lock_guard lock(mutex_);
  if (art == TNntpRequest::nntpConnect) {
    if (state_ != TNntpState::nntpNotConnected || anfrageLaeuft_) throw NntpException("Already connected");
    schliesseVerbindung();  // also forgets an abort that came while nothing ran
  } else if (state_ != TNntpState::nntpReady || anfrageLaeuft_) {
    throw NntpException(std::string("Not ready for ") + befehl);
  }
  anfrageLaeuft_ = true;
  abbruchAngefordert_ = false;
}

// A code returned by `ablauf` keeps the connection as it is. A thrown Fehlschlag or NetFehler
// means the position in the reply stream is lost or the socket has failed, so the connection is
// closed, and the StatusCode of an earlier reply gives way to 0.
std::uint16_t TSslNntpCli::fuehreAus(TNntpRequest art, const std::function<std::uint16_t()>& ablauf) {
  std::uint16_t code;
  try {
    code = ablauf();
  } catch (const Fehlschlag& f) {
    schliesseVerbindung();
    statusCode_ = 0;
    setzeLastResponse(f.text);
    code = f.code;
  } catch (const platform::NetFehler& e) {
    schliesseVerbindung();
    statusCode_ = 0;
    setzeLastResponse(e.what());
    code = fehlerCode(e.art());
  }
  return beende(art, code);
}

std::uint16_t TSslNntpCli::beende(TNntpRequest art, std::uint16_t fehlerCode) {
  {
    std::lock_guard lock(mutex_);
    anfrageLaeuft_ = false;
    // Applies even if the exchange had already succeeded or failed with another error; its result
    // is then replaced.
    if (abbruchAngefordert_) {
      // Once an abort is accepted, it is the request's one completion.
      abbruchAngefordert_ = false;
      art = TNntpRequest::nntpAbort;
      fehlerCode = 0;
      stream_.schliessen();
      puffer_->anfang = puffer_->ende = 0;
      vorausBefehl_.clear();
      statusCode_ = 205;
      lastResponse_ = AbbruchAntwort;
    }
    // The stream decides: after a refused command it is still open and the client is ready again,
    // after a failure or QUIT it is closed.
    state_ = stream_.offen() ? TNntpState::nntpReady : TNntpState::nntpNotConnected;
  }
  // Called after the lock is released, since a handler that asks for LastResponse or calls Abort
  // would lock mutex_ a second time.
  if (OnRequestDone) OnRequestDone(*this, art, fehlerCode);
  return fehlerCode;
}

void TSslNntpCli::Abort() {
  {
    std::lock_guard lock(mutex_);
    if (anfrageLaeuft_) {
      // Set before the stream is interrupted and under the same lock that beende takes, so the
      // woken request is sure to find the mark. Buffer and stream are left to that request's
      // thread, which may still be using them.
      abbruchAngefordert_ = true;
      stream_.abbrechen();
      return;  // the running request completes as the abort
    }
    // No request runs, so nothing else touches the stream now: close it here.
    stream_.abbrechen();
    // Still under the lock, so no request can be claimed while stream and buffer are being reset.
    stream_.schliessen();
    puffer_->anfang = puffer_->ende = 0;
    state_ = TNntpState::nntpNotConnected;
    statusCode_ = 205;
    lastResponse_ = AbbruchAntwort;
  }
  if (OnRequestDone) OnRequestDone(*this, TNntpRequest::nntpAbort, 0);
}

// Both lines go to the stream in a single write, so the second command does not wait for the first
// reply. The four extra bytes reserved are the two line ends.
void TSslNntpCli::sendeZeile(std::string_view zeile, std::string_view zweite) {
  std::string befehl;
  befehl.reserve(zeile.size() + zweite.size() + 4);
  befehl.append(zeile).append("\r\n");
  if (!zweite.empty()) befehl.append(zweite).append("\r\n");
  stream_.schreiben(befehl);
}

// Moves the unread bytes to the front and reads behind them: with anfang 100 and ende 130, 30
// bytes move to offset 0 and reading starts at 30. Pointers and views into the buffer are invalid
// afterwards. Callers must first rule out an overlong line, because a full buffer would mean a
// read of length 0, which looks like a closed connection.
void TSslNntpCli::fuelle() {
  Puffer& p = *puffer_;
  if (p.anfang > 0) {
    std::memmove(p.daten.get(), p.daten.get() + p.anfang, p.ende - p.anfang);
    p.ende -= p.anfang;
    p.anfang = 0;
  }
  std::size_t n = stream_.lesen(p.daten.get() + p.ende, p.kapazitaet - p.ende);
  if (n == 0) throw Fehlschlag{NntpFehlerGeschlossen, "Verbindung vom Server geschlossen, Antwort unvollständig"};
  p.ende += n;
}

// The returned view points into the buffer and holds only until the next fuelle, so callers copy
// what they keep before reading on.
std::string_view TSslNntpCli::leseStatuszeile() {
  Puffer& p = *puffer_;
  for (;;) {
    const char* anfang = p.daten.get() + p.anfang;
    const char* ende = p.daten.get() + p.ende;
    const char* lf = zeilenEnde(anfang, ende);
    if (lf) {
      std::size_t laenge = static_cast<std::size_t>(lf - 1 - anfang);
      if (laenge > static_cast<std::size_t>(lineLimit_)) break;
      // Consumes the line with its CR LF; data lines that arrived in the same read stay for
      // datenPhase.
      p.anfang += laenge + 2;
      return {anfang, laenge};
    }
    // A permitted line can have at most lineLimit_ bytes plus its CR pending here, so anything
    // more is already too long and need not be read to its end.
    if (static_cast<std::size_t>(ende - anfang) > static_cast<std::size_t>(lineLimit_) + 1) break;
    fuelle();
  }
  throw Fehlschlag{NntpFehlerZeileZuLang, "Antwortzeile länger als " + std::to_string(lineLimit_) + " Zeichen"};
}

// The data lines go to the sink in runs: a run is cut only where a leading
// dot is dropped or the buffer ends, so the sink sees big blocks.
void TSslNntpCli::datenPhase(NntpZiel* ziel) {
  Puffer& p = *puffer_;
  const std::size_t grenze = static_cast<std::size_t>(lineLimit_);
  // Bytes of the data lines before the current buffer's first one.
  std::uint64_t empfangen = 0;
  // Counts bytes as received, with line ends and the doubled dots that are later dropped.
  auto groesseBegrenzen = [&](std::uint64_t bytes) {
    if (datenGrenze_ != 0 && bytes > datenGrenze_)
      throw Fehlschlag{NntpFehlerZuGross, "Antwort größer als " + std::to_string(datenGrenze_) + " Bytes"};
  };
  auto abgeben = [&](const char* von, const char* bis) {
    // Without a sink the lines are still read, which is how unwanted replies are dropped.
    if (!ziel || von == bis) return;
    try {
      ziel->schreiben(von, static_cast<std::size_t>(bis - von));
    } catch (const std::exception& e) {
      throw Fehlschlag{NntpFehlerZiel, std::string("Daten nicht speicherbar: ") + e.what()};
    }
  };
  for (;;) {
    // Taken afresh in each round because fuelle moves the bytes.
    const char* zeile = p.daten.get() + p.anfang;
    const char* ende = p.daten.get() + p.ende;
    const char* lauf = zeile;  // start of the run not yet handed to the sink
    const char* anfang = zeile;
    while (const char* lf = zeilenEnde(zeile, ende)) {
      std::size_t laenge = static_cast<std::size_t>(lf - 1 - zeile);
      if (laenge > grenze) {
        throw Fehlschlag{NntpFehlerZeileZuLang, "Datenzeile länger als " + std::to_string(grenze) + " Zeichen"};
      }
      std::string_view inhalt(zeile, laenge);
      if (laenge > 0 && zeile[0] == '.') {
        // A lone dot ends the reply. It is neither counted nor handed on, and consumption stops
        // right behind its line end, so the following reply remains in the buffer.
        if (laenge == 1) {
          groesseBegrenzen(empfangen + static_cast<std::uint64_t>(zeile - anfang));
          abgeben(lauf, zeile);
          p.anfang = static_cast<std::size_t>(lf + 1 - p.daten.get());
          return;
        }
        // For "..abc" the run before the line is delivered and the next one starts at the second
        // dot, so the sink gets ".abc". A line with a single leading dot and other text passes
        // unchanged.
        if (zeile[1] == '.') {
          abgeben(lauf, zeile);
          lauf = zeile + 1;
          inhalt.remove_prefix(1);
        }
      }
      // Fires before the sink receives this line, since the run is delivered only when it is cut.
      if (OnMessageLine) {
        try {
          OnMessageLine(*this, inhalt);
        } catch (const std::exception& e) {
          throw Fehlschlag{NntpFehlerZiel, std::string("Datenzeile nicht verarbeitet: ") + e.what()};
        }
      }
      zeile = lf + 1;
    }
    groesseBegrenzen(empfangen + static_cast<std::uint64_t>(ende - anfang));
    // Hands on complete lines only; a partial line at the end stays in the buffer and is scanned
    // again once more bytes have arrived.
    abgeben(lauf, zeile);
    empfangen += static_cast<std::uint64_t>(zeile - anfang);
    p.anfang = static_cast<std::size_t>(zeile - p.daten.get());
    // The same bound as in leseStatuszeile; it also makes sure fuelle finds free room.
    if (static_cast<std::size_t>(ende - zeile) > grenze + 1) {
      throw Fehlschlag{NntpFehlerZeileZuLang, "Datenzeile länger als " + std::to_string(grenze) + " Zeichen"};
    }
    fuelle();
  }
}

std::uint16_t TSslNntpCli::Connect() {
  beginneAnfrage(TNntpRequest::nntpConnect, "CONNECT");
  return fuehreAus(TNntpRequest::nntpConnect, [this]() -> std::uint16_t {
    articleNumber_ = -1;
    {
      std::lock_guard lock(mutex_);
      articleId_.clear();
    }
    state_ = TNntpState::nntpDnsLookup;
    vorausBefehl_.clear();
    bool tls = tlsWahl_ == TlsWahl::Immer ||
               (tlsWahl_ == TlsWahl::NachPort && tlsFuerPort(port_, sonstigePortsTls_));
    std::shared_ptr<platform::TlsKontext> kontext;
    if (tls) {
      // Created at the first TLS connection without a given context and kept for later ones.
      if (!sslContext_) sslContext_ = std::make_shared<platform::TlsKontext>();
      kontext = sslContext_;
    }
    stream_.verbinden(host_, port_, limits_, std::move(kontext));
    state_ = TNntpState::nntpWaitingBanner;
    std::string_view banner = leseStatuszeile();
    int code = statusAus(banner);
    statusCode_ = code;
    // Set by the banner alone: 200 allows posting, any other code does not. Authenticate leaves it
    // unchanged.
    postingPermited_ = code == 200;
    setzeLastResponse(banner);
    return 0;
  });
}

std::uint16_t TSslNntpCli::Authenticate() {
  // The password may hold spaces, the user name may not. Checked before the request is claimed, so
  // the exception leaves the client ready.
  if (!istSauber(userName_, false) || !istSauber(passWord_, true)) {
    throw NntpException("Benutzername oder Passwort enthält unzulässige Zeichen");
  }
  beginneAnfrage(TNntpRequest::nntpAuthenticate, "AUTHINFO");
  return fuehreAus(TNntpRequest::nntpAuthenticate, [this]() -> std::uint16_t {
    state_ = TNntpState::nntpWaitingResponse;
    int code = frage("AUTHINFO USER " + userName_);
    if (code != 381) return static_cast<std::uint16_t>(code);
    code = frage("AUTHINFO PASS " + passWord_);
    return code == 281 ? 0 : static_cast<std::uint16_t>(code);
  });
}

std::uint16_t TSslNntpCli::HeadByID(std::string_view id, NntpZiel* ziel, bool koerperVoraus) {
  return artikelAnfrage(TNntpRequest::nntpHeadByID, "HEAD", id, ziel, koerperVoraus);
}

std::uint16_t TSslNntpCli::BodyByID(std::string_view id, NntpZiel* ziel) {
  return artikelAnfrage(TNntpRequest::nntpBodyByID, "BODY", id, ziel);
}

// True when `befehl` went out ahead; a reply of another command sent ahead
// is read and dropped.
bool TSslNntpCli::vorausAbholen(const std::string& befehl) {
  if (vorausBefehl_.empty()) return false;
  // Emptied before the reply is read, so the same reply cannot be awaited twice.
  const std::string voraus = std::exchange(vorausBefehl_, {});
  // After a HEAD with `koerperVoraus` for a@b the note reads "BODY <a@b>"; BodyByID("a@b") builds
  // the same text, so the caller skips sending and goes straight to the reply. Callers that pass
  // an empty string never match and always drop it.
  if (voraus == befehl) return true;
  const int code = statusAus(leseStatuszeile());
  // A refusal such as 430 has only its status line, so there is nothing more to drop.
  if (oeffnetDatenphase(code)) datenPhase(nullptr);
  return false;
}

// Shared course of HEAD and BODY: settle a command sent ahead, send, read the status line, check
// which article it names, then read the data. A code without data is returned as it stands, except
// 223, whose number and ID are still taken.
std::uint16_t TSslNntpCli::artikelAnfrage(TNntpRequest art, const char* verb, std::string_view id,
                                          NntpZiel* ziel, bool koerperVoraus) {
  if (!istMessageId(id)) {
    throw NntpException("Ungültige Message-ID für " + std::string(verb) + ": darf nicht leer sein und "
                        "keine Leer-, Steuerzeichen oder spitzen Klammern enthalten");
  }
  beginneAnfrage(art, verb);
  std::string befehl = std::string(verb) + " <" + std::string(id) + ">";
  return fuehreAus(art, [this, &befehl, ziel, id, koerperVoraus]() -> std::uint16_t {
    articleNumber_ = -1;
    {
      std::lock_guard lock(mutex_);
      articleId_.clear();
    }
    state_ = TNntpState::nntpWaitingResponse;
    if (!vorausAbholen(befehl)) {
      if (koerperVoraus) {
        std::string koerper = "BODY <" + std::string(id) + ">";
        sendeZeile(befehl, koerper);
        vorausBefehl_ = std::move(koerper);
      } else {
        sendeZeile(befehl);
      }
    }
    // `antwort` and the views cut from it point into the buffer, so everything needed from them is
    // taken before datenPhase reads on.
    std::string_view antwort = leseStatuszeile();
    int code = statusAus(antwort);
    statusCode_ = code;
    setzeLastResponse(antwort);
    if (!oeffnetDatenphase(code) && code != 223) return static_cast<std::uint16_t>(code);
    // "NNN number <id> ..." : the article's number and message-ID.
    std::string_view rest = antwort.substr(std::min(antwort.find(' '), antwort.size()));
    {
      std::string_view nummer = rest;
      // For "222 0 <a@b>" this gives 0; a status line without a number gives -1.
      articleNumber_ = zahlAus(nummer);
    }
    auto auf = rest.find('<');
    auto zu = auf == std::string_view::npos ? auf : rest.find('>', auf + 1);
    // A status line that names no ID is accepted, and ArticleID then stays empty.
    if (zu != std::string_view::npos) {
      const std::string_view genannt = rest.substr(auf + 1, zu - auf - 1);
      {
        std::lock_guard lock(mutex_);
        articleId_.assign(genannt);
      }
      // Another article's data must never pass for the one asked for.
      if (genannt != id)
        throw Fehlschlag{NntpFehlerFalscherArtikel, "Der Server nennt einen anderen Artikel: " + std::string(antwort)};
    }
    if (code == 223) return 0;
    // Turns an exception from a handler into a failure of this request. Only HEAD and BODY fire
    // these two events; LIST, XOVER and ARTICLE by number go to datenPhase without them.
    auto melde = [this](const TNotifyEvent& ereignis) {
      if (!ereignis) return;
      try {
        ereignis(*this);
      } catch (const std::exception& e) {
        throw Fehlschlag{NntpFehlerZiel, std::string("Ereignis fehlgeschlagen: ") + e.what()};
      }
    };
    melde(OnMessageBegin);
    datenPhase(ziel);
    melde(OnMessageEnd);
    return 0;
  });
}

// Copies the reply into LastResponse and returns just the code, so callers hold no view into the
// buffer.
int TSslNntpCli::frage(const std::string& befehl) {
  sendeZeile(befehl);
  std::string_view antwort = leseStatuszeile();
  int code = statusAus(antwort);
  statusCode_ = code;
  setzeLastResponse(antwort);
  return code;
}

// The caller must have claimed the client with beginneAnfrage; the completion fires in here,
// before the call returns.
std::uint16_t TSslNntpCli::einfacheAnfrage(TNntpRequest art, const std::string& befehl, int erwartet,
                                           NntpZiel* ziel) {
  return fuehreAus(art, [this, &befehl, erwartet, ziel]() -> std::uint16_t {
    state_ = TNntpState::nntpWaitingResponse;
    vorausAbholen({});
    int code = frage(befehl);
    if (code != erwartet) {
      // A data phase we did not ask for still has to be read to keep the
      // connection in step.
      if (oeffnetDatenphase(code)) datenPhase(nullptr);
      return static_cast<std::uint16_t>(code);
    }
    if (oeffnetDatenphase(code)) datenPhase(ziel);
    return 0;
  });
}

std::uint16_t TSslNntpCli::List(std::string_view argument, NntpZiel* ziel) {
  if (!istSauber(argument, true)) throw NntpException("Ungültiges Argument für LIST");
  beginneAnfrage(TNntpRequest::nntpList, "LIST");
  std::string befehl = argument.empty() ? std::string("LIST") : "LIST " + std::string(argument);
  return einfacheAnfrage(TNntpRequest::nntpList, befehl, 215, ziel);
}

std::uint16_t TSslNntpCli::Group(std::string_view gruppe) {
  if (gruppe.empty() || !istSauber(gruppe, false)) throw NntpException("Ungültiger Gruppenname für GROUP");
  beginneAnfrage(TNntpRequest::nntpGroup, "GROUP");
  std::string befehl = "GROUP " + std::string(gruppe);
  std::uint16_t code = einfacheAnfrage(TNntpRequest::nntpGroup, befehl, 211, nullptr);
  if (code == 0) {
    // "211 count low high group"
    std::string antwort = LastResponse();
    std::string_view rest(antwort);
    // Drops the three-digit code, after which each zahlAus call takes the next field: "211 10 1 20
    // x" gives count 10, low 1 and high 20. A missing number gives -1, which is raised to 0.
    rest.remove_prefix(std::min<std::size_t>(3, rest.size()));
    groupCount_ = std::max<std::int64_t>(zahlAus(rest), 0);
    groupLow_ = std::max<std::int64_t>(zahlAus(rest), 0);
    groupHigh_ = std::max<std::int64_t>(zahlAus(rest), 0);
  }
  return code;
}

std::uint16_t TSslNntpCli::XOver(std::int64_t von, std::int64_t bis, NntpZiel* ziel) {
  beginneAnfrage(TNntpRequest::nntpXOver, "XOVER");
  const std::string bereich = std::to_string(von) + "-" + std::to_string(bis);
  return fuehreAus(TNntpRequest::nntpXOver, [this, &bereich, ziel]() -> std::uint16_t {
    state_ = TNntpState::nntpWaitingResponse;
    vorausAbholen({});
    int code = frage("XOVER " + bereich);
    // Only 500 leads to the second attempt; StatusCode and LastResponse then describe the reply to
    // OVER.
    if (code == 500) code = frage("OVER " + bereich);
    if (code != 224) {
      if (oeffnetDatenphase(code)) datenPhase(nullptr);
      return static_cast<std::uint16_t>(code);
    }
    datenPhase(ziel);
    return 0;
  });
}

std::uint16_t TSslNntpCli::ArticleByNumber(std::int64_t nummer, NntpZiel* ziel) {
  if (nummer < 0) throw NntpException("Ungültige Artikelnummer für ARTICLE");
  beginneAnfrage(TNntpRequest::nntpArticleByNumber, "ARTICLE");
  // Reset first, so a refused request does not leave the number of an earlier article.
  articleNumber_ = -1;
  std::uint16_t code =
      einfacheAnfrage(TNntpRequest::nntpArticleByNumber, "ARTICLE " + std::to_string(nummer), 220, ziel);
  if (code == 0) articleNumber_ = nummer;
  return code;
}

std::uint16_t TSslNntpCli::Post(std::string_view artikel) {
  beginneAnfrage(TNntpRequest::nntpPost, "POST");
  return fuehreAus(TNntpRequest::nntpPost, [this, artikel]() -> std::uint16_t {
    state_ = TNntpState::nntpWaitingResponse;
    vorausAbholen({});
    int code = frage("POST");
    // The article is sent only after 340; otherwise the server would read its lines as commands.
    if (code != 340) return static_cast<std::uint16_t>(code);
    // Dot-stuffed, every line ending with CR LF, then the terminating dot.
    std::string draht;
    // An estimate with room for added dots and CRs; the string grows if it is not enough.
    draht.reserve(artikel.size() + artikel.size() / 64 + 8);
    std::size_t pos = 0;
    while (pos < artikel.size()) {
      std::size_t lf = artikel.find('\n', pos);
      std::size_t ende = lf == std::string_view::npos ? artikel.size() : lf;
      std::string_view zeile = artikel.substr(pos, ende - pos);
      // Accepts LF as well as CR LF and also ends a last line that has no line end: "a\n.b" goes
      // out as "a", "..b" and the closing dot, each with CR LF.
      if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
      // The server removes this dot again; without it a line holding just "." would end the
      // article early.
      if (!zeile.empty() && zeile.front() == '.') draht.push_back('.');
      draht.append(zeile).append("\r\n");
      pos = lf == std::string_view::npos ? artikel.size() : lf + 1;
    }
    draht.append(".\r\n");
    stream_.schreiben(draht);
    std::string_view antwort = leseStatuszeile();
    code = statusAus(antwort);
    statusCode_ = code;
    setzeLastResponse(antwort);
    return code == 240 ? 0 : static_cast<std::uint16_t>(code);
  });
}

std::uint16_t TSslNntpCli::Quit() {
  beginneAnfrage(TNntpRequest::nntpQuit, "QUIT");
  return fuehreAus(TNntpRequest::nntpQuit, [this]() -> std::uint16_t {
    state_ = TNntpState::nntpWaitingResponse;
    sendeZeile("QUIT");
    std::string_view antwort = leseStatuszeile();
    statusCode_ = statusAus(antwort);
    setzeLastResponse(antwort);
    // Closed after the reply has been copied, since this empties the buffer `antwort` points into.
    // beende then finds the stream closed and reports nntpNotConnected.
    schliesseVerbindung();
    return 0;
  });
}

}  // namespace zelvarin::lines
