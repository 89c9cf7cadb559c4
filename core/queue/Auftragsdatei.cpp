/*
 * Turns the transfer list into a tagged binary stream and reads three generations of that stream
 * back into rows. On saving, each row becomes a status, eight fields and its article IDs, written
 * to disk in one atomic step. On loading, a bounds-checked reader walks the same order, and a load
 * state shared by both row readers appends the rows, filters the IDs and counts what was added.
 * Damage travels as an exception up to the one reading entry point, which turns it into a result
 * and status messages. The autosave functions at the end use the same writer and depend on the
 * settings.
 */
#include "core/queue/Auftragsdatei.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/Einstellungen.h"
#include "core/base/LogZiel.h"
#include "core/base/Logging.h"
#include "core/queue/NzbImport.h"
#include "core/queue/ZeilenTexte.h"
#include "platform/system.h"
#include "platform/text.h"

namespace zelvarin::core {

namespace {

// A stream is this signature, an identifier (kIdent, one length byte, the generation's name),
// kListe, the tagged strings of all rows, and kListenende.
constexpr std::string_view kSignatur = "TPF0";
constexpr unsigned char kIdent = 0x07;
constexpr unsigned char kListe = 0x01;
constexpr unsigned char kListenende = 0x00;
// These four tags open a string and fix how its length is stored: kAnsi has one length byte, the
// others a four-byte number. That number counts bytes for kAnsiLang and kUtf8, but 16-bit units
// for kUtf16.
constexpr unsigned char kAnsi = 0x06;
constexpr unsigned char kAnsiLang = 0x0C;
constexpr unsigned char kUtf16 = 0x12;
constexpr unsigned char kUtf8 = 0x14;
constexpr std::size_t kZaehlerStellen = 5;

// Little-endian, as Leser::u32 expects: 300 (0x012C) becomes the bytes 2C 01 00 00.
void u32Anhaengen(std::string& out, std::uint32_t n) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((n >> (8 * k)) & 0xFF);
}

// A damaged stream; `grund` says where and why.
struct Schaden {
  std::string grund;
};

// Reads the stream with every length checked against the bytes left.
class Leser {
 public:
  explicit Leser(std::string_view d) : d_(d) {}

  bool amEnde() const { return pos_ >= d_.size(); }
  // How many strings can still follow at most (each takes two bytes or more),
  // so a count in the file never reserves more than the file can hold.
  std::size_t hoechstensTexte(int anzahl) const {
    // With 10 bytes left, a stated count of 99999 reserves only 6 entries. The count comes from
    // five digits, so it is not negative and the cast keeps its value.
    return std::min<std::size_t>(static_cast<std::size_t>(anzahl), (d_.size() - pos_) / 2 + 1);
  }
  std::size_t position() const { return pos_; }

  unsigned char byte() {
    brauche(1);
    return static_cast<unsigned char>(d_[pos_++]);
  }
  // Looks without moving on, so a caller can test for the list end and still leave the tag for
  // text() to read.
  unsigned char naechstesByte() const {
    if (amEnde()) throw Schaden{"die Datei endet vorzeitig bei Byte " + std::to_string(pos_)};
    return static_cast<unsigned char>(d_[pos_]);
  }
  std::uint32_t u32() {
    brauche(4);
    std::uint32_t n = 0;
    // The highest byte is taken first, from the last position, because each round shifts the
    // earlier ones up.
    for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<unsigned char>(d_[pos_ + k]);
    pos_ += 4;
    return n;
  }
  // The result is a view into the input, so it lives only as long as the data given to the
  // constructor.
  std::string_view bytes(std::size_t n) {
    brauche(n);
    const auto r = d_.substr(pos_, n);
    pos_ += n;
    return r;
  }

  // One tagged string, as UTF-8.
  std::string text() {
    // Kept because byte() has already moved past the tag when the message names its position.
    const std::size_t beginn = pos_;
    switch (const unsigned char tag = byte()) {
      case kAnsi:
        return platform::cp1252ToUtf8(bytes(byte()));
      case kAnsiLang:
        return platform::cp1252ToUtf8(bytes(u32()));
      case kUtf8: {
        const auto u = bytes(u32());
        // Bytes under the UTF-8 tag that are not valid UTF-8 are taken as code page 1252 instead
        // of failing the load.
        return platform::isValidUtf8(u) ? std::string(u) : platform::cp1252ToUtf8(u);
      }
      case kUtf16:
        // Widened before doubling, so that with a 64-bit size_t a large unit count cannot wrap to
        // a small byte count and slip through the length check.
        return platform::utf16LeToUtf8(bytes(2 * static_cast<std::size_t>(u32())));
      default:
        throw Schaden{"unbekannte Wertkennung " + std::to_string(tag) + " bei Byte " +
                      std::to_string(beginn)};
    }
  }

 private:
  void brauche(std::size_t n) const {
    // pos_ never exceeds the size, so the subtraction cannot wrap; pos_ + n could, for a huge n.
    if (n > d_.size() - pos_)
      throw Schaden{"die Datei endet vorzeitig bei Byte " + std::to_string(pos_)};
  }

  std::string_view d_;
  std::size_t pos_ = 0;
};

// The five-digit article count in front of an article string.
std::optional<int> artikelZahl(std::string_view s) {
  // Only the first five characters count; what follows them is the caller's. "00003abc" gives 3,
  // and "12abc" gives nothing.
  if (s.size() < kZaehlerStellen) return std::nullopt;
  int n = 0;
  for (std::size_t k = 0; k < kZaehlerStellen; ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    n = n * 10 + (s[k] - '0');
  }
  return n;
}

std::string zaehler(int n) {
  // Needs 0 <= n <= 99999: a longer number would make the subtraction below wrap. 7 gives "00007".
  std::string s = std::to_string(n);
  return std::string(kZaehlerStellen - s.size(), '0') + s;
}

// The fields of one row record, read in the order of its generation.
struct Satz {
  std::string status, name, gruppe, gruppe2, gruppe3, verzeichnis, teile, groesse, datum;
};

Satz satzLesen(Leser& l, bool mitGruppen23, std::optional<std::string> status) {
  Satz s;
  // The caller passes a status when it had to read that string already to see where the previous
  // row ended. Every other field comes from the stream, and the order of these calls is the file
  // format.
  s.status = status ? std::move(*status) : l.text();
  s.name = l.text();
  s.gruppe = l.text();
  if (mitGruppen23) {
    s.gruppe2 = l.text();
    s.gruppe3 = l.text();
  }
  s.verzeichnis = l.text();
  s.teile = l.text();
  s.groesse = l.text();
  s.datum = l.text();
  return s;
}

// The row of a record. A status text that is none of the eight (a file not
// written by this program) makes the row deactivated, so no run takes it
// unasked, as before, and it keeps its articles; the log names it.
TransferItemPtr zeileAus(const Satz& s) {
  auto row = std::make_shared<TTransferListeItem>();
  const auto status = StatusAusText(s.status);
  if (!status)
    HauptLogZeile("Unbekannter Status \"" + FuerLog(s.status) + "\" von " + FuerLog(s.name) +
                  " als \"" + std::string(StatusText(kDownloadDeaktiviert)) + "\" übernommen");
  row->SetStatus(status.value_or(kDownloadDeaktiviert));
  row->SetName(s.name);
  row->SetGruppe(s.gruppe);
  row->SetGruppe2(s.gruppe2);
  row->SetGruppe3(s.gruppe3);
  row->SetVerzeichnis(s.verzeichnis);
  row->SetTeile(TeileAusText(s.teile));
  row->SetGroesse(GroesseAusText(s.groesse));
  row->SetDatum(s.datum);
  return row;
}

// With the setting "ParDownloadPause", a waiting par2 volume is deactivated;
// `mitTeilen` spares the one-part index file.
void par2Regel(TTransferListeItem& row, bool mitTeilen) {
  if (row.HatStatus(kWarteAufDownload) && IstPar2Name(row.Name()) &&
      !(mitTeilen && row.Teile() == 1))
    row.SetStatus(kDownloadDeaktiviert);
}

// The state of one load. Rows go straight into the caller's list, so those appended before damage
// is found stay there, and `neu` tells how many there are.
struct Ladevorgang {
  TTransferListe& liste;
  MessageIdPruefung pruefung;
  bool parPause;
  int neu = 0;

  void anhaengen(TransferItemPtr row) {
    // The first row of a name wins; a later one is dropped without being counted.
    if (liste.TransferlisteEintragvorhanden(row->Name())) return;
    liste.Add(std::move(row));
    ++neu;
  }

  // Generations 950 and 932: rows with their article strings, each row
  // appended as soon as it is complete.
  void zeilenMitArtikeln(Leser& l, bool mitGruppen23) {
    if (l.byte() != kListe) throw Schaden{"der Listenanfang fehlt"};
    // A status read too early: it was fetched as the article string of a row that had none, and
    // belongs to the next row.
    std::optional<std::string> naechsterStatus;
    for (;;) {
      // The end may come only while no status is held; with one in hand a row has begun, and its
      // remaining fields must follow.
      if (!naechsterStatus && l.naechstesByte() == kListenende) {
        l.byte();
        return;
      }
      // The exchange empties the held status, so that it serves one row only.
      Satz s = satzLesen(l, mitGruppen23, std::exchange(naechsterStatus, std::nullopt));
      auto row = zeileAus(s);
      if (parPause) par2Regel(*row, true);

      // Files of earlier versions wrote nothing at all for a row without
      // articles: the list end or the next row's status follows at once.
      if (l.naechstesByte() == kListenende) {
        // The end byte was only looked at; the next round consumes it and returns.
        anhaengen(std::move(row));
        continue;
      }
      std::string erster = l.text();
      // Tested before the count is parsed, since a status here means that this row has no article
      // string.
      if (StatusAusText(erster)) {
        naechsterStatus = std::move(erster);
        anhaengen(std::move(row));
        continue;
      }
      const auto anzahl = artikelZahl(erster);
      if (!anzahl)
        throw Schaden{"ungültige Artikelanzahl \"" + FuerLog(erster.substr(0, kZaehlerStellen)) +
                      "\" in " + FuerLog(s.name)};
      std::vector<std::string> ids;
      ids.reserve(l.hoechstensTexte(*anzahl));
      if (*anzahl >= 1) {
        // The first ID shares its string with the count, which is why the loop below starts at 1.
        std::string id = erster.substr(kZaehlerStellen);
        if (pruefung.pruefen(id, s.name)) ids.push_back(std::move(id));
      }
      for (int k = 1; k < *anzahl; ++k) {
        std::string id = l.text();
        // A refused ID is left out of the row but has still been read, so the stream stays in
        // step. A row can therefore end up with fewer articles than its count states.
        if (pruefung.pruefen(id, s.name)) ids.push_back(std::move(id));
      }
      row->SetArticles(std::move(ids));
      anhaengen(std::move(row));
    }
  }

  // Generation 822: seven-string records here, the articles in the companion.
  void zeilenMitBegleitdatei(Leser& l, std::string_view name,
                             const std::function<std::optional<std::string>()>& begleiter,
                             AuftragLadeErgebnis& r) {
    if (l.byte() != kListe) throw Schaden{"der Listenanfang fehlt"};
    // Rows are gathered first and appended only after the companion has been read to its end, so a
    // missing, damaged or outdated companion leaves the list unchanged.
    std::vector<Satz> saetze;
    std::unordered_set<std::string> gesehen;
    while (l.naechstesByte() != kListenende) {
      Satz s = satzLesen(l, false, std::nullopt);
      if (!gesehen.insert(s.name).second) continue;
      saetze.push_back(std::move(s));
    }

    const auto inhalt = begleiter ? begleiter() : std::nullopt;
    if (!inhalt) throw Schaden{"die Begleitdatei (.zvx) fehlt oder ist nicht lesbar"};
    Leser b(*inhalt);
    if (b.bytes(kSignatur.size()) != kSignatur)
      throw Schaden{"die Begleitdatei ist keine Auftragsdatei"};
    // The identifier's bytes are read only when the tag fits. A foreign generation is reported
    // through `r`, not as damage.
    if (b.byte() != kIdent || b.bytes(b.byte()) != kAuftragKennung822) {
      r.art = AuftragLadeErgebnis::Art::VeraltetesFormat;
      r.fehler = std::string(name) + " (Begleitdatei)";
      return;
    }
    // The list start is optional in the companion, unlike in the main file.
    if (b.naechstesByte() == kListe) b.byte();
    std::vector<std::vector<std::string>> gruppen;
    std::unordered_map<std::string, std::size_t> ersteGruppe;
    while (b.naechstesByte() != kListenende) {
      const std::string kopf = b.text();
      const auto anzahl = artikelZahl(kopf);
      if (!anzahl) throw Schaden{"ungültige Artikelanzahl in der Begleitdatei"};
      // Stores the index that the next line's new group will get. emplace keeps the first entry
      // for a repeated name; the later group is still read, to stay in step, but no row uses it.
      ersteGruppe.emplace(kopf.substr(kZaehlerStellen), gruppen.size());
      auto& ids = gruppen.emplace_back();
      ids.reserve(b.hoechstensTexte(*anzahl));
      // Not checked yet: only IDs that a row really takes go through the check further down.
      for (int k = 0; k < *anzahl; ++k) ids.push_back(b.text());
    }

    for (const auto& s : saetze) {
      if (liste.TransferlisteEintragvorhanden(s.name)) continue;
      auto row = zeileAus(s);
      if (parPause) par2Regel(*row, false);
      const auto g = ersteGruppe.find(s.name);
      const auto teile = row->Teile();
      // Without a group, or with a part count that is missing or below 1, the row is added without
      // articles.
      if (g != ersteGruppe.end() && teile && *teile >= 1) {
        const auto& alle = gruppen[g->second];
        // The smaller number decides: 5 parts with 3 IDs give 3, and 2 parts with 3 IDs give the
        // first 2.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(*teile, alle.size()));
        std::vector<std::string> ids;
        ids.reserve(n);
        for (std::size_t k = 0; k < n; ++k)
          if (pruefung.pruefen(alle[k], s.name)) ids.push_back(alle[k]);
        row->SetArticles(std::move(ids));
      }
      anhaengen(std::move(row));
    }
  }
};

void veraltetMelden(std::string_view name) {
  Dialog d;
  d.art = Dialog::Art::Information;
  d.titel = "Zelvarin";
  d.text = std::string(name) +
           " ist ein veraltetes Format der Zelvarins ZVR Datei und kann deshalb nicht mehr "
           "geladen werden.";
  logZiel()->dialog(d);
}

std::optional<std::string> dateiLesen(const std::filesystem::path& datei) {
  // A file that cannot be opened gives nullopt, while an empty one gives an empty string, which
  // the reader then reports as ending too early.
  std::ifstream f(datei, std::ios::binary);
  if (!f) return std::nullopt;
  std::string inhalt((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return inhalt;
}

std::filesystem::path autosaveDatei(const Einstellungen& e, std::string_view name) {
  return std::filesystem::path(e.ZVRPfad) / name;
}

bool autosaveAn(const Einstellungen& e) {
  // Autosave is on only when the setting is a number above zero and a folder is set.
  const auto ms = platform::parseInt(e.Automatic);
  return ms && *ms > 0 && !e.ZVRPfad.empty();
}

// An autosave failure is logged once, until the next autosave succeeds.
std::atomic<bool> g_autosaveFehlerGemeldet{false};

bool autosaveSchreiben(const TTransferListe& liste, const Einstellungen& e) {
  try {
    TransferlisteSpeichern(liste, autosaveDatei(e, "automatic.zvr"));
  } catch (const std::exception& ex) {
    // exchange returns the old value, so among several failing calls only the first one logs.
    if (!g_autosaveFehlerGemeldet.exchange(true))
      HauptLogZeile(std::string("Automatisches Speichern fehlgeschlagen: ") + ex.what());
    return false;
  }
  g_autosaveFehlerGemeldet.store(false);
  std::error_code ec;
  // The file just written holds its articles itself. The companion goes only after that write
  // succeeded, so a failed save leaves it in place, and an error in removing it is ignored.
  std::filesystem::remove(autosaveDatei(e, "automatic.zvx"), ec);
  return true;
}

}  // namespace

// Picks the shorter encoding, and UTF-16 on a tie. "Größe" takes 7 bytes in UTF-8 against 10 and
// goes out as UTF-8; "ü" takes 2 against 2 and goes out as UTF-16. Plain ASCII always takes an
// ANSI tag, except the empty string, where 0 < 0 fails and a UTF-16 string of length 0 is written.
void AuftragTextAnhaengen(std::string& ziel, std::string_view u) {
  const bool hoch = std::any_of(u.begin(), u.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  const std::string utf16 = hoch ? platform::utf8ToUtf16Le(u) : std::string();
  const std::size_t einheiten = hoch ? utf16.size() / 2 : u.size();
  if (u.size() < 2 * einheiten) {
    if (hoch) {
      ziel += static_cast<char>(kUtf8);
      u32Anhaengen(ziel, static_cast<std::uint32_t>(u.size()));
    } else if (u.size() <= 255) {
      ziel += static_cast<char>(kAnsi);
      ziel += static_cast<char>(u.size());
    } else {
      ziel += static_cast<char>(kAnsiLang);
      u32Anhaengen(ziel, static_cast<std::uint32_t>(u.size()));
    }
    ziel.append(u);
    return;
  }
  ziel += static_cast<char>(kUtf16);
  u32Anhaengen(ziel, static_cast<std::uint32_t>(einheiten));
  ziel += utf16;
}

std::string AuftragsdateiBytes(const TTransferListe& liste) {
  const auto rows = liste.Items();
  // Only an estimate to avoid regrowing the buffer; a wrong one changes nothing in the output.
  std::size_t groesse = 64;
  for (const auto& row : rows) groesse += 256 + static_cast<std::size_t>(row->GetArticleCount()) * 64;
  std::string out;
  out.reserve(groesse);
  out.append(kSignatur);
  out += static_cast<char>(kIdent);
  out += static_cast<char>(kAuftragKennung.size());
  out.append(kAuftragKennung);
  out += static_cast<char>(kListe);
  for (const auto& row : rows) {
    const ItemStatus status = row->Status();
    // A download just starting is stored as waiting, so that a later load finds it ready to be
    // taken up again.
    AuftragTextAnhaengen(out, StatusText(status == kBeginneMitDownload ? kWarteAufDownload : status));
    // Same order as in satzLesen; the two must change together.
    for (const auto& feld : {row->Name(), row->Gruppe(), row->Gruppe2(), row->Gruppe3(),
                             row->Verzeichnis(), TeileText(row->Teile()), GroesseText(row->Groesse()),
                             row->Datum()})
      AuftragTextAnhaengen(out, feld);
    const auto ids = row->Articles();
    const int anzahl = std::min<int>(static_cast<int>(ids.size()), kMaxAuftragArtikel);
    if (static_cast<int>(ids.size()) > kMaxAuftragArtikel)
      HauptLogZeile(FuerLog(row->Name()) + " hat mehr als " + std::to_string(kMaxAuftragArtikel) +
                    " Artikel; nur so viele passen in die Auftragsdatei");
    // A row without articles writes its count alone, so the reader finds the
    // next row where it belongs.
    AuftragTextAnhaengen(out, zaehler(anzahl) + (anzahl ? ids[0] : std::string()));
    for (int k = 1; k < anzahl; ++k) AuftragTextAnhaengen(out, ids[static_cast<std::size_t>(k)]);
  }
  // Readers look for this byte wherever a new row could start, so it is needed for an empty list
  // too.
  out += static_cast<char>(kListenende);
  return out;
}

// Throws on failure; the callers in this namespace turn that into a log line or status messages.
void TransferlisteSpeichern(const TTransferListe& liste, const std::filesystem::path& datei) {
  std::string fehler;
  if (!platform::dateiAtomarSchreiben(datei, AuftragsdateiBytes(liste), &fehler))
    throw std::runtime_error("Die Datei " + datei.string() + " kann nicht geschrieben werden: " +
                             fehler);
}

AuftragLadeErgebnis AuftragsdateiLesen(
    TTransferListe& liste, std::string_view daten, std::string_view name,
    const std::function<std::optional<std::string>()>& begleiter) {
  AuftragLadeErgebnis r;
  Ladevorgang lauf{liste, MessageIdPruefung(std::string(name)),
                   einstellungen()->ParDownloadPause};
  try {
    Leser l(daten);
    if (l.bytes(kSignatur.size()) != kSignatur) throw Schaden{"die Kennung TPF0 fehlt"};
    const bool alsIdent = l.byte() == kIdent;
    const std::string_view kennung = l.bytes(l.byte());
    // Any other identifier counts as an outdated format, not as damage, and no row is read.
    if (!alsIdent || (kennung != kAuftragKennung && kennung != kAuftragKennung932 &&
                      kennung != kAuftragKennung822)) {
      r.art = AuftragLadeErgebnis::Art::VeraltetesFormat;
    } else if (kennung == kAuftragKennung822) {
      lauf.zeilenMitBegleitdatei(l, name, begleiter, r);
    } else {
      // Only the current generation has the second and third group; for 932 they stay empty.
      lauf.zeilenMitArtikeln(l, kennung == kAuftragKennung);
    }
  } catch (const Schaden& s) {
    r.art = AuftragLadeErgebnis::Art::Beschaedigt;
    r.fehler = s.grund;
  }
  // Reached after damage as well, so the ID check is closed and its count of discarded IDs taken
  // on every path.
  lauf.pruefung.abschliessen();
  r.neueZeilen = lauf.neu;
  r.verworfeneIds = lauf.pruefung.verworfen();

  if (r.art == AuftragLadeErgebnis::Art::VeraltetesFormat) {
    veraltetMelden(name);
  } else if (r.art == AuftragLadeErgebnis::Art::Beschaedigt) {
    StatusMelden("Beim Laden der Datei " + std::string(name) + " ist ein Fehler aufgetreten.");
    StatusMelden("Die Datei ist beschädigt: " + r.fehler + ". " + std::to_string(r.neueZeilen) +
                 " Einträge davor wurden übernommen.");
    StatusMelden("");
  }
  return r;
}

AuftragLadeErgebnis TransferlisteLaden(TTransferListe& liste, const std::filesystem::path& datei) {
  const auto inhalt = dateiLesen(datei);
  if (!inhalt) {
    StatusMelden("Beim Laden der Datei " + datei.string() + " ist ein Fehler aufgetreten.");
    StatusMelden("Transferliste kann nicht gefüllt werden !");
    StatusMelden("");
    AuftragLadeErgebnis r;
    r.art = AuftragLadeErgebnis::Art::NichtGeoeffnet;
    r.fehler = "die Datei kann nicht geöffnet werden";
    return r;
  }
  // The companion is read only if the reader asks for it, which it does for generation 822 alone.
  return AuftragsdateiLesen(liste, *inhalt, datei.string(),
                            [&] { return dateiLesen(AuftragBegleitdatei(datei)); });
}

std::filesystem::path AuftragBegleitdatei(const std::filesystem::path& datei) {
  std::string s = datei.string();
  // Swaps the last three characters, whatever they are: "liste.zvr" gives "liste.zvx". A name
  // shorter than that is replaced whole.
  s.replace(s.size() - std::min<std::size_t>(3, s.size()), 3, "zvx");
  return s;
}

AuftragLadeErgebnis DownloadauftragLaden(TTransferListe& liste, const std::filesystem::path& datei) {
  // The rows present before the load, known by address, so that the status change below touches
  // only the new ones.
  std::unordered_set<const TTransferListeItem*> alt;
  for (const auto& row : liste.Items()) alt.insert(row.get());
  const auto r = TransferlisteLaden(liste, datei);  // reports its own failures
  // No decoding is under way for a row fresh from a file, so it goes back to waiting.
  for (const auto& row : liste.Items())
    if (!alt.contains(row.get()) && row->HatStatus(kDecodiereDownload)) row->SetStatus(kWarteAufDownload);
  return r;
}

bool DownloadauftragSpeichern(const TTransferListe& liste, const std::filesystem::path& datei) {
  try {
    TransferlisteSpeichern(liste, datei);
    return true;
  } catch (const std::exception& ex) {
    StatusMelden("Beim Speichern der Datei " + datei.string() + " ist ein Fehler aufgetreten.");
    StatusMelden(ex.what());
    StatusMelden("");
    return false;
  }
}

bool AutomatischSpeichern(const TTransferListe& liste) {
  const auto e = einstellungen();
  // An empty list is not saved here, so an earlier autosave file stays as it is.
  if (!autosaveAn(*e) || liste.Count() == 0) return false;
  return autosaveSchreiben(liste, *e);
}

bool AutomatischSpeichernBeenden(const TTransferListe& liste) {
  const auto e = einstellungen();
  // Unlike the periodic save, an empty list is written too, replacing the rows of an earlier
  // autosave.
  if (!autosaveAn(*e)) return false;
  std::error_code ec;
  std::filesystem::create_directories(e->ZVRPfad, ec);
  // This test decides, not the error of the creation above, so a folder that already exists is
  // fine.
  if (!std::filesystem::is_directory(e->ZVRPfad, ec)) return false;
  return autosaveSchreiben(liste, *e);
}

}  // namespace zelvarin::core
