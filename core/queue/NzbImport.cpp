/*
 * Turns the XML events of an NZB document into transfer-list rows. A scanner feeds a reader object
 * with start tags, text and end tags; the reader builds one row between the start and end of a
 * file element and parks finished rows inside itself. After the scan a closing step either reports
 * the error and lets the parked rows go with the reader, or moves them into the list. Loading by
 * path, by several paths or from memory differs in the scanner call and in the names used for
 * folder and messages.
 */
#include "core/queue/NzbImport.h"

#include <ctime>
#include <unordered_set>

#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace zelvarin::core {

namespace {

// Takes the day in UTC: "86400" gives day 2, month 1, year 1970. A value that is no number, or a
// time gmtime_r cannot convert, falls through to the current date.
std::string datumAusUnixzeit(std::string_view wert) {
  const auto sekunden = platform::parseInt(platform::ohneLeer(wert, platform::Leer::Blank));
  std::tm tm{};
  if (sekunden) {
    const auto t = static_cast<std::time_t>(*sekunden);
    if (gmtime_r(&t, &tm))
      return platform::formatDatum({tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900});
  }
  return platform::formatDatum(platform::datumAus(std::time(nullptr)));
}

// The import state of one NZB file. Finished rows wait in `neu_` and reach
// the list only when the whole document has been read.
class NzbLeser final : public platform::XmlEreignisse {
 public:
  NzbLeser(const TTransferListe& liste, std::string basis, std::string anzeige)
      : liste_(liste), basis_(std::move(basis)), idPruefung_(std::move(anzeige)),
        parPause_(einstellungen()->ParDownloadPause) {}

  bool startTag(std::string_view name, const platform::XmlAttribute& a) override {
    // End tags leave this value alone, so text is assigned by the tag opened last, not by the
    // enclosing element. Other tags set Andere, which makes their text ignored.
    letzter_ = tagArt(name);
    if (letzter_ == Tag::File) {
      datum_.clear();
      for (std::size_t i = 0, n = a.size(); i < n; ++i) {
        if (a.name(i) == "date") {
          datum_ = datumAusUnixzeit(a.wert(i));
        } else if (a.name(i) == "subject") {
          subjectBeginnen(a.wert(i));
        }
      }
    } else if (letzter_ == Tag::Segment) {
      for (std::size_t i = 0, n = a.size(); i < n; ++i) {
        if (a.name(i) == "number") {
          // Counts segments that carry a number attribute; the number itself is not read.
          ++teile_;
        } else if (a.name(i) == "bytes") {
          const auto b = platform::parseInt(platform::ohneLeer(a.wert(i), platform::Leer::Blank));
          // A sum past 64 bits is no real size: refused like a malformed count.
          if (!b || __builtin_add_overflow(bytes_, *b, &bytes_)) {
            fehler_ = "\"" + FuerLog(a.wert(i)) + "\" ist keine gültige Byteanzahl";
            return false;
          }
        }
      }
    }
    return true;
  }

  bool inhalt(std::string_view s) override {
    if (letzter_ == Tag::Meta) {
      titel_ = NurWindows1252(s);
    } else if (letzter_ == Tag::Group) {
      // Fills the first free slot and stops; without the break one group would fill all the empty
      // slots. A fourth group finds none free and is dropped.
      for (std::string* slot : {&gruppe_[0], &gruppe_[1], &gruppe_[2]})
        if (slot->empty()) {
          *slot = NurWindows1252(s);
          break;
        }
    }
    // For a file element that is already listed, zeile_ is false and its message-IDs are neither
    // checked nor stored.
    if (letzter_ == Tag::Segment && zeile_) {
      if (idPruefung_.pruefen(s, subject_)) ids_.emplace_back(s);
    }
    return true;
  }

  bool endTag(std::string_view name) override {
    if (name == "file") {
      ++dateien_;
      if (zeile_) zeileAbschliessen();
      // Reset after the row is closed, because zeileAbschliessen still reads both sums.
      teile_ = 0;
      bytes_ = 0;
    }
    return true;
  }

  // Hands the finished rows to the list.
  int uebernehmen(TTransferListe& liste) {
    for (auto& row : neu_) liste.Add(std::move(row));
    const int n = static_cast<int>(neu_.size());
    neu_.clear();
    idPruefung_.abschliessen();
    return n;
  }

  const std::string& fehler() const { return fehler_; }
  int dateien() const { return dateien_; }
  int verworfen() const { return idPruefung_.verworfen(); }

 private:
  enum class Tag { Andere, File, Group, Segment, Meta };
  static Tag tagArt(std::string_view name) {
    if (name == "segment") return Tag::Segment;
    if (name == "file") return Tag::File;
    if (name == "group") return Tag::Group;
    if (name == "meta") return Tag::Meta;
    return Tag::Andere;
  }

  void subjectBeginnen(std::string_view subject) {
    teile_ = 0;
    bytes_ = 0;
    for (auto& g : gruppe_) g.clear();
    subject_ = NurWindows1252(subject);
    // The key is the cleaned subject in ASCII upper case, so names differing only in ASCII case
    // count as the same row. Both lookups are needed: rows of this document are not in the list
    // yet, and namen_ stands in for them.
    std::string schluessel = platform::asciiUpper(subject_);
    zeile_ = !liste_.TransferlisteEintragvorhanden(schluessel) && !namen_.contains(schluessel);
    if (zeile_) {
      ids_.clear();
      // The previous row's article count serves as the guess for this one, which saves regrowing
      // the vector.
      ids_.reserve(reserve_);
    }
  }

  void zeileAbschliessen() {
    auto row = std::make_shared<TTransferListeItem>();
    // With the pause setting on, a PAR2 row with 12 segments starts deactivated, while one with a
    // single segment still waits for download.
    const bool deaktiviert = parPause_ && IstPar2Name(subject_) && teile_ != 1;
    row->SetStatus(deaktiviert ? kDownloadDeaktiviert : kWarteAufDownload);
    row->SetName(subject_);
    row->SetGruppe(gruppe_[0]);
    row->SetGruppe2(gruppe_[1]);
    row->SetGruppe3(gruppe_[2]);
    row->SetVerzeichnis(NzbVerzeichnis(basis_, titel_));
    row->SetTeile(teile_);
    row->SetGroesse(bytes_);
    row->SetDatum(datum_);
    // Must be read before the move below empties ids_.
    reserve_ = ids_.size();
    row->SetArticles(std::move(ids_));
    ids_ = {};
    namen_.insert(platform::asciiUpper(subject_));
    neu_.push_back(std::move(row));
    zeile_ = false;
  }

  const TTransferListe& liste_;
  const std::string basis_;
  MessageIdPruefung idPruefung_;
  // Read once per reader, so all rows of one document follow the same setting.
  const bool parPause_;

  Tag letzter_ = Tag::Andere;
  bool zeile_ = false;  // a row is under construction
  std::string subject_;
  std::string gruppe_[3];
  std::int64_t teile_ = 0;
  std::int64_t bytes_ = 0;
  std::string datum_;
  // Not cleared between file elements: a title read in the head applies to the rows closed after
  // it.
  std::string titel_;
  std::vector<std::string> ids_;
  std::size_t reserve_ = 0;

  std::vector<TransferItemPtr> neu_;
  std::unordered_set<std::string> namen_;  // upper-cased names in neu_
  std::string fehler_;
  int dateien_ = 0;
};

void nichtGeladenMelden(std::string_view anzeige) {
  StatusMelden("Beim Laden der Datei " + std::string(anzeige) + " ist ein Fehler aufgetreten !");
  StatusMelden("Transferliste kann nicht gefüllt werden !");
  StatusMelden("");
}

NzbImportErgebnis abschliessen(TTransferListe& liste, NzbLeser& leser,
                               const platform::XmlErgebnis& xml, std::string_view anzeige) {
  NzbImportErgebnis r;
  r.verworfeneIds = leser.verworfen();
  using Art = platform::XmlErgebnis::Art;
  if (xml.art == Art::NichtLesbar) {
    r.fehler = xml.meldung;
    nichtGeladenMelden(anzeige);
    return r;
  }
  if (xml.art != Art::Ok) {
    // Abgebrochen means a reader callback returned false; the reason then lies in the reader and
    // lacks the line number, which is added here.
    r.fehler = xml.art == Art::Abgebrochen
                   ? leser.fehler() + " (Zeile " + std::to_string(xml.zeile) + ")"
                   : xml.meldung;
    StatusMelden("Beim Laden der Datei " + std::string(anzeige) + " ist ein Fehler aufgetreten !");
    StatusMelden("Die Datei ist keine gültige NZB-Datei: " + r.fehler +
                 ". Es wurde nichts aus ihr übernommen.");
    StatusMelden("Transferliste kann nicht gefüllt werden !");
    StatusMelden("");
    return r;
  }
  r.gelesen = true;
  r.dateien = leser.dateien();
  r.neueZeilen = leser.uebernehmen(liste);
  return r;
}

NzbImportErgebnis dateiLaden(TTransferListe& liste, const std::filesystem::path& datei,
                             const std::string& anzeige) {
  NzbLeser leser(liste, NzbOrdnerBasis(datei.filename().string()), anzeige);
  const auto xml = platform::xmlDateiScannen(datei, leser);
  return abschliessen(liste, leser, xml, anzeige);
}

}  // namespace

NzbImportErgebnis NZBLaden(TTransferListe& liste, const std::filesystem::path& datei) {
  return dateiLaden(liste, datei, datei.string());
}

std::vector<NzbImportErgebnis> NZBLaden(TTransferListe& liste,
                                        const std::vector<std::filesystem::path>& dateien) {
  std::vector<NzbImportErgebnis> alle;
  alle.reserve(dateien.size());
  // Each file is finished before the next reader starts, so a subject taken from the first file is
  // already in the list and skipped in the second.
  for (const auto& datei : dateien) alle.push_back(dateiLaden(liste, datei, datei.filename().string()));
  return alle;
}

NzbImportErgebnis NZBTextLaden(TTransferListe& liste, std::string_view dokument,
                               std::string_view dateiname, std::string_view anzeigeName) {
  NzbLeser leser(liste, NzbOrdnerBasis(dateiname), std::string(anzeigeName));
  const auto xml = platform::xmlScannen(dokument, leser);
  return abschliessen(liste, leser, xml, anzeigeName);
}

std::string NzbOrdnerBasis(std::string_view dateiname) {
  // Walk back three characters (not bytes), then look for the dot.
  std::size_t pos = dateiname.size();
  // The inner loop steps over UTF-8 continuation bytes. For "abc.nzb" pos ends at 4 with the dot
  // at 3, giving "abc"; for "abc.nzb2" it ends at 5, where 'n' precedes, and the name stays whole.
  // ".nzb" gives an empty name.
  for (int zeichen = 0; zeichen < 3 && pos > 0; ++zeichen) {
    do --pos;
    while (pos > 0 && (static_cast<unsigned char>(dateiname[pos]) & 0xC0) == 0x80);
  }
  if (pos > 0 && dateiname.size() - pos >= 3 && dateiname[pos - 1] == '.')
    return std::string(dateiname.substr(0, pos - 1));
  return std::string(dateiname);
}

std::string NzbVerzeichnis(std::string_view basis, std::string_view titel) {
  // Base "Urlaub_2020" with title "urlaub" stays as it is; base "abc" with title "Foto" becomes
  // "abc{{Foto}}".
  if (titel.empty() || platform::asciiUpper(basis).find(platform::asciiUpper(titel)) != std::string::npos)
    return std::string(basis);
  return std::string(basis) + "{{" + std::string(titel) + "}}";
}

bool IstPar2Name(std::string_view name) {
  // Searches the whole text rather than its end, since a subject may go on after the file name, as
  // in "x.par2" yEnc (1/12).
  return platform::asciiUpper(name).find(".PAR2") != std::string::npos;
}

// The result stays UTF-8; Windows-1252 merely decides which characters survive. The euro sign (E2
// 82 AC) is kept, a Cyrillic letter such as D0 96 is replaced by C2 BF. Pure ASCII text returns
// early unchanged.
std::string NurWindows1252(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  if (i == utf8.size()) return std::string(utf8);
  std::string r(utf8.substr(0, i));
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length; the next line limits it to the bytes left, so a
    // sequence cut off at the end does not push i past the text.
    std::size_t laenge = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    laenge = std::min(laenge, utf8.size() - i);
    const std::string_view zeichen = utf8.substr(i, laenge);
    bool haltbar = laenge == 1;
    if (!haltbar) platform::utf8ToCp1252(zeichen, &haltbar);
    if (haltbar)
      r.append(zeichen);
    else
      r.append("\xC2\xBF");
    i += laenge;
  }
  return r;
}

}  // namespace zelvarin::core
