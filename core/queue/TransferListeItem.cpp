/*
 * Keeps a row's article list and a parallel list of states, from which articles are handed out one
 * at a time and reported back. AddDownloadArticle starts a pass, ArtikelAusgeben turns an open
 * entry active, and ArtikelBeenden or ArtikelZuruecklegen finishes or reopens it, provided the
 * pass number still matches. The row is done when the count of finished entries equals the size of
 * the state list. Setters that lock for a shown value release the lock before they raise the
 * version. The message-ID check for imports and its capped logging are here too.
 */
#include "core/queue/TransferListeItem.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/base/Logging.h"
#include "core/queue/ZeilenTexte.h"

namespace zelvarin::core {

namespace {

// Refused message-IDs named one by one in the log; the rest are counted.
constexpr int kGemeldeteIds = 10;

}  // namespace

bool MessageIdGueltig(std::string_view messageId) {
  // The table is built at compile time and indexed by byte value, so each character costs one
  // lookup.
  static constexpr auto kVerboten = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {'\r', '\n', '\0', ' ', '<', '>'}) t[c] = true;
    return t;
  }();
  // The cast keeps a byte such as 0xE4 from becoming index -28 where char is signed.
  for (const char c : messageId)
    if (kVerboten[static_cast<unsigned char>(c)]) return false;
  // "Aktiv" and "Fertig" are no article (earlier working lists held them as
  // states); they stay refused, so an import keeps giving the same rows.
  return !messageId.empty() && messageId.size() <= kMessageIdHoechstlaenge && messageId != "Aktiv" &&
         messageId != "Fertig";
}

std::string FuerLog(std::string_view s) {
  std::string r(s.substr(0, 100));
  // Without the cast, bytes from 0x80 up would be negative where char is signed and turn into '?',
  // which would spoil UTF-8 umlauts.
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  // The dots come on top of the cut text: 130 bytes in give 103 out.
  if (s.size() > 100) r += "...";
  return r;
}

bool MessageIdPruefung::pruefen(std::string_view messageId, std::string_view zeile) {
  if (MessageIdGueltig(messageId)) return true;
  // The counter rises for every refused ID, named or not: the 10th is still logged by name, the
  // 11th is only counted.
  if (++verworfen_ <= kGemeldeteIds)
    HauptLogZeile("Ungültige Message-ID \"" + FuerLog(messageId) + "\" in " + FuerLog(zeile) +
                  " verworfen");
  return false;
}

// Call it after the last pruefen. With 10 refused IDs it writes nothing; with 11 it reports 11,
// the named ones included.
void MessageIdPruefung::abschliessen() const {
  if (verworfen_ > kGemeldeteIds)
    HauptLogZeile("Insgesamt " + std::to_string(verworfen_) + " ungültige Message-IDs aus " +
                  quelle_ + " verworfen");
}

// The inner block of the setter ends the lock before geaendert(), so the version rises only once
// the new text is stored and readable.
#define ZELVARIN_TEXTFELD(Feld, feld)                              \
  std::string TTransferListeItem::Feld() const {                   \
    std::lock_guard lock(lock_);                                   \
    return feld;                                                   \
  }                                                                \
  void TTransferListeItem::Set##Feld(std::string_view s) {         \
    {                                                              \
      std::lock_guard lock(lock_);                                 \
      feld.assign(s);                                              \
    }                                                              \
    geaendert();                                                   \
  }
ZELVARIN_TEXTFELD(Name, name_)
ZELVARIN_TEXTFELD(Gruppe, gruppe_)
ZELVARIN_TEXTFELD(Gruppe2, gruppe2_)
ZELVARIN_TEXTFELD(Gruppe3, gruppe3_)
ZELVARIN_TEXTFELD(Verzeichnis, verzeichnis_)
ZELVARIN_TEXTFELD(Datum, datum_)
#undef ZELVARIN_TEXTFELD

std::optional<std::int64_t> TTransferListeItem::Teile() const {
  std::lock_guard lock(lock_);
  return teile_;
}

void TTransferListeItem::SetTeile(std::optional<std::int64_t> teile) {
  {
    std::lock_guard lock(lock_);
    teile_ = teile;
  }
  geaendert();
}

void TTransferListeItem::SetFortschrittMax() {
  // Teile() takes and releases the lock itself, so the checks work on a copy. A throw leaves the
  // maximum and the version as they were; 2147483647 passes, 2147483648 throws.
  const auto teile = Teile();
  if (!teile || *teile < INT32_MIN || *teile > INT32_MAX)
    throw std::invalid_argument("'" + TeileText(teile) + "' ist kein gültiger Integerwert");
  fortschrittMax_.store(static_cast<int>(*teile));
  geaendert();
}

// The state list does not grow with it: an article added during a pass is handed out only after
// the next AddDownloadArticle.
void TTransferListeItem::AddArticle(std::string messageId) {
  std::lock_guard lock(lock_);
  articles_.push_back(std::move(messageId));
}

void TTransferListeItem::SetArticles(std::vector<std::string> messageIds) {
  std::lock_guard lock(lock_);
  articles_ = std::move(messageIds);
}

std::string TTransferListeItem::GetArticle(int articleIndex) const {
  std::lock_guard lock(lock_);
  if (articleIndex < 0 || static_cast<std::size_t>(articleIndex) >= articles_.size())
    throw std::out_of_range("Listenindex überschreitet das Maximum");
  return articles_[static_cast<std::size_t>(articleIndex)];
}

int TTransferListeItem::GetArticleCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(articles_.size());
}

std::vector<std::string> TTransferListeItem::Articles() const {
  std::lock_guard lock(lock_);
  return articles_;
}

// Drops all earlier states, finished ones included. The first pass gets number 1, so 0 means that
// none has begun, and reports carrying an older number are refused from here on.
std::uint64_t TTransferListeItem::AddDownloadArticle() {
  std::lock_guard lock(lock_);
  zustaende_.assign(articles_.size(), ArtikelZustand::Offen);
  fertig_ = 0;
  ersterOffen_ = 0;
  return ++durchgang_;
}

std::uint64_t TTransferListeItem::DownloadDurchgang() const {
  std::lock_guard lock(lock_);
  return durchgang_;
}

int TTransferListeItem::GetDownloadArticleCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(zustaende_.size());
}

int TTransferListeItem::GetDownloadFertigCount() const {
  std::lock_guard lock(lock_);
  return fertig_;
}

// Search and marking share one lock, so two lines cannot get the same article. With the states
// Fertig, Aktiv, Offen and the scan start at 0, it moves to 2, hands out index 2 and leaves the
// start at 3.
std::optional<ArtikelAusgabe> TTransferListeItem::ArtikelAusgeben() {
  std::lock_guard lock(lock_);
  while (ersterOffen_ < zustaende_.size() && zustaende_[ersterOffen_] != ArtikelZustand::Offen) ++ersterOffen_;
  // The article list may have been replaced since the pass began; the
  // working list then ends where the shorter of the two does.
  if (ersterOffen_ >= zustaende_.size() || ersterOffen_ >= articles_.size()) return std::nullopt;
  zustaende_[ersterOffen_] = ArtikelZustand::Aktiv;
  ArtikelAusgabe a{static_cast<int>(ersterOffen_), articles_[ersterOffen_]};
  ++ersterOffen_;
  return a;
}

bool TTransferListeItem::aktivWechseln(int index, std::uint64_t durchgang, ArtikelZustand neu) {
  std::lock_guard lock(lock_);
  if (durchgang != durchgang_ || index < 0 || static_cast<std::size_t>(index) >= zustaende_.size()) return false;
  const auto i = static_cast<std::size_t>(index);
  // A second report for the same article ends here, so fertig_ cannot count it twice.
  if (zustaende_[i] != ArtikelZustand::Aktiv) return false;
  zustaende_[i] = neu;
  if (neu == ArtikelZustand::Fertig) ++fertig_;
  // The scan start must go back, or the reopened article would not be found again in this pass.
  // With the start at 5 and article 2 put back, it becomes 2, and the next search skips whatever
  // is taken after it.
  if (neu == ArtikelZustand::Offen) ersterOffen_ = std::min(ersterOffen_, i);
  return true;
}

bool TTransferListeItem::ArtikelBeenden(int index, std::uint64_t durchgang) {
  return aktivWechseln(index, durchgang, ArtikelZustand::Fertig);
}

bool TTransferListeItem::ArtikelZuruecklegen(int index, std::uint64_t durchgang) {
  return aktivWechseln(index, durchgang, ArtikelZustand::Offen);
}

bool TTransferListeItem::CheckDownloadAlleBeendet() const {
  std::lock_guard lock(lock_);
  // The comparison is with the state list, not the article list, so before the first pass it holds
  // even for a row that has articles.
  return static_cast<std::size_t>(fertig_) == zustaende_.size();
}

std::vector<ArtikelZustand> TTransferListeItem::DownloadZustaende() const {
  std::lock_guard lock(lock_);
  return zustaende_;
}

std::shared_ptr<TTransferListeItem> TTransferListeItem::Clone() const {
  // The new row is still known only here, so its fields are filled without taking its lock. Its
  // version stays 0, because the stores bypass the setters.
  auto neu = std::make_shared<TTransferListeItem>();
  {
    std::lock_guard lock(lock_);
    neu->name_ = name_;
    neu->gruppe_ = gruppe_;
    neu->gruppe2_ = gruppe2_;
    neu->gruppe3_ = gruppe3_;
    neu->verzeichnis_ = verzeichnis_;
    neu->teile_ = teile_;
    neu->datum_ = datum_;
    neu->articles_ = articles_;
  }
  // The atomics are read one by one outside the lock, so a change made meanwhile may show in some
  // of them and not in others.
  neu->status_.store(status_.load());
  neu->groesse_.store(groesse_.load());
  neu->fortschrittPosition_.store(fortschrittPosition_.load());
  neu->fortschrittMax_.store(fortschrittMax_.load());
  neu->fortschrittMin_.store(fortschrittMin_.load());
  return neu;
}

}  // namespace zelvarin::core
