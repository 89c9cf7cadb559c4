/*
 * Feeds a document to expat in blocks and turns the parser's callbacks into calls on the caller's
 * XmlEreignisse. Both entry points create a Scanner, hand it blocks until block() returns false or
 * the last block is done, and let ergebnis() translate the parser's state into the result.
 * Character data gathers in text_ and is reported when the next start or end tag arrives. A
 * handler that returns false sets gestoppt_, which the callbacks test before doing anything, so no
 * further event reaches the caller.
 */
#include "platform/xml.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/text.h"

namespace zelvarin::platform {

namespace {

constexpr int kBlock = 1 << 20;  // bytes handed to expat at a time

// Code points of the bytes 0x80..0x9F of windows-1252; the five bytes the
// code page leaves undefined keep their C1 control, as everywhere else.
constexpr int kCp1252Hoch[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Expat calls this for an encoding it does not decode itself; an error return ends the parse with
// XML_ERROR_UNKNOWN_ENCODING. The map holds one code point per byte: 0x80 becomes kCp1252Hoch[0] =
// 0x20AC, while 0xE4 lies outside the special range and maps to itself. As no byte starts a longer
// sequence, no convert function is needed.
int unbekannteKodierung(void*, const XML_Char* name, XML_Encoding* info) {
  const std::string_view n = name;
  if (!platform::gleichOhneGross(n, "windows-1252") && !platform::gleichOhneGross(n, "cp1252") &&
      !platform::gleichOhneGross(n, "x-cp1252"))
    return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i)
    info->map[i] = (i >= 0x80 && i < 0xA0) ? kCp1252Hoch[i - 0x80] : i;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// The reason of an expat error as the log shows it.
std::string fehlerText(XML_Error code) {
  // Codes without a German text of their own fall through to expat's own wording, in quotes.
  switch (code) {
    case XML_ERROR_NO_ELEMENTS: return "kein Element gefunden, die Datei ist leer oder abgeschnitten";
    case XML_ERROR_TAG_MISMATCH: return "das End-Tag passt nicht zum Start-Tag";
    case XML_ERROR_UNCLOSED_TOKEN: return "ein Element ist nicht abgeschlossen";
    case XML_ERROR_INVALID_TOKEN: return "ungültiges Zeichen";
    case XML_ERROR_SYNTAX: return "Syntaxfehler";
    case XML_ERROR_UNDEFINED_ENTITY: return "unbekannte Entität";
    case XML_ERROR_UNKNOWN_ENCODING: return "unbekannte Zeichenkodierung";
    case XML_ERROR_INCORRECT_ENCODING: return "der Inhalt passt nicht zur angegebenen Kodierung";
    case XML_ERROR_PARTIAL_CHAR: return "unvollständiges Zeichen";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "Daten nach dem Ende des Dokuments";
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return "ein Attribut steht doppelt";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return "zu viele Ersetzungen von Entitäten";
    default: return std::string("XML-Fehler \"") + XML_ErrorString(code) + "\"";
  }
}

// The white space of XML content.
constexpr platform::Leer kLeer = platform::Leer::BlankZeile;

class Scanner {
 public:
  // The parser can be null when memory runs out, so callers test parser() before the first
  // block(). Expat keeps `this` as its user data, which is why the object must stay in place and
  // cannot be copied.
  explicit Scanner(XmlEreignisse& e) : e_(e), p_(XML_ParserCreate(nullptr)) {
    if (!p_) return;
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, &Scanner::beiStart, &Scanner::beiEnde);
    XML_SetCharacterDataHandler(p_, &Scanner::beiText);
    XML_SetUnknownEncodingHandler(p_, &unbekannteKodierung, nullptr);
    // No parameter entities and no external subset: nothing outside the
    // document is ever read.
    XML_SetParamEntityParsing(p_, XML_PARAM_ENTITY_PARSING_NEVER);
    text_.reserve(256);
    norm_.reserve(256);
  }
  ~Scanner() {
    if (p_) XML_ParserFree(p_);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  XML_Parser parser() const { return p_; }

  // Hands one block to expat; false when the scan has ended early.
  bool block(const char* daten, int laenge, bool letzter, bool imPuffer) {
    // XML_ParseBuffer consumes what was written into the last XML_GetBuffer, so `daten` is ignored
    // on that path. False covers both a syntax error and a stop by a handler; ergebnis() tells
    // them apart.
    const auto status = imPuffer ? XML_ParseBuffer(p_, laenge, letzter)
                                 : XML_Parse(p_, daten, laenge, letzter);
    return status == XML_STATUS_OK && !gestoppt_;
  }

  XmlErgebnis ergebnis() const {
    XmlErgebnis r;
    // Tested before the error code, because a stopped parser also reports an error
    // (XML_ERROR_ABORTED) and the stop would otherwise look like a malformed document.
    if (gestoppt_) {
      r.art = XmlErgebnis::Art::Abgebrochen;
      r.zeile = zeileBeiHalt_;
      return r;
    }
    const auto code = XML_GetErrorCode(p_);
    if (code == XML_ERROR_NONE) return r;
    r.art = XmlErgebnis::Art::Fehlerhaft;
    r.zeile = static_cast<long>(XML_GetCurrentLineNumber(p_));
    r.spalte = static_cast<long>(XML_GetCurrentColumnNumber(p_)) + 1;
    r.meldung = "Fehler im XML-Aufbau in Zeile " + std::to_string(r.zeile) + ", Spalte " +
                std::to_string(r.spalte) + ": " + fehlerText(code);
    return r;
  }

 private:
  static void beiStart(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<Scanner*>(self)->start(name, atts);
  }
  static void beiEnde(void* self, const XML_Char* name) { static_cast<Scanner*>(self)->ende(name); }
  static void beiText(void* self, const XML_Char* s, int len) {
    auto* scanner = static_cast<Scanner*>(self);
    if (scanner->gestoppt_) return;
    // White space before any content would be trimmed anyway; most of it is
    // the indentation between tags.
    if (scanner->text_.empty()) {
      while (len > 0 && platform::istLeer(*s, kLeer)) ++s, --len;
      // Pure white space leaves text_ empty, and inhaltMelden() then has nothing to report.
      if (len == 0) return;
    }
    // Expat may deliver one stretch of content in several calls, for example at a block border or
    // an entity, so the pieces are joined here.
    scanner->text_.append(s, static_cast<std::size_t>(len));
  }

  // Takes a handler's answer. The line is noted at the first refusal. Expat may still deliver some
  // callbacks after XML_StopParser, such as the end of an empty element, hence the gestoppt_ tests
  // in them.
  void weiter(bool ok) {
    if (ok || gestoppt_) return;
    gestoppt_ = true;
    zeileBeiHalt_ = static_cast<long>(XML_GetCurrentLineNumber(p_));
    XML_StopParser(p_, XML_FALSE);
  }

  // Reports the content gathered since the last tag.
  void inhaltMelden() {
    if (text_.empty() || gestoppt_) return;
    std::string_view t = text_;
    t = platform::ohneLeer(t, kLeer);
    // Most content (message-IDs, names) holds no white space at all.
    bool einfach = true;
    for (const char c : t)
      if (platform::istLeer(c, kLeer)) {
        einfach = false;
        break;
      }
    if (!einfach) {
      norm_.clear();
      bool luecke = false;
      // A gap is written just before the next visible character: "a \n b" becomes "a b". As t is
      // already trimmed, no blank can end up at either end.
      for (const char c : t) {
        if (platform::istLeer(c, kLeer)) {
          luecke = true;
          continue;
        }
        if (luecke) norm_.push_back(' ');
        luecke = false;
        norm_.push_back(c);
      }
      t = norm_;
    }
    if (!t.empty()) weiter(e_.inhalt(t));
    // Cleared after the handler has run, since t may still point into text_.
    text_.clear();
  }

  // True when the current start tag is written as an empty-element tag: its
  // last characters are "/>" (NUL bytes skipped, so UTF-16 works as well).
  bool leerElement() const {
    // Expat reports <a/> and <a></a> alike, as a start and an end, so the raw bytes of the tag are
    // inspected instead. They are not at hand for a tag out of an entity's replacement text (count
    // 0); such a tag counts as an ordinary start tag.
    const int anzahl = XML_GetCurrentByteCount(p_);
    int offset = 0, groesse = 0;
    const char* kontext = XML_GetInputContext(p_, &offset, &groesse);
    if (anzahl <= 0 || !kontext || offset + anzahl > groesse) return false;
    const char* ende = kontext + offset + anzahl;
    const char* anfang = kontext + offset;
    char letzte[2] = {0, 0};
    int gefunden = 0;
    // Reads backwards, so letzte[0] is the last character. In UTF-16LE the tag ends with the bytes
    // '/' 0 '>' 0, which gives '>' and then '/'.
    for (const char* c = ende; c != anfang && gefunden < 2;) {
      --c;
      if (*c != '\0') letzte[gefunden++] = *c;
    }
    return gefunden == 2 && letzte[0] == '>' && letzte[1] == '/';
  }

  void start(const XML_Char* name, const XML_Char** atts) {
    if (gestoppt_) return;
    // Content before this tag belongs to the previous start tag and has to go out first; its
    // handler may stop the scan, hence the second test.
    inhaltMelden();
    if (gestoppt_) return;
    const XmlAttribute attribute(atts);
    if (leerElement()) {
      leerOffen_ = true;
      weiter(e_.leerTag(name, attribute));
    } else {
      weiter(e_.startTag(name, attribute));
    }
  }

  void ende(const XML_Char* name) {
    if (gestoppt_) return;
    // One flag is enough without a depth count, because the end of an empty element follows its
    // start directly.
    if (leerOffen_) {  // the end of an empty-element tag is not reported
      leerOffen_ = false;
      return;
    }
    inhaltMelden();
    if (!gestoppt_) weiter(e_.endTag(name));
  }

  XmlEreignisse& e_;
  XML_Parser p_;
  std::string text_;
  std::string norm_;
  bool gestoppt_ = false;
  bool leerOffen_ = false;
  long zeileBeiHalt_ = 0;
};

XmlErgebnis nichtLesbar(std::string meldung) {
  XmlErgebnis r;
  r.art = XmlErgebnis::Art::NichtLesbar;
  r.meldung = std::move(meldung);
  return r;
}

}  // namespace

std::size_t XmlAttribute::size() const {
  // Expat's array alternates names and values and ends with a null pointer: {"a", "1", "b", "2",
  // null} stops at index 4 and gives 2. Each call counts anew.
  std::size_t n = 0;
  while (paare_[2 * n]) ++n;
  return n;
}

XmlErgebnis xmlScannen(std::string_view dokument, XmlEreignisse& ereignisse) {
  Scanner s(ereignisse);
  if (!s.parser()) return nichtLesbar("Nicht genug Speicher für den XML-Scanner");
  // Large documents go to expat in blocks, since its length is an int.
  std::size_t pos = 0;
  // The body runs at least once, so an empty document still reaches expat as a final block of 0
  // bytes and is reported as having no element.
  do {
    const std::size_t n = std::min<std::size_t>(dokument.size() - pos, kBlock);
    const bool letzter = pos + n == dokument.size();
    if (!s.block(dokument.data() + pos, static_cast<int>(n), letzter, false)) break;
    pos += n;
  } while (pos < dokument.size());
  return s.ergebnis();
}

XmlErgebnis xmlDateiScannen(const std::filesystem::path& datei, XmlEreignisse& ereignisse) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(datei.c_str(), "rb"), &std::fclose);
  if (!f) return nichtLesbar("Die Datei kann nicht geöffnet werden");
  Scanner s(ereignisse);
  if (!s.parser()) return nichtLesbar("Nicht genug Speicher für den XML-Scanner");
  for (;;) {
    void* puffer = XML_GetBuffer(s.parser(), kBlock);
    if (!puffer) return nichtLesbar("Nicht genug Speicher für den XML-Scanner");
    const std::size_t n = std::fread(puffer, 1, kBlock, f.get());
    // A short read alone is no error; ferror separates a failed read from the end of the file.
    if (n < static_cast<std::size_t>(kBlock) && std::ferror(f.get()))
      return nichtLesbar("Die Datei kann nicht gelesen werden");
    // The end shows as a read of 0 bytes, so expat gets its final call with an empty block after
    // the data.
    const bool letzter = n == 0;
    if (!s.block(nullptr, static_cast<int>(n), letzter, true) || letzter) break;
  }
  return s.ergebnis();
}

}  // namespace zelvarin::platform
