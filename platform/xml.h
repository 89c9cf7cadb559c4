#pragma once
// An event scanner over expat in the shape the NZB import expects: start tag
// with its attributes, end tag, empty-element tag, and content. Content is
// normalised: leading and trailing white space removed, every inner run of
// white space collapsed to one blank, and empty content not reported. Content
// is reported just before the next tag, so it belongs to the last start tag.
// An empty-element tag (<a/>) is reported as one empty-tag event only, without
// start or end tag. All texts reach the handlers as UTF-8, whatever the
// document's encoding (UTF-8, UTF-16, ISO-8859-1, US-ASCII, windows-1252).
// External entities and DTDs are never loaded.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvarin::platform {

// The attributes of one tag, in document order; valid during the event only.
class XmlAttribute {
 public:
  explicit XmlAttribute(const char** paare) : paare_(paare) {}
  std::size_t size() const;
  std::string_view name(std::size_t i) const { return paare_[2 * i]; }
  std::string_view wert(std::size_t i) const { return paare_[2 * i + 1]; }

 private:
  const char** paare_;
};

// The events of one scan. A handler returns false to stop the scan.
class XmlEreignisse {
 public:
  virtual ~XmlEreignisse() = default;
  virtual bool startTag(std::string_view name, const XmlAttribute& attribute) = 0;
  virtual bool leerTag(std::string_view /*name*/, const XmlAttribute& /*attribute*/) {
    return true;
  }
  virtual bool endTag(std::string_view name) = 0;
  virtual bool inhalt(std::string_view text) = 0;
};

struct XmlErgebnis {
  enum class Art { Ok, NichtLesbar, Fehlerhaft, Abgebrochen };
  Art art = Art::Ok;
  std::string meldung;  // German, for the log; empty when Ok
  long zeile = 0;       // 1-based line of a syntax error or of the stop
  long spalte = 0;
  bool ok() const { return art == Art::Ok; }
};

// Scans a whole document held in memory.
XmlErgebnis xmlScannen(std::string_view dokument, XmlEreignisse& ereignisse);
// Scans a file, read in large blocks.
XmlErgebnis xmlDateiScannen(const std::filesystem::path& datei, XmlEreignisse& ereignisse);

}  // namespace zelvarin::platform
