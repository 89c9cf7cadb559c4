/*
 * Checks the event-driven XML scanner on documents in memory and on files. A recording handler
 * turns each event into a line of text, so a whole run can be compared with a list. The tests
 * cover encodings, text handling, errors and a stop asked for by the handler. The last test scans
 * a large file with a handler that counts instead of recording.
 */
#include "platform/xml.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace zelvarin::platform {
namespace {

// Records the events as one line each: "<name a=v>", "</name>", "<name/>", "'text'".
class Protokoll final : public XmlEreignisse {
 public:
  std::vector<std::string> zeilen;
  // The tag name at which startTag asks the scanner to stop.
  std::string stopBei;

  bool startTag(std::string_view name, const XmlAttribute& a) override {
    zeilen.push_back("<" + std::string(name) + attr(a) + ">");
    // The tag is recorded before false is returned, so the tag that stops the scan is still the
    // last line in the record.
    return name != stopBei;
  }
  bool leerTag(std::string_view name, const XmlAttribute& a) override {
    zeilen.push_back("<" + std::string(name) + attr(a) + "/>");
    return true;
  }
  bool endTag(std::string_view name) override {
    zeilen.push_back("</" + std::string(name) + ">");
    return true;
  }
  bool inhalt(std::string_view text) override {
    zeilen.push_back("'" + std::string(text) + "'");
    return true;
  }

 private:
  // Every attribute brings its own leading space, so a tag without attributes gets nothing added
  // to its name.
  static std::string attr(const XmlAttribute& a) {
    std::string s;
    for (std::size_t i = 0; i < a.size(); ++i)
      s += " " + std::string(a.name(i)) + "=" + std::string(a.wert(i));
    return s;
  }
};

// One document with the exact list of events it must give. The name appears in the failure
// message.
struct Fall {
  const char* name;
  std::string dokument;
  std::vector<std::string> erwartet;
};

TEST(XmlScanner, Events) {
  // Some cases differ by little: <s/> is one event, while <s></s> is a start and an end. Text,
  // references and CDATA that touch each other arrive as a single content event. In Windows-1252
  // the bytes 0x80 and 0x9C are the euro sign and the oe ligature, and both must come out as
  // UTF-8.
  const std::vector<Fall> faelle = {
      {"attributes in order, content trimmed and collapsed",
       "<a x=\"1\" y='2'>  eins \n\t zwei   </a>",
       {"<a x=1 y=2>", "'eins zwei'", "</a>"}},
      {"white-space-only content dropped",
       "<a>\n  <b>t</b>\n  \n</a>",
       {"<a>", "<b>", "'t'", "</b>", "</a>"}},
      {"empty-element tag is one event",
       "<a><s n=\"1\"/><s n=\"2\" /><s></s></a>",
       {"<a>", "<s n=1/>", "<s n=2/>", "<s>", "</s>", "</a>"}},
      {"references and CDATA resolved and joined",
       "<a>x &amp; &lt;y&gt; &#228;<![CDATA[ <z> ]]>!</a>",
       {"<a>", "'x & <y> \xC3\xA4 <z> !'", "</a>"}},
      {"mixed content belongs to the tag before it",
       "<a>vor<b/>nach</a>",
       {"<a>", "'vor'", "<b/>", "'nach'", "</a>"}},
      {"UTF-8 with byte-order mark",
       "\xEF\xBB\xBF<a>\xC3\xBC\xE2\x82\xAC</a>",
       {"<a>", "'\xC3\xBC\xE2\x82\xAC'", "</a>"}},
      {"windows-1252 declared",
       "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><a t=\"\x80\">\xFC\x9C</a>",
       {"<a t=\xE2\x82\xAC>", "'\xC3\xBC\xC5\x93'", "</a>"}},
      {"ISO-8859-1 declared",
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE4</a>",
       {"<a>", "'\xC3\xA4'", "</a>"}},
      {"DOCTYPE with external DTD is not loaded",
       "<!DOCTYPE nzb PUBLIC \"-//x//DTD NZB 1.1//EN\" \"http://127.0.0.1:1/nzb.dtd\"><nzb/>",
       {"<nzb/>"}},
  };
  for (const auto& f : faelle) {
    Protokoll p;
    const auto r = xmlScannen(f.dokument, p);
    EXPECT_TRUE(r.ok()) << f.name << ": " << r.meldung;
    EXPECT_EQ(p.zeilen, f.erwartet) << f.name;
  }
}

TEST(XmlScanner, Utf16WithByteOrderMark) {
  const std::string utf8 = "<a b=\"c\"><d/>\xC3\xA4</a>";
  // FF FE is the byte-order mark for low byte first, so each ASCII character below is followed by
  // a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (const unsigned char c : std::string("<a b=\"c\"><d/>")) utf16 += {static_cast<char>(c), '\0'};
  // Added by hand because the letter is two bytes in UTF-8 but one unit, E4 00, in UTF-16.
  utf16 += {'\xE4', '\0'};
  for (const char c : std::string("</a>")) utf16 += {c, '\0'};
  Protokoll p;
  ASSERT_TRUE(xmlScannen(utf16, p).ok());
  EXPECT_EQ(p.zeilen, (std::vector<std::string>{"<a b=c>", "<d/>", "'\xC3\xA4'", "</a>"}));
}

TEST(XmlScanner, ErrorsAndStop) {
  Protokoll p;
  auto r = xmlScannen("<a>\n<b></a>", p);
  EXPECT_EQ(r.art, XmlErgebnis::Art::Fehlerhaft);
  // Lines count from 1. The wrong end tag stands on the second line, where <b> is still open.
  EXPECT_EQ(r.zeile, 2);
  EXPECT_NE(r.meldung.find("Zeile 2"), std::string::npos);
  EXPECT_NE(r.meldung.find("das End-Tag passt nicht zum Start-Tag"), std::string::npos) << r.meldung;

  for (const char* schlecht : {"", "<a>", "<a>&undefiniert;</a>", "<?xml version=\"1.0\" encoding=\"klingonisch\"?><a/>",
                               "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"}) {
    Protokoll q;
    r = xmlScannen(schlecht, q);
    // An external entity is never read: it is either an error or skipped.
    for (const auto& z : q.zeilen) EXPECT_EQ(z.find("root"), std::string::npos);
    // The document with the external entity may succeed or fail, depending on how the entity is
    // treated. The others must fail.
    if (std::string_view(schlecht).find("SYSTEM") == std::string_view::npos) {
      EXPECT_FALSE(r.ok()) << schlecht;
    }
  }

  Protokoll stop;
  stop.stopBei = "b";
  r = xmlScannen("<a><b>x</b><c/></a>", stop);
  // A stop by the handler has its own result, so a caller can tell it from a damaged document.
  EXPECT_EQ(r.art, XmlErgebnis::Art::Abgebrochen);
  EXPECT_EQ(stop.zeilen, (std::vector<std::string>{"<a>", "<b>"}));
}

TEST(XmlScanner, FileInBlocksAndMissingFile) {
  test::TempDir dir;
  std::string doc = "<a>";
  // This makes about 2.9 MB, too much for one small read, so tags and texts get cut at the edges
  // of blocks.
  for (int i = 0; i < 200000; ++i) doc += "<s>id" + std::to_string(i) + "</s>";
  doc += "</a>";
  {
    std::ofstream(dir / "gross.xml", std::ios::binary) << doc;
  }
  struct Zaehler final : XmlEreignisse {
    int starts = 0, inhalte = 0;
    std::string letzter;
    // Counts and continues: the comparison is true from the first call on.
    bool startTag(std::string_view, const XmlAttribute&) override { return ++starts > 0; }
    bool endTag(std::string_view) override { return true; }
    bool inhalt(std::string_view t) override {
      ++inhalte;
      letzter = t;
      return true;
    }
  } z;
  ASSERT_TRUE(xmlDateiScannen(dir / "gross.xml", z).ok());
  // The 200000 <s> tags and the outer <a>.
  EXPECT_EQ(z.starts, 200001);
  // A text cut by a block edge must still arrive in one piece, otherwise there would be more
  // content events than elements.
  EXPECT_EQ(z.inhalte, 200000);
  EXPECT_EQ(z.letzter, "id199999");

  Protokoll p;
  EXPECT_EQ(xmlDateiScannen(dir / "fehlt.xml", p).art, XmlErgebnis::Art::NichtLesbar);
}

}  // namespace
}  // namespace zelvarin::platform
