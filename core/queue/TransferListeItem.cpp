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

#define ZELVARIN_TEXTFELD(Feld)                                    \
  std::string TTransferListeItem::Feld() const {                   \
    std::lock_guard lock(m_Lock);                                  \
    return m_##Feld;                                               \
  }                                                                \
  void TTransferListeItem::Set##Feld(std::string_view s) {         \
    std::lock_guard lock(m_Lock);                                  \
    m_##Feld.assign(s);                                            \
  }
ZELVARIN_TEXTFELD(Name)
ZELVARIN_TEXTFELD(Gruppe)
ZELVARIN_TEXTFELD(Gruppe2)
ZELVARIN_TEXTFELD(Gruppe3)
ZELVARIN_TEXTFELD(Verzeichnis)
ZELVARIN_TEXTFELD(Datum)
#undef ZELVARIN_TEXTFELD

std::optional<std::int64_t> TTransferListeItem::Teile() const {
  std::lock_guard lock(m_Lock);
  return m_Teile;
}

void TTransferListeItem::SetTeile(std::optional<std::int64_t> teile) {
  std::lock_guard lock(m_Lock);
  m_Teile = teile;
}

void TTransferListeItem::SetFortschrittMax() {
  const auto teile = Teile();
  if (!teile || *teile < INT32_MIN || *teile > INT32_MAX)
    throw std::invalid_argument("'" + TeileText(teile) + "' ist kein gültiger Integerwert");
  m_FortschrittMax.store(static_cast<int>(*teile));
}

void TTransferListeItem::AddArticle(std::string messageId) {
  std::lock_guard lock(m_Lock);
  m_Articles.push_back(std::move(messageId));
}

void TTransferListeItem::SetArticles(std::vector<std::string> messageIds) {
  std::lock_guard lock(m_Lock);
  m_Articles = std::move(messageIds);
}

std::string TTransferListeItem::GetArticle(int articleIndex) const {
  std::lock_guard lock(m_Lock);
  if (articleIndex < 0 || static_cast<std::size_t>(articleIndex) >= m_Articles.size())
    throw std::out_of_range("Listenindex überschreitet das Maximum");
  return m_Articles[static_cast<std::size_t>(articleIndex)];
}

int TTransferListeItem::GetArticleCount() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_Articles.size());
}

std::vector<std::string> TTransferListeItem::Articles() const {
  std::lock_guard lock(m_Lock);
  return m_Articles;
}

std::uint64_t TTransferListeItem::AddDownloadArticle() {
  std::lock_guard lock(m_Lock);
  m_DownloadArticles = m_Articles;
  m_Fertig = static_cast<int>(std::count(m_DownloadArticles.begin(), m_DownloadArticles.end(),
                                         kArtikelFertig));
  m_ErsterOffen = 0;
  m_ErsterAktiv = 0;
  return ++m_Durchgang;
}

std::uint64_t TTransferListeItem::DownloadDurchgang() const {
  std::lock_guard lock(m_Lock);
  return m_Durchgang;
}

std::string TTransferListeItem::GetDownloadArticle() const {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = m_ErsterOffen; i < m_DownloadArticles.size(); ++i)
    if (!istZustand(m_DownloadArticles[i])) return m_DownloadArticles[i];
  return {};
}

int TTransferListeItem::GetDownloadArticleCount() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_DownloadArticles.size());
}

int TTransferListeItem::GetDownloadFertigCount() const {
  std::lock_guard lock(m_Lock);
  return m_Fertig;
}

bool TTransferListeItem::ersetzen(std::string_view messageId, std::string_view aenderung) {
  auto& liste = m_DownloadArticles;
  // Entries before the scan starts cannot match: before m_ErsterOffen all are
  // states, before m_ErsterAktiv none is "Aktiv".
  std::size_t start = 0;
  if (messageId == kArtikelAktiv)
    start = m_ErsterAktiv;
  else if (messageId != kArtikelFertig)
    start = m_ErsterOffen;
  std::size_t i = start;
  while (i < liste.size() && liste[i] != messageId) ++i;
  if (messageId == kArtikelAktiv) m_ErsterAktiv = i;
  if (i == liste.size()) return false;

  if (liste[i] == kArtikelFertig) --m_Fertig;
  liste[i].assign(aenderung);
  if (aenderung == kArtikelFertig) ++m_Fertig;
  if (aenderung == kArtikelAktiv) m_ErsterAktiv = std::min(m_ErsterAktiv, i);
  if (!istZustand(aenderung)) m_ErsterOffen = std::min(m_ErsterOffen, i);
  return true;
}

bool TTransferListeItem::SetDownloadArticle(std::string_view messageId,
                                            std::string_view aenderung) {
  std::lock_guard lock(m_Lock);
  return ersetzen(messageId, aenderung);
}

bool TTransferListeItem::SetDownloadArticle(std::string_view messageId,
                                            std::string_view aenderung,
                                            std::uint64_t durchgang) {
  std::lock_guard lock(m_Lock);
  if (durchgang != m_Durchgang) return false;
  return ersetzen(messageId, aenderung);
}

std::string TTransferListeItem::ArtikelAusgeben() {
  std::lock_guard lock(m_Lock);
  auto& liste = m_DownloadArticles;
  while (m_ErsterOffen < liste.size() && istZustand(liste[m_ErsterOffen])) ++m_ErsterOffen;
  if (m_ErsterOffen == liste.size()) return {};
  std::string id = std::move(liste[m_ErsterOffen]);
  liste[m_ErsterOffen].assign(kArtikelAktiv);
  m_ErsterAktiv = std::min(m_ErsterAktiv, m_ErsterOffen);
  ++m_ErsterOffen;
  return id;
}

bool TTransferListeItem::CheckDownloadAlleBeendet() const {
  std::lock_guard lock(m_Lock);
  return static_cast<std::size_t>(m_Fertig) == m_DownloadArticles.size();
}

std::vector<std::string> TTransferListeItem::DownloadArticles() const {
  std::lock_guard lock(m_Lock);
  return m_DownloadArticles;
}

std::shared_ptr<TTransferListeItem> TTransferListeItem::Clone() const {
  auto neu = std::make_shared<TTransferListeItem>();
  {
    std::lock_guard lock(m_Lock);
    neu->m_Name = m_Name;
    neu->m_Gruppe = m_Gruppe;
    neu->m_Gruppe2 = m_Gruppe2;
    neu->m_Gruppe3 = m_Gruppe3;
    neu->m_Verzeichnis = m_Verzeichnis;
    neu->m_Teile = m_Teile;
    neu->m_Datum = m_Datum;
    neu->m_Articles = m_Articles;
  }
  neu->m_Status.store(m_Status.load());
  neu->m_Groesse.store(m_Groesse.load());
  neu->m_FortschrittPosition.store(m_FortschrittPosition.load());
  neu->m_FortschrittMax.store(m_FortschrittMax.load());
  neu->m_FortschrittMin.store(m_FortschrittMin.load());
  return neu;
}

}  // namespace zelvarin::core
