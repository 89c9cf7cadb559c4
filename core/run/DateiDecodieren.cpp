/*
 * Turns the cached articles of one transfer-list row into the posted file and settles the row's
 * status. DateiDecodieren gathers the cache files, picks the encoding and the target folder, and
 * hands over to one method of Lauf, which carries the row, the folders and the outcome through the
 * decode. yEnc parts are read one by one or joined into the working file, while UU and Base64
 * first go through a single collection file. Failures end in Lauf::fehlschlag, which clears the
 * success flag set before the decode. The cached articles are deleted last, and only if that flag
 * still stands.
 */
#include "core/run/DateiDecodieren.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/base/Einstellungen.h"
#include "core/base/Hilfsfunktionen.h"
#include "core/base/Logging.h"
#include "core/codec/MimeKopf.h"
#include "core/codec/Schreibfehler.h"
#include "core/codec/UUCode.h"
#include "core/codec/YDecoder.h"
#include "core/run/Direktausgabe.h"
#include "core/run/DownloadPrioritaet.h"
#include "core/run/FestplattenWache.h"
#include "platform/text.h"

namespace zelvarin::core {
namespace fs = std::filesystem;

namespace {

// The old length limit of a target path, in characters.
constexpr std::size_t kPfadGrenze = 150;
// Ten below kPfadGrenze: a download folder that passes this test leaves at least 150 - 140 = 10
// characters for the subfolder's name, so the subtraction in ZielVerzeichnis cannot wrap below
// zero.
constexpr std::size_t kLangerDownloadOrdner = 140;

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "Müll" has five
// bytes and gives 4.
std::size_t zeichenAnzahl(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `anzahl` characters of UTF-8 text, never splitting one.
std::string_view ersteZeichen(std::string_view s, std::size_t anzahl) {
  std::size_t i = 0;
  // Stops at the lead byte of the first character too many, so the continuation bytes before it
  // stay in. "Tür" with `anzahl` 2 passes T and both bytes of ü, stops at r with i = 3 and returns
  // "Tü".
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && anzahl-- == 0) break;
  return s.substr(0, i);
}

// The blanks at the end of a folder name or a Base64 line.
constexpr platform::Leer kLeer = platform::Leer::BlankCr;

// ---- the decode ----

struct Lauf {
  // The row and the folders are borrowed references, so they must outlive the Lauf.
  TTransferListeItem& item;
  const DecodierOrdner& ordner;
  Laufzustand* lauf;  // stopped by a file that cannot be written; may be none
  DecodierErgebnis ergebnis;

  // Sets status, flag and reason together, so that the log, the row and the returned result agree.
  // A second call overwrites the first reason.
  void fehlschlag(const std::string& text) {
    StatusMelden(text);
    StatusMelden("");
    item.SetStatus(kDecodierenFehlgeschlagen);
    ergebnis.erfolgreich = false;
    ergebnis.grund = text;
  }

  // An error of a coder, with the coder's own message. A file it could not
  // write stops the running job as well.
  void coderFehler(std::string_view coder, const std::exception& e) {
    fehlschlag("Decodieren fehlgeschlagen (" + std::string(coder) +
               "). Ausgabedatei konnte nicht erzeugt werden ! Fehlermeldung : " + e.what());
    // Null for an error that is not a failed write, such as unreadable input or a missing file
    // name. Such an error fails this row only and lets the run go on.
    const Schreibfehler* s = AlsSchreibfehler(e);
    if (!s || !lauf) return;
    // The failing path tells which drive is concerned: the collection file and the working file
    // lie in the cache folder, the decoded file in the download folder.
    const SchreibOrdner wo = liegtInnerhalb(ordner.cache, s->datei()) ? SchreibOrdner::Cache : SchreibOrdner::Download;
    SchreibfehlerMelden(*lauf, wo, s->datei(), s->fehler());
  }

  // A file that went in beside one of its name.
  void abgelegt(const fs::path& gewuenscht, const fs::path& datei) const {
    // Equal paths mean the file got the name it was meant for, and an empty path means there is
    // nothing to report.
    if (datei.empty() || gewuenscht.empty() || datei == gewuenscht) return;
    HauptLogZeile("Die Datei " + gewuenscht.filename().string() + " ist im Verzeichnis " +
                  gewuenscht.parent_path().string() + " schon vorhanden und wird nicht ersetzt. Die neue Datei heißt " +
                  datei.filename().string());
  }

  void yEnc(const std::vector<fs::path>& teile, const fs::path& ziel);
  void direkt(Direktausgabe& ausgabe, const std::vector<fs::path>& teile, const std::vector<std::string>& ids,
              const fs::path& ziel);
  void uu(const fs::path& sammel, const fs::path& ziel);
  void base64(const fs::path& sammel, const fs::path& ziel);
};

// The decoder reports through callbacks that capture locals of this method by reference. They fill
// `fertig`, `beschaedigt`, `vollstaendig` and `grund`, which are judged once setActive has
// returned.
void Lauf::yEnc(const std::vector<fs::path>& teile, const fs::path& ziel) {
  TyDecoder decoder;
  for (const fs::path& p : teile) decoder.InputFileList.push_back(p.string());
  decoder.OutputPath = ziel.string();
  bool fertig = false, beschaedigt = false, vollstaendig = true;
  std::string grund;
  decoder.OnStartPart = [&](const std::string&, std::int32_t) {
    item.SetFortschrittPosition(item.FortschrittPosition() + 1);
  };
  decoder.OnDonePart = [&](const std::string&, std::int32_t, bool corrupt) {
    // Keeps the first reason, so the log names the damage met first.
    if (corrupt && grund.empty()) grund = decoder.CorruptReason();
  };
  decoder.OnDoneDecode = [&](const std::string&, std::int64_t, bool corrupt, bool complete) {
    // The parts of a row may yield more than one file: the first one finished becomes the result,
    // while damage or a gap in a later one still fails the row through the flags below.
    if (!fertig) ergebnis.datei = decoder.OutputFileName();
    fertig = true;
    beschaedigt = beschaedigt || corrupt;
    vollstaendig = vollstaendig && complete;
    if (corrupt && grund.empty()) grund = decoder.CorruptReason();
    item.SetFortschrittPosition(0);
    decoder.InputFileList.clear();
  };
  // Logs files that had to take another name and moves the result on to the name actually used,
  // since the decoder's OutputFileName may still be the wanted one.
  const auto ablegen = [&] {
    for (const TyDecoder::Ablage& a : decoder.Abgelegt()) {
      abgelegt(a.gewuenscht, a.datei);
      if (ergebnis.datei == a.gewuenscht) ergebnis.datei = a.datei;
    }
  };
  try {
    decoder.setActive(true);
  } catch (const std::exception& e) {
    // Files put in place before the error are logged too; otherwise their changed names would go
    // unmentioned.
    ablegen();
    coderFehler("YEnc", e);
    return;
  }
  ablegen();
  const std::string datei = ergebnis.datei.filename().string();
  // The order matters: without a finished file the two flags still hold their starting values and
  // say nothing, and damage is reported ahead of missing parts.
  if (!fertig) {
    std::string warum = decoder.CorruptReason().empty() ? "Keine vollständigen yEnc-Daten gefunden" : decoder.CorruptReason();
    fehlschlag("Decodieren fehlgeschlagen (YEnc). " + warum);
  } else if (beschaedigt) {
    fehlschlag("Decodieren fehlgeschlagen (YEnc). Datei " + datei + " ist beschädigt: " +
               (grund.empty() ? std::string("CRC falsch") : grund));
  } else if (!vollstaendig) {
    fehlschlag("Decodieren fehlgeschlagen (YEnc). Datei " + datei + " ist unvollständig: es fehlen Teile");
  }
}

// The parts decoded as they arrived, joined by those that went to their cache
// files; the same outcomes and texts as the file decoder.
void Lauf::direkt(Direktausgabe& ausgabe, const std::vector<fs::path>& teile, const std::vector<std::string>& ids,
                  const fs::path& ziel) {
  std::string beschaedigung;
  std::vector<std::uint8_t> artikel;
  // `teile` and `ids` run in parallel: ids[i] is the message-ID under which the article in
  // teile[i] is entered in the working file.
  for (std::size_t i = 0; i < teile.size(); ++i) {
    std::ifstream ein(teile[i], std::ios::binary);
    std::error_code ec;
    const auto groesse = fs::file_size(teile[i], ec);
    // On an error file_size returns the largest uintmax_t, which must not reach resize. The test
    // of `ec` below also comes before the read that uses `groesse`.
    artikel.resize(ec ? 0 : groesse);
    if (!ein || ec || !ein.read(reinterpret_cast<char*>(artikel.data()), static_cast<std::streamsize>(groesse))) {
      fehlschlag("Decodieren fehlgeschlagen (YEnc). Ausgabedatei konnte nicht erzeugt werden ! Fehlermeldung : "
                 "Could not read input file: " + teile[i].string());
      return;
    }
    std::string grund;
    // A cache file that is no part of this file is passed over, as the file
    // decoder passes over other files of a row.
    if (ausgabe.aufnehmen(ids[i], artikel, &grund) == Aufnahme::Beschaedigt && beschaedigung.empty())
      beschaedigung = grund;
    item.SetFortschrittPosition(item.FortschrittPosition() + 1);
  }
  // Runs even after a damaged part, so that whatever was decoded still reaches the target folder.
  // An incomplete or wrong file is copied there and the working file stays for another try; a
  // whole one is moved.
  Direktausgabe::Abschluss abschluss;
  try {
    abschluss = ausgabe.abschliessen(ziel);
  } catch (const std::exception& e) {
    coderFehler("YEnc", e);
    return;
  }
  ergebnis.datei = abschluss.datei;
  abgelegt(abschluss.gewuenscht, abschluss.datei);
  item.SetFortschrittPosition(0);
  const std::string datei = ergebnis.datei.filename().string();
  // A damaged part is not taken into the working file and so usually leaves a gap as well. Testing
  // for damage first makes the log name the cause rather than the missing part.
  if (!beschaedigung.empty() || abschluss.crcFalsch)
    fehlschlag("Decodieren fehlgeschlagen (YEnc). Datei " + datei + " ist beschädigt: " +
               (beschaedigung.empty() ? std::string("Bad CRC") : beschaedigung));
  else if (!abschluss.vollstaendig)
    fehlschlag("Decodieren fehlgeschlagen (YEnc). Datei " + datei + " ist unvollständig: es fehlen Teile");
}

void Lauf::uu(const fs::path& sammel, const fs::path& ziel) {
  TQuelmUUCode coder;
  coder.OnProgress = [this](std::uint16_t prozent) { item.SetFortschrittPosition(prozent); };
  coder.InputFile = sammel;
  coder.OutputDir = ziel;
  // XX postings are found by the UU header; their lines decide the alphabet.
  coder.Algorithm = IstXXKodiert(sammel) ? TAlgorithm::xxdecode : TAlgorithm::uudecode;
  coder.Headers = true;
  coder.FileMode = 664;
  coder.UnixCRLF = TUnixCRLF::CRLF;
  try {
    coder.setActive(true);
    ergebnis.datei = coder.OutputFile;
    abgelegt(coder.GewuenschteDatei(), coder.OutputFile);
    // Without the "end" line the file stays in the target folder and in `ergebnis.datei`, but the
    // row fails and keeps its articles.
    if (!coder.EndeGefunden())
      fehlschlag("Decodieren fehlgeschlagen (UUCode). Datei " + ergebnis.datei.filename().string() +
                 " ist unvollständig: die Zeile \"end\" fehlt");
  } catch (const std::exception& e) {
    coderFehler("UUCode", e);
  }
  item.SetFortschrittPosition(0);
}

void Lauf::base64(const fs::path& sammel, const fs::path& ziel) {
  try {
    fs::path gewuenscht;
    ergebnis.datei = Base64Decodieren(sammel, ziel, &gewuenscht);
    abgelegt(gewuenscht, ergebnis.datei);
  } catch (const std::exception& e) {
    coderFehler("Base64", e);
  }
  item.SetFortschrittPosition(0);
}

// The bodies of all parts one after the other, each ending with a line end.
void sammeldateiBauen(const std::vector<fs::path>& teile, const fs::path& sammel) {
  AusgabeDatei aus(sammel, AusgabeDatei::Vorhanden::Ersetzen);
  std::vector<char> puffer(1 << 20);
  for (const fs::path& teil : teile) {
    // The smart pointer closes the part on each way out, including the throws below and those of a
    // failed write.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ein(std::fopen(teil.c_str(), "rb"), std::fclose);
    if (!ein) throw std::runtime_error("Input file not found: " + teil.string());
    // Starts as a line end so that an empty part adds no blank line.
    char letztes = '\n';
    while (std::size_t n = std::fread(puffer.data(), 1, puffer.size(), ein.get())) {
      aus.schreiben(puffer.data(), n);
      letztes = puffer[n - 1];
    }
    // fread returns 0 both at the end and on an error; without this test a part read halfway would
    // pass as whole.
    if (std::ferror(ein.get())) throw std::runtime_error("Read error: " + teil.string());
    // Otherwise the last line of one part and the first of the next would run together into one
    // line that is neither.
    if (letztes != '\n') aus.schreiben("\r\n");
  }
  aus.fertig();
}

// Errors are dropped on purpose: a file already gone is as good as removed, and one that stays
// must not turn a finished decode into a failure.
void entfernen(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Removes the cached articles of a decoded row. Freeing the pages of files
// just written costs more than the unlink itself, and the kernel does that
// outside the folder's lock, so a few threads side by side take a fraction
// of the time of one.
void alleEntfernen(const std::vector<fs::path>& dateien) {
  constexpr std::size_t kProThread = 32;
  // One thread for each 32 files, at most 8 and no more than the machine runs at once. 100 files
  // give 100 / 32 = 3: two helpers and the caller. Below 64 files no helper starts.
  const std::size_t anzahl =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, dateien.size() / kProThread});
  std::atomic<std::size_t> naechste{0};
  const auto arbeiten = [&] {
    // fetch_add hands out each index once, so no two threads take the same file and a slow one
    // holds up none of the others.
    for (std::size_t i; (i = naechste.fetch_add(1)) < dateien.size();) entfernen(dateien[i]);
  };
  // Declared after the counter and the lambda that the helpers use by reference: the jthreads are
  // destroyed first, and that joins them. The function therefore returns only when the files have
  // been dealt with.
  std::vector<std::jthread> helfer;
  try {
    for (std::size_t t = 1; t < anzahl; ++t)
      helfer.emplace_back([&] {
        const platform::PrioritaetsGruppe::Mitglied prioritaet(downloadPrioritaet());
        arbeiten();
      });
  } catch (const std::system_error&) {
    // No thread to spare: this one does it all.
  }
  arbeiten();
}

}  // namespace

// The order of the markers decides, not that of the lines: "=ybegin" in the last line wins over
// "begin 644" in the first. Plain "base64" comes last because it is the loosest marker.
Kodierung KodierungErmitteln(std::span<const std::string> zeilen) {
  if (ListeEnthaelt(zeilen, "=ybegin")) return Kodierung::YEnc;
  for (const char* marke : {"begin 644", "begin 664", "begin 666"})
    if (ListeEnthaelt(zeilen, marke)) return Kodierung::UU;
  if (ListeEnthaelt(zeilen, "begin-base64") || ListeEnthaelt(zeilen, "base64")) return Kodierung::Base64;
  return Kodierung::Unbekannt;
}

// Reads the whole file into lines before looking, since a later line may hold a marker of higher
// rank. A file that cannot be opened counts as Unbekannt.
Kodierung KodierungErmitteln(const fs::path& cacheDatei) {
  ZeilenLeser leser(cacheDatei);
  if (!leser.offen()) return Kodierung::Unbekannt;
  std::vector<std::string> zeilen;
  std::string_view zeile;
  bool fortsetzung;
  while (leser.naechste(zeile, fortsetzung)) zeilen.emplace_back(zeile);
  return KodierungErmitteln(zeilen);
}

fs::path ZielVerzeichnis(const fs::path& download, std::string_view zeilenOrdner, std::string_view gruppe) {
  // A longer download folder takes the file itself: cutting it, as the old
  // rule did, would name a folder beside it.
  const std::size_t n = zeichenAnzahl(download.string());
  if (n > kLangerDownloadOrdner) return download;
  for (std::string_view name : {zeilenOrdner, gruppe}) {
    // A blank row folder ends the search here; the group gets its turn only when the row's name
    // could not be cleaned or its folder could not be used.
    if (platform::ohneEndLeer(name, kLeer).empty()) return download;  // the folder itself, as D + "\" was
    std::optional<std::string> sauber = platform::NamensteilBereinigen(name);
    if (!sauber) continue;
    std::string_view teil = *sauber;
    // With a download folder of 140 characters a name of 30 would make 170, so it is cut to 150 -
    // 140 = 10.
    if (n + zeichenAnzahl(teil) > kPfadGrenze) teil = ersteZeichen(teil, kPfadGrenze - n);
    // The cut may fall just behind a blank, which would then end the folder's name.
    teil = platform::ohneEndLeer(teil, kLeer);
    if (teil.empty()) return download;
    fs::path kandidat = download / teil;
    // Tested before anything is created, so no folder appears outside `download`, and once more
    // below when the folder exists. A failed creation is not reported: the next name is tried,
    // then `download` itself.
    if (!liegtInnerhalb(download, kandidat)) continue;
    std::error_code ec;
    fs::create_directories(kandidat, ec);
    if (VerzeichnisVorhanden(kandidat) && liegtInnerhalb(download, kandidat)) return kandidat;
  }
  return download;
}

// Works as a state machine over the lines: Suche looks for a "begin-base64" line or a header, Kopf
// gathers headers until they end, Daten decodes until a boundary or end mark. A header block
// without a Base64 file name leads back to Suche, so text parts ahead of the file are passed over.
fs::path Base64Decodieren(const fs::path& sammeldatei, const fs::path& zielOrdner, fs::path* gewuenscht) {
  ZeilenLeser ein(sammeldatei);
  if (!ein.offen()) throw std::runtime_error("Input file not found: " + sammeldatei.string());
  enum class Zustand { Suche, Kopf, Daten } zustand = Zustand::Suche;
  MimeKopf kopf;
  bool uuStil = false;  // "begin-base64": data up to "====" or "end"
  std::optional<std::string> name;
  std::optional<AusgabeDatei> aus;
  Base64Strom strom;
  std::string bytes;
  // Whether the last whole line was Base64; it decides if the continuation pieces of an overlong
  // line belong to the data.
  bool daten = false;
  std::string_view zeile;
  bool fortsetzung;
  // The only place that sets `name` and opens `aus`, so one is set exactly when the other is. The
  // check of `name` after the loop relies on that.
  auto beginnen = [&](const std::string& roh) {
    std::optional<std::string> sauber = platform::NamensteilBereinigen(roh);
    if (!sauber) throw std::runtime_error("Invalid output file name: " + roh);
    name = *sauber;
    aus.emplace(zielOrdner / *sauber);
    zustand = Zustand::Daten;
  };
  while (ein.naechste(zeile, fortsetzung)) {
    if (fortsetzung) {
      // The rest of a line longer than the buffer: only data runs that long.
      if (zustand == Zustand::Daten && daten) strom.hinzu(zeile, bytes);
      continue;
    }
    if (zustand == Zustand::Kopf) {
      // A line starting with a blank or tab continues the header above it, as when a file name is
      // folded onto its own line.
      if (!zeile.empty() && (zeile.front() == ' ' || zeile.front() == '\t' || istKopfzeile(zeile))) {
        kopf.zeile(zeile);
        continue;
      }
      std::optional<std::string> datei = kopf.base64Datei();
      kopf = MimeKopf{};
      zustand = Zustand::Suche;
      if (datei && !datei->empty()) beginnen(*datei);
      // The blank line after the headers is used up here. Any other line goes on to the data
      // branch only if a file was just begun.
      if (zeile.empty() || zustand == Zustand::Suche) continue;
      // Data straight after the headers, without the blank line: fall through.
    }
    if (zustand == Zustand::Suche) {
      if (std::optional<std::string> datei = KopfzeilenName(zeile, "begin-base64 ")) {
        uuStil = true;
        if (!datei->empty()) beginnen(*datei);
      } else if (istKopfzeile(zeile)) {
        zustand = Zustand::Kopf;
        kopf.zeile(zeile);
      }
      continue;
    }
    // Zustand::Daten
    if (zeile.starts_with("--")) break;  // the part's boundary
    // Must come before the Base64 test, because "end" consists of valid Base64 letters and would
    // be decoded as data. In a MIME part these marks have no meaning, hence `uuStil`.
    if (uuStil && (zeile.starts_with("====") || platform::ohneEndLeer(zeile, kLeer) == "end")) break;
    std::string_view z = platform::ohneEndLeer(zeile, kLeer);
    // Foreign lines between the data, such as a blank line where two articles meet, are skipped
    // without ending the file.
    if (!istBase64Zeile(z)) {
      daten = false;
      continue;
    }
    daten = true;
    strom.hinzu(z, bytes);
    // Written out in blocks of about 64 KiB, so memory use does not grow with the file.
    if (bytes.size() >= (1 << 16)) {
      aus->schreiben(bytes);
      bytes.clear();
    }
  }
  // The input may end within the headers. The file is still begun, so the error then names it and
  // says that its data is missing.
  if (zustand == Zustand::Kopf)
    if (std::optional<std::string> datei = kopf.base64Datei(); datei && !datei->empty()) beginnen(*datei);
  if (!name) throw std::runtime_error("No Base64 file name found");
  // Hands over what the stream still holds and must therefore precede the last write.
  strom.ende(bytes);
  aus->schreiben(bytes);
  if (aus->geschrieben() == 0) throw std::runtime_error("No Base64 data found after the file name " + *name);
  aus->fertig();
  if (gewuenscht) *gewuenscht = aus->gewuenscht();
  return aus->ziel();
}

DecodierOrdner DecodierOrdner::aus(const Einstellungen& e) { return {e.DownloadVerzeichnis, e.CacheVerzeichnis}; }

DecodierErgebnis DateiDecodieren(TTransferListeItem& item, const DecodierOrdner& ordner, Laufzustand* laufzustand,
                                 std::shared_ptr<Direktausgabe> direkt) {
  Lauf lauf{item, ordner, laufzustand, {}};
  DecodierErgebnis& ergebnis = lauf.ergebnis;
  item.SetStatus(kDecodiereDownload);
  if (ordner.download.empty() || ordner.cache.empty()) {
    lauf.fehlschlag("Decodieren fehlgeschlagen. Download- oder Cache-Verzeichnis ist nicht eingestellt");
    return ergebnis;
  }

  // The cached articles in the row's order; one that is missing is counted.
  std::vector<fs::path> teile;
  std::vector<std::string> teilIds;
  std::unordered_set<std::string> gesehen;
  const std::vector<std::string> artikel = item.Articles();
  std::size_t fehlend = 0;
  // A working file passed in may have lost its files on disk since the download; nochDa then
  // forgets its parts, so that they count as missing below. Without one, the state is read from
  // the index in the cache folder.
  if (direkt)
    direkt->nochDa();
  else
    direkt = Direktausgabe::fuerZeile(ordner.cache, item);
  const bool direktTeile = direkt && direkt->anzahl() > 0;
  for (const std::string& id : artikel) {
    fs::path p = ordner.cache / CacheDateiname(id);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) {
      // An article listed twice has one cache file and is decoded once. Path and ID are added
      // together to keep the two lists in step.
      if (gesehen.insert(p.string()).second) teile.push_back(std::move(p)), teilIds.push_back(id);
    } else if (!direktTeile || !direkt->enthaelt(id)) {
      ++fehlend;
    }
  }

  if (direktTeile) {
    ergebnis.kodierung = Kodierung::YEnc;  // parts decoded on arrival are yEnc
  } else {
    // The first article with a recognised marker decides for the row, as later parts need not
    // carry one. With no cached article at all the encoding stays Unbekannt and the row fails
    // below.
    try {
      for (const fs::path& p : teile)
        if ((ergebnis.kodierung = KodierungErmitteln(p)) != Kodierung::Unbekannt) break;
    } catch (const std::exception&) {
      ergebnis.kodierung = Kodierung::Unbekannt;
    }
  }
  if (ergebnis.kodierung == Kodierung::Unbekannt) {
    lauf.fehlschlag("Cryptalgorythmus konnte nicht ermittelt werden...");
    return ergebnis;
  }

  const fs::path sammel = ordner.cache / kSammeldatei;
  // A collection file left by an interrupted decode must not be taken for this row's.
  entfernen(sammel);
  ergebnis.erfolgreich = true;
  const fs::path ziel = ZielVerzeichnis(ordner.download, item.Verzeichnis(), item.Gruppe());
  if (ergebnis.kodierung == Kodierung::YEnc) {
    item.SetFortschrittPosition(0);
    item.SetFortschrittMin();
    // Parts already in the working file count as done: with 60 of them and 40 cached articles the
    // bar starts at 60 of 100.
    item.SetFortschrittDecodierenMax(static_cast<int>(teile.size() + (direktTeile ? direkt->anzahl() : 0)));
    if (direktTeile) {
      item.SetFortschrittPosition(static_cast<int>(direkt->anzahl()));
      lauf.direkt(*direkt, teile, teilIds, ziel);
    } else {
      lauf.yEnc(teile, ziel);
    }
  } else {
    item.SetFortschrittMin();
    item.SetFortschrittDecodierenMax(100);
    item.SetFortschrittPosition(0);
    try {
      sammeldateiBauen(teile, sammel);
      if (ergebnis.kodierung == Kodierung::UU) lauf.uu(sammel, ziel);
      else lauf.base64(sammel, ziel);
    } catch (const std::exception& e) {
      lauf.coderFehler(ergebnis.kodierung == Kodierung::UU ? "UUCode" : "Base64", e);
    }
    entfernen(sammel);
  }

  // Looked at last, so that a more exact reason from the decoder is not overwritten. It catches
  // what a decoder may not notice, such as a UU file whose middle article is absent.
  if (ergebnis.erfolgreich && fehlend > 0) {
    lauf.fehlschlag("Decodieren fehlgeschlagen. " + std::to_string(fehlend) + " von " +
                    std::to_string(artikel.size()) + " Artikeln fehlen im Cache");
  }
  if (!ergebnis.erfolgreich) return ergebnis;  // the cached articles stay for another try

  alleEntfernen(teile);
  // Also clears a working file and index that held no usable parts; after a direct decode they are
  // already gone and nothing is left to remove.
  if (direkt) direkt->entfernen();
  StatusMelden("Datei erfolgreich Decodiert...");
  StatusMelden("");
  item.SetStatus(kDownloadErfolgreich);
  return ergebnis;
}

}  // namespace zelvarin::core
