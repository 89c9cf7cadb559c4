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

bool istZustand(std::string_view eintrag) {
  return eintrag == kArtikelAktiv || eintrag == kArtikelFertig;
}

}  // namespace

bool MessageIdGueltig(std::string_view messageId) {
  static constexpr auto kVerboten = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {'\r', '\n', '\0', ' ', '<', '>'}) t[c] = true;
    return t;
  }();
  for (const char c : messageId)
    if (kVerboten[static_cast<unsigned char>(c)]) return false;
  // The working list holds these two words as states; an article of that
  // name would count as handed out or done without ever being fetched.
  return !messageId.empty() && messageId.size() <= kMessageIdHoechstlaenge && !istZustand(messageId);
}

std::string FuerLog(std::string_view s) {
  std::string r(s.substr(0, 100));
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (s.size() > 100) r += "...";
  return r;
}

bool MessageIdPruefung::pruefen(std::string_view messageId, std::string_view zeile) {
  if (MessageIdGueltig(messageId)) return true;
  if (++verworfen_ <= kGemeldeteIds)
    HauptLogZeile("Ungültige Message-ID \"" + FuerLog(messageId) + "\" in " + FuerLog(zeile) +
                  " verworfen");
  return false;
}

void MessageIdPruefung::abschliessen() const {
  if (verworfen_ > kGemeldeteIds)
    HauptLogZeile("Insgesamt " + std::to_string(verworfen_) + " ungültige Message-IDs aus " +
                  quelle_ + " verworfen");
}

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
  const auto teile = Teile();
  if (!teile || *teile < INT32_MIN || *teile > INT32_MAX)
    throw std::invalid_argument("'" + TeileText(teile) + "' ist kein gültiger Integerwert");
  fortschrittMax_.store(static_cast<int>(*teile));
  geaendert();
}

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

std::uint64_t TTransferListeItem::AddDownloadArticle() {
  std::lock_guard lock(lock_);
  downloadArticles_ = articles_;
  fertig_ = static_cast<int>(std::count(downloadArticles_.begin(), downloadArticles_.end(),
                                         kArtikelFertig));
  ersterOffen_ = 0;
  ersterAktiv_ = 0;
  return ++durchgang_;
}

std::uint64_t TTransferListeItem::DownloadDurchgang() const {
  std::lock_guard lock(lock_);
  return durchgang_;
}

std::string TTransferListeItem::GetDownloadArticle() const {
  std::lock_guard lock(lock_);
  for (std::size_t i = ersterOffen_; i < downloadArticles_.size(); ++i)
    if (!istZustand(downloadArticles_[i])) return downloadArticles_[i];
  return {};
}

int TTransferListeItem::GetDownloadArticleCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(downloadArticles_.size());
}

int TTransferListeItem::GetDownloadFertigCount() const {
  std::lock_guard lock(lock_);
  return fertig_;
}

bool TTransferListeItem::ersetzen(std::string_view messageId, std::string_view aenderung) {
  auto& liste = downloadArticles_;
  // Entries before the scan starts cannot match: before ersterOffen_ all are
  // states, before ersterAktiv_ none is "Aktiv".
  std::size_t start = 0;
  if (messageId == kArtikelAktiv)
    start = ersterAktiv_;
  else if (messageId != kArtikelFertig)
    start = ersterOffen_;
  std::size_t i = start;
  while (i < liste.size() && liste[i] != messageId) ++i;
  if (messageId == kArtikelAktiv) ersterAktiv_ = i;
  if (i == liste.size()) return false;

  if (liste[i] == kArtikelFertig) --fertig_;
  liste[i].assign(aenderung);
  if (aenderung == kArtikelFertig) ++fertig_;
  if (aenderung == kArtikelAktiv) ersterAktiv_ = std::min(ersterAktiv_, i);
  if (!istZustand(aenderung)) ersterOffen_ = std::min(ersterOffen_, i);
  return true;
}

bool TTransferListeItem::SetDownloadArticle(std::string_view messageId,
                                            std::string_view aenderung) {
  std::lock_guard lock(lock_);
  return ersetzen(messageId, aenderung);
}

bool TTransferListeItem::SetDownloadArticle(std::string_view messageId,
                                            std::string_view aenderung,
                                            std::uint64_t durchgang) {
  std::lock_guard lock(lock_);
  if (durchgang != durchgang_) return false;
  return ersetzen(messageId, aenderung);
}

std::string TTransferListeItem::ArtikelAusgeben() {
  std::lock_guard lock(lock_);
  auto& liste = downloadArticles_;
  while (ersterOffen_ < liste.size() && istZustand(liste[ersterOffen_])) ++ersterOffen_;
  if (ersterOffen_ == liste.size()) return {};
  std::string id = std::move(liste[ersterOffen_]);
  liste[ersterOffen_].assign(kArtikelAktiv);
  ersterAktiv_ = std::min(ersterAktiv_, ersterOffen_);
  ++ersterOffen_;
  return id;
}

bool TTransferListeItem::CheckDownloadAlleBeendet() const {
  std::lock_guard lock(lock_);
  return static_cast<std::size_t>(fertig_) == downloadArticles_.size();
}

std::vector<std::string> TTransferListeItem::DownloadArticles() const {
  std::lock_guard lock(lock_);
  return downloadArticles_;
}

std::shared_ptr<TTransferListeItem> TTransferListeItem::Clone() const {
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
  neu->status_.store(status_.load());
  neu->groesse_.store(groesse_.load());
  neu->fortschrittPosition_.store(fortschrittPosition_.load());
  neu->fortschrittMax_.store(fortschrittMax_.load());
  neu->fortschrittMin_.store(fortschrittMin_.load());
  return neu;
}

}  // namespace zelvarin::core
