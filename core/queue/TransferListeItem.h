#pragma once
// One posted file of the transfer list: its status, texts, part count and size,
// and the articles that make it up. Rows are shared between the GUI thread,
// the dispatcher and the line workers, so every field is guarded: the status
// and the numbers are atomics, the texts, the part count and both article
// lists sit behind the row's own mutex. No routine calls out while holding it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/queue/ItemStatus.h"

namespace zelvarin::core {

// Where an article of the current run stands in the row's working list.
enum class ArtikelZustand : std::uint8_t {
  Offen,   // still to fetch (or check)
  Aktiv,   // handed to a line
  Fertig,  // fetched, found in the cache, or given up
};

// One article handed out of the working list: its index in the row's
// article list (which every report of it carries back) and its message-ID.
struct ArtikelAusgabe {
  int index = -1;
  std::string messageId;
};

// The longest message-ID a command may carry: 250 octets with its angle
// brackets (RFC 3977); a server refuses a longer one on every try.
inline constexpr std::size_t kMessageIdHoechstlaenge = 250 - 2;

// A message-ID as imports accept it: not empty, at most
// kMessageIdHoechstlaenge bytes, and no CR, LF, NUL, blank or angle bracket
// inside, so it can never split or extend an NNTP command; and not one of
// the words "Aktiv" and "Fertig".
bool MessageIdGueltig(std::string_view messageId);

// Checks the message-IDs of one imported file and logs the refused ones: the
// first few by name, then one line with the total.
class MessageIdPruefung {
 public:
  explicit MessageIdPruefung(std::string quelle) : quelle_(std::move(quelle)) {}
  // True when `messageId` may be taken; `zeile` names the row it belongs to.
  bool pruefen(std::string_view messageId, std::string_view zeile);
  // Writes the total line when more were refused than were named.
  void abschliessen() const;
  int verworfen() const { return verworfen_; }

 private:
  std::string quelle_;
  int verworfen_ = 0;
};

// A text from outside as a log line shows it: control characters as '?', at
// most 100 bytes.
std::string FuerLog(std::string_view s);

class TTransferListeItem {
 public:
  TTransferListeItem() = default;
  TTransferListeItem(const TTransferListeItem&) = delete;
  TTransferListeItem& operator=(const TTransferListeItem&) = delete;

  // The version of what the row shows (status, progress, texts, part count,
  // size): every change of one of them raises it after the change is
  // stored, so a reader that sees a new version sees the new values too.
  // The view compares versions to find the rows it must repaint.
  std::uint64_t Version() const { return version_.load(std::memory_order_acquire); }

  ItemStatus Status() const { return status_.load(); }
  void SetStatus(ItemStatus s) {
    status_.store(s);
    geaendert();
  }
  bool HatStatus(ItemStatus s) const { return Status() == s; }

  // Texts. Each getter returns a copy taken under the row's lock.
  std::string Name() const;
  void SetName(std::string_view s);
  std::string Gruppe() const;
  void SetGruppe(std::string_view s);
  std::string Gruppe2() const;
  void SetGruppe2(std::string_view s);
  std::string Gruppe3() const;
  void SetGruppe3(std::string_view s);
  std::string Verzeichnis() const;
  void SetVerzeichnis(std::string_view s);
  // The part count; none when a job file gave a part text that is no number.
  std::optional<std::int64_t> Teile() const;
  void SetTeile(std::optional<std::int64_t> teile);
  // The total size in bytes.
  std::int64_t Groesse() const { return groesse_.load(); }
  void SetGroesse(std::int64_t bytes) {
    groesse_.store(bytes);
    geaendert();
  }
  std::string Datum() const;  // "dd.MM.yyyy"
  void SetDatum(std::string_view s);
  bool Selektiert() const { return selektiert_.load(); }
  void SetSelektiert(bool b) { selektiert_.store(b); }

  // Progress of the row.
  int FortschrittPosition() const { return fortschrittPosition_.load(); }
  int GetFortschrittPosition() const { return FortschrittPosition(); }
  void SetFortschrittPosition(int position) {
    fortschrittPosition_.store(position);
    geaendert();
  }
  int FortschrittMax() const { return fortschrittMax_.load(); }
  int FortschrittMin() const { return fortschrittMin_.load(); }
  // Max := the part count; throws std::invalid_argument when the row has no
  // part count or one beyond 32 bits.
  void SetFortschrittMax();
  void SetFortschrittDecodierenMax(int decodeTeile) {
    fortschrittMax_.store(decodeTeile);
    geaendert();
  }
  void SetFortschrittMin() {
    fortschrittMin_.store(0);
    geaendert();
  }

  // The article list: message-IDs (without angle brackets) in NZB order.
  void AddArticle(std::string messageId);
  // Replaces the whole list at once (imports build it first, then hand it over).
  void SetArticles(std::vector<std::string> messageIds);
  // Throws std::out_of_range for an index outside 0..count-1.
  std::string GetArticle(int articleIndex) const;
  int GetArticleCount() const;
  std::vector<std::string> Articles() const;

  // The working list of the current run: one state per article, in the
  // order of the article list.
  //
  // Sets every article to be fetched and starts a new pass; returns the
  // pass number, which hand-outs of this pass carry.
  std::uint64_t AddDownloadArticle();
  std::uint64_t DownloadDurchgang() const;
  int GetDownloadArticleCount() const;
  int GetDownloadFertigCount() const;
  // Takes the first article still to fetch and marks it active in one step;
  // none when there is none.
  std::optional<ArtikelAusgabe> ArtikelAusgeben();
  // The article at `index`, handed out in pass `durchgang`, is done
  // (`ArtikelBeenden`) or to be fetched again (`ArtikelZuruecklegen`).
  // Nothing changes unless `durchgang` is still the current pass and the
  // article is active, so a late worker of an earlier pass cannot touch the
  // new one. Returns whether it changed.
  bool ArtikelBeenden(int index, std::uint64_t durchgang);
  bool ArtikelZuruecklegen(int index, std::uint64_t durchgang);
  // True when every article is done (also when there are none).
  bool CheckDownloadAlleBeendet() const;
  // A copy of the working list (tests and diagnostics).
  std::vector<ArtikelZustand> DownloadZustaende() const;

  // A new row with the same status, texts, numbers, progress and articles; no working
  // list, not selected, its own lock.
  std::shared_ptr<TTransferListeItem> Clone() const;

 private:
  void geaendert() { version_.fetch_add(1, std::memory_order_release); }
  // Active -> `neu` for `index` of pass `durchgang`, under the lock.
  bool aktivWechseln(int index, std::uint64_t durchgang, ArtikelZustand neu);

  mutable std::mutex lock_;  // guards every field below that is not atomic
  std::atomic<ItemStatus> status_{kWarteAufDownload};  // rows are made waiting
  std::string name_;
  std::string gruppe_;
  std::string gruppe2_;
  std::string gruppe3_;
  std::string verzeichnis_;
  std::optional<std::int64_t> teile_;  // none until set, as an empty part text
  std::atomic<std::int64_t> groesse_{0};
  std::string datum_;
  std::atomic<int> fortschrittPosition_{0};
  std::atomic<int> fortschrittMax_{0};
  std::atomic<int> fortschrittMin_{0};
  std::atomic<bool> selektiert_{false};
  std::atomic<std::uint64_t> version_{0};

  std::vector<std::string> articles_;
  std::vector<ArtikelZustand> zustaende_;
  // The count of done articles and the scan start of the hand-out, so
  // neither rescans entries known to be taken.
  int fertig_ = 0;
  std::size_t ersterOffen_ = 0;  // no entry before it is still to fetch
  std::uint64_t durchgang_ = 0;
};

using TransferItemPtr = std::shared_ptr<TTransferListeItem>;

}  // namespace zelvarin::core
