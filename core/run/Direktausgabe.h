#pragma once
// The yEnc parts of a row decoded as their articles arrive. A line's sink
// (Cacheablage) hands in each complete article; it is decoded in the line's
// own thread and written
// at its offset into the row's working file in the cache folder, and a line
// of the row's index records it. Such an article is cached without a cache
// file of its own: the index is its record, so a later pass (or a later
// start) does not fetch it again, and the decode at the row's end only
// checks the parts and puts the file in place instead of reading every
// article back.
//
// An article this path does not take (not yEnc, a part of another file, an
// overlapping part, a damaged part) goes to its cache file as before, and the
// row's decode meets it there.
//
// The working file "~<hash>.zvd" and the index "~<hash>.zvi" are named after
// the row's first message-ID; a cache file name never has this form.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/codec/YencArtikel.h"
#include "core/queue/TransferListeItem.h"

namespace zelvarin::core {

class Laufzustand;

class Direktausgabe {
 public:
  // An instance for the row's working files in `cache`; takes up an index
  // left by an earlier pass or start. None when the row has no articles.
  // The run holds the instance of the row in work and hands it to the
  // row's dispatcher (whose hand-outs give it to the lines' sinks) and to
  // the row's decode; one instance a row at a time. A write that fails
  // because the drive takes nothing more stops the run `lauf` (none: the
  // part is only refused).
  static std::shared_ptr<Direktausgabe> fuerZeile(const std::filesystem::path& cache, const TTransferListeItem& item,
                                                  std::shared_ptr<Laufzustand> lauf = nullptr);
  // The names of the row's working file and index in the cache folder; none
  // when the row has no articles.
  static std::vector<std::string> dateinamen(const TTransferListeItem& item);

  ~Direktausgabe();
  Direktausgabe(const Direktausgabe&) = delete;
  Direktausgabe& operator=(const Direktausgabe&) = delete;

  // Decodes the article and writes its part; any thread, many at once.
  // `grund` receives why an article was not taken.
  Aufnahme aufnehmen(std::string_view messageId, std::span<const std::uint8_t> artikel,
                     std::string* grund = nullptr);
  // The article's part is in the working file.
  bool enthaelt(std::string_view messageId) const;
  // Parts recorded.
  std::size_t anzahl() const;

  struct Abschluss {
    bool vollstaendig = false;  // the parts cover the file without a gap
    bool crcFalsch = false;     // the stated CRC of the whole file does not match
    std::filesystem::path gewuenscht;  // the file's name in `ziel`
    std::filesystem::path datei;       // where it went
  };
  // Puts the file into folder `ziel` under its name; a file of that name that
  // is there already stays, and this one takes the first free name
  // ("name (2).ext", see platform::OhneErsetzenAblegen). A whole file with a
  // right CRC is moved there and the working files are gone; otherwise a
  // copy goes there and the parts stay for another try. Throws
  // std::runtime_error when the file cannot be put there.
  Abschluss abschliessen(const std::filesystem::path& ziel);
  // Removes the working file and the index.
  void entfernen();
  // Forgets the parts when their files were removed behind the instance's
  // back (the cache was cleared); its holder calls it before it uses the
  // instance again.
  void nochDa();

  const std::filesystem::path& arbeitsdatei() const { return arbeitsdatei_; }

 private:
  struct Teil {
    std::int64_t laenge = 0;
    std::uint32_t crc = 0;
    bool fertig = false;  // false while its bytes are being written
  };

  Direktausgabe(std::filesystem::path arbeitsdatei, std::filesystem::path indexdatei,
                std::shared_ptr<Laufzustand> lauf);
  void indexLaden();
  bool weg() const;  // the working file or the index is gone
  void schreibfehler(const std::filesystem::path& datei, int fehler) const;
  bool dateienOeffnen();  // under mutex_
  void indexZeile(std::string_view messageId, std::int64_t anfang, const Teil& teil);  // under mutex_
  Aufnahme einordnen(std::string_view messageId, const YencTeil& teil, std::string* grund);  // under mutex_
  void zuruecksetzen();  // under mutex_

  // An open file, closed when its last user lets go: a line still writing
  // its part keeps the file it was given.
  struct Offen {
    int fd = -1;
    std::mutex schreiben;
    ~Offen();
  };

  const std::filesystem::path arbeitsdatei_, indexdatei_;
  const std::shared_ptr<Laufzustand> lauf_;
  mutable std::mutex mutex_;
  std::condition_variable geschrieben_;  // a part in hand was written or dropped
  int inArbeit_ = 0;                     // parts reserved and not yet written
  std::shared_ptr<Offen> daten_;
  int indexFd_ = -1;
  std::string name_;
  std::int64_t groesse_ = -1;
  std::int64_t dateiCrc_ = -1;
  std::map<std::int64_t, Teil> teile_;                  // by offset
  std::unordered_map<std::string, std::int64_t> ids_;   // message-ID -> offset of its part
};

// True when the row's article is cached: its cache file exists, or its part
// is in the row's working file (as its index on disk records it).
bool ArtikelImCache(const std::filesystem::path& cache, const TTransferListeItem& item,
                    std::string_view messageId);

}  // namespace zelvarin::core
