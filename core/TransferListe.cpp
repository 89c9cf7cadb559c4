/*
 * Keeps the transfer rows in their order under one lock, together with a count for each
 * upper-cased name, so that a name lookup needs no scan. Adding and removing rows update both;
 * moving and sorting change the order only. The selected names form a separate list that is
 * matched without regard to ASCII case. Counts and sums by status are worked out from the rows at
 * each call, while the number of finished rows already cleared away is stored, because those rows
 * can no longer be counted.
 */
#include "core/TransferListe.h"

#include <algorithm>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>

#include "platform/text.h"

namespace zelvarin::core {

namespace {

bool istOffen(const TTransferListeItem& row) {
  // Read once, so both comparisons judge the same status even if another thread changes it.
  const ItemStatus s = row.Status();
  return s == kWarteAufDownload || s == kBeginneMitDownload;
}

// The user's collation, for the text columns; the plain byte order when the
// environment names no usable locale.
const std::collate<char>& sortierung(std::locale& halter) {
  try {
    halter = std::locale("");
  } catch (const std::runtime_error&) {
    halter = std::locale::classic();
  }
  return std::use_facet<std::collate<char>>(halter);
}

// One row's sort key, computed once per sort. Texts (the status by its German
// text) compare by their collation key; a missing part count and a date that
// does not convert come after all valid values, so the order stays strict.
struct Schluessel {
  std::string text;
  bool gueltig = false;
  std::int64_t zahl = 0;
};

std::optional<std::int64_t> tageAus(const std::string& s) {
  const auto d = text::parseDatum(s);
  if (!d) return std::nullopt;
  // Days since 1970-01-01 of the proleptic Gregorian calendar.
  const int y = d->jahr - (d->monat <= 2);
  // The year starts in March here, which puts the leap day at its end; the -399 rounds down for
  // negative years. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
  // 146097 + 135080 - 719468 gives 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (d->monat + (d->monat > 2 ? -3 : 9)) + 2) / 5 + d->tag - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

int TTransferListe::Count() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_Zeilen.size());
}

TransferItemPtr TTransferListe::Item(int index) const {
  std::lock_guard lock(m_Lock);
  // The list may shrink between a caller's Count and this call, so a stale index yields nullptr
  // and callers must test for it.
  if (index < 0 || static_cast<std::size_t>(index) >= m_Zeilen.size()) return nullptr;
  return m_Zeilen[static_cast<std::size_t>(index)].item;
}

// A snapshot of the order: callers can walk it without the lock, but the rows themselves are the
// live ones.
std::vector<TransferItemPtr> TTransferListe::Items() const {
  std::lock_guard lock(m_Lock);
  std::vector<TransferItemPtr> alle;
  alle.reserve(m_Zeilen.size());
  for (const auto& z : m_Zeilen) alle.push_back(z.item);
  return alle;
}

// Compares pointers, not names, so two rows of the same name stay distinct.
int TTransferListe::IndexOf(const TransferItemPtr& row) const {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 0; i < m_Zeilen.size(); ++i)
    if (m_Zeilen[i].item == row) return static_cast<int>(i);
  return -1;
}

int TTransferListe::Add(TransferItemPtr row) {
  // The row must not be null. The key is stored with the row, so removal counts down the same name
  // that was counted up here.
  std::string schluessel = text::asciiUpper(row->Name());
  std::lock_guard lock(m_Lock);
  ++m_Namen[schluessel];
  m_Zeilen.push_back({std::move(row), std::move(schluessel)});
  return static_cast<int>(m_Zeilen.size()) - 1;
}

void TTransferListe::schluesselEntfernen(const std::string& schluessel) {
  const auto it = m_Namen.find(schluessel);
  // With two rows of one name the count is 2; removing one leaves 1, and the name is still found
  // until the second goes.
  if (it != m_Namen.end() && --it->second == 0) m_Namen.erase(it);
}

void TTransferListe::zeileEntfernen(std::size_t index) {
  // Needs the lock and a valid index. The key must be counted down first, because erasing the row
  // destroys the string it is read from.
  schluesselEntfernen(m_Zeilen[index].schluessel);
  m_Zeilen.erase(m_Zeilen.begin() + static_cast<std::ptrdiff_t>(index));
}

// Returns the position the row had, or -1 when it is not in the list. The selected names are left
// alone, unlike in TransferlisteAufraeumen.
int TTransferListe::Remove(const TransferItemPtr& row) {
  std::lock_guard lock(m_Lock);
  for (std::size_t i = 0; i < m_Zeilen.size(); ++i)
    if (m_Zeilen[i].item == row) {
      zeileEntfernen(i);
      return static_cast<int>(i);
    }
  return -1;
}

void TTransferListe::Delete(int index) {
  std::lock_guard lock(m_Lock);
  if (index >= 0 && static_cast<std::size_t>(index) < m_Zeilen.size())
    zeileEntfernen(static_cast<std::size_t>(index));
}

void TTransferListe::Move(int von, int nach) {
  std::lock_guard lock(m_Lock);
  const auto n = static_cast<int>(m_Zeilen.size());
  if (von < 0 || von >= n || nach < 0 || nach >= n || von == nach) return;
  const auto b = m_Zeilen.begin();
  // The rows between the two places shift by one. From A B C D, moving 0 to 2 gives B C A D, and
  // moving 3 to 1 gives A D B C.
  if (von < nach)
    std::rotate(b + von, b + von + 1, b + nach + 1);
  else
    std::rotate(b + nach, b + von, b + von + 1);
}

// The number of rows cleared away earlier is kept; it has its own setter.
void TTransferListe::Clear() {
  std::vector<Zeile> weg;  // rows are released outside the lock
  {
    std::lock_guard lock(m_Lock);
    weg.swap(m_Zeilen);
    m_Namen.clear();
    m_Selektiert.clear();
  }
}

int TTransferListe::BereitsHerunterGeladen() const {
  std::lock_guard lock(m_Lock);
  return m_BereitsHerunterGeladen;
}

void TTransferListe::SetBereitsHerunterGeladen(int n) {
  std::lock_guard lock(m_Lock);
  m_BereitsHerunterGeladen = n;
}

void TTransferListe::TransferlisteSortieren(int uIndex, bool reihenfolge) {
  const auto spalte = static_cast<Spalte>(uIndex);
  // Must outlive `coll`, which refers to a facet inside this locale.
  std::locale halter;
  const auto& coll = sortierung(halter);

  std::lock_guard lock(m_Lock);
  struct Eintrag {
    Schluessel s;
    std::size_t zeile;
  };
  std::vector<Eintrag> eintraege;
  eintraege.reserve(m_Zeilen.size());
  bool alsText = false;
  bool absteigend = false;  // larger numbers first
  for (std::size_t i = 0; i < m_Zeilen.size(); ++i) {
    const auto& row = *m_Zeilen[i].item;
    Schluessel s;
    std::string t;
    switch (spalte) {
      case Spalte::Status: t = StatusText(row.Status()); alsText = true; break;
      case Spalte::Name: t = row.Name(); alsText = true; break;
      case Spalte::Gruppe: t = row.Gruppe(); alsText = true; break;
      case Spalte::Verzeichnis: t = row.Verzeichnis(); alsText = true; break;
      case Spalte::Teile:
      case Spalte::Groesse: {
        const auto z = spalte == Spalte::Teile ? row.Teile() : row.Groesse();
        s.gueltig = z.has_value();
        s.zahl = z.value_or(0);
        absteigend = true;
        break;
      }
      case Spalte::Datum: {
        const auto z = tageAus(row.Datum());
        s.gueltig = z.has_value();
        s.zahl = z.value_or(0);
        break;
      }
      default:
        // Leaves before any row has been moved, so the list is untouched.
        return;  // every row equal: the order stays
    }
    if (alsText) s.text = coll.transform(t.data(), t.data() + t.size());
    eintraege.push_back({std::move(s), i});
  }

  // Valid values come before missing ones, and two missing ones count as equal. Sizes 5, none, 9
  // sort as 9, 5, none.
  auto kleiner = [&](const Schluessel& a, const Schluessel& b) {
    if (alsText) return a.text < b.text;
    if (a.gueltig != b.gueltig) return a.gueltig;
    if (!a.gueltig) return false;
    return absteigend ? a.zahl > b.zahl : a.zahl < b.zahl;
  };
  // The reverse order swaps the arguments instead of negating the result: equal rows then still
  // compare as equal and keep their order. Missing values move to the front in this direction.
  std::stable_sort(eintraege.begin(), eintraege.end(), [&](const Eintrag& a, const Eintrag& b) {
    return reihenfolge ? kleiner(b.s, a.s) : kleiner(a.s, b.s);
  });

  std::vector<Zeile> neu;
  neu.reserve(m_Zeilen.size());
  // Each index occurs once among the entries, so no row is moved from twice.
  for (const auto& e : eintraege) neu.push_back(std::move(m_Zeilen[e.zeile]));
  m_Zeilen.swap(neu);
}

void TTransferListe::TransferlisteAufraeumen() {
  // Declared before the lock and so destroyed after it: the removed rows are released outside the
  // lock.
  std::vector<TransferItemPtr> weg;
  std::lock_guard lock(m_Lock);
  // Runs backwards, so that removing a row does not shift those still to be visited.
  for (std::size_t i = m_Zeilen.size(); i-- > 0;) {
    if (!m_Zeilen[i].item->HatStatus(kDownloadErfolgreich)) continue;
    selektiertEntfernen(text::asciiUpper(m_Zeilen[i].item->Name()));
    weg.push_back(m_Zeilen[i].item);
    zeileEntfernen(i);
  }
  // The rows leave the list but stay part of the run's total.
  m_BereitsHerunterGeladen += static_cast<int>(weg.size());
}

void TTransferListe::AddSelektiert(std::string_view name) {
  std::lock_guard lock(m_Lock);
  m_Selektiert.emplace_back(name);
}

// Needs the lock and an upper-cased name. Removes the first match only: a name added twice stays
// selected after one removal.
void TTransferListe::selektiertEntfernen(const std::string& gesucht) {
  const auto it = std::find_if(m_Selektiert.begin(), m_Selektiert.end(),
                               [&](const std::string& s) { return text::asciiUpper(s) == gesucht; });
  if (it != m_Selektiert.end()) m_Selektiert.erase(it);
}

void TTransferListe::RemoveSelektiert(std::string_view name) {
  const std::string gesucht = text::asciiUpper(name);
  std::lock_guard lock(m_Lock);
  selektiertEntfernen(gesucht);
}

void TTransferListe::ClearSelektiert() {
  std::lock_guard lock(m_Lock);
  m_Selektiert.clear();
}

int TTransferListe::GetSelektiertCount() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_Selektiert.size());
}

std::string TTransferListe::GetSelektiert(int nameIndex) const {
  std::lock_guard lock(m_Lock);
  // Throws on a bad index, where Item returns nullptr.
  if (nameIndex < 0 || static_cast<std::size_t>(nameIndex) >= m_Selektiert.size())
    throw std::out_of_range("Listenindex überschreitet das Maximum");
  return m_Selektiert[static_cast<std::size_t>(nameIndex)];
}

bool TTransferListe::IstSelektiert(std::string_view name) const {
  const std::string gesucht = text::asciiUpper(name);
  std::lock_guard lock(m_Lock);
  return std::any_of(m_Selektiert.begin(), m_Selektiert.end(),
                     [&](const std::string& s) { return text::asciiUpper(s) == gesucht; });
}

void TTransferListe::SetDownListeAufStatus(ItemStatus uStatus) {
  std::lock_guard lock(m_Lock);
  for (auto& z : m_Zeilen) z.item->SetStatus(uStatus);
}

void TTransferListe::SetDownListeAufStatusNachPruefung() {
  std::lock_guard lock(m_Lock);
  for (auto& z : m_Zeilen) {
    // Only rows with a check result go back to waiting; the others keep their status.
    const ItemStatus s = z.item->Status();
    if (s == kPruefungFehlgeschlagen || s == kPruefungErfolgreich)
      z.item->SetStatus(kWarteAufDownload);
  }
}

std::int64_t TTransferListe::GesamtDownloadGroesse() const {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  std::lock_guard lock(m_Lock);
  std::int64_t summe = 0;
  for (const auto& z : m_Zeilen) {
    if (!istOffen(*z.item)) continue;
    const std::int64_t g = z.item->Groesse();
    // A negative size counts by its amount. The smallest value has no positive counterpart in 64
    // bits, so it becomes the maximum.
    const std::int64_t groesse = g >= 0 ? g : g == INT64_MIN ? kMax : -g;
    // Compares before adding, because a signed overflow would be undefined; the sum stays at the
    // maximum instead.
    summe = summe > kMax - groesse ? kMax : summe + groesse;
  }
  return summe;
}

std::int64_t TTransferListe::teileSumme(bool nurOffene) const {
  std::lock_guard lock(m_Lock);
  std::int64_t summe = 0;
  for (const auto& z : m_Zeilen) {
    // Skipped before the part count is read, so a closed row without a count does not make the
    // remaining sum throw.
    if (nurOffene && !istOffen(*z.item)) continue;
    const auto n = z.item->Teile();
    if (!n) throw std::invalid_argument("'' ist kein gültiger Integerwert");
    // On overflow the built-in stores a wrapped sum, which is replaced by the limit on the side of
    // the last addend.
    if (__builtin_add_overflow(summe, *n, &summe))
      summe = *n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return summe;
}

std::string TTransferListe::GesamtTeileAnzahlAlle() const {
  return std::to_string(teileSumme(false));
}

std::string TTransferListe::GesamtTeileAnzahlRest() const {
  return std::to_string(teileSumme(true));
}

bool TTransferListe::TransferlisteEintragvorhanden(std::string_view uSuche) const {
  const std::string gesucht = text::asciiUpper(uSuche);
  std::lock_guard lock(m_Lock);
  // Finds a row by the name it had when it was added, whatever its status.
  return m_Namen.contains(gesucht);
}

int TTransferListe::zaehlen(std::initializer_list<ItemStatus> status, bool ohne) const {
  std::lock_guard lock(m_Lock);
  int n = 0;
  for (const auto& z : m_Zeilen) {
    const ItemStatus s = z.item->Status();
    // `ohne` inverts the test: false counts rows whose status is in the list, true those whose
    // status is not.
    if ((std::find(status.begin(), status.end(), s) != status.end()) != ohne) ++n;
  }
  return n;
}

int TTransferListe::GetMaxFortschrittCount() const {
  return zaehlen({kDownloadDeaktiviert}, true);
}

int TTransferListe::GetAuftraegeCount() const {
  return zaehlen({kWarteAufDownload, kBeginneMitDownload});
}

bool TTransferListe::PruefenObWartenderDownloadAuftrag() const {
  return zaehlen({kWarteAufDownload}) > 0;
}

int TTransferListe::GetIndexBeginneMitDownload() const {
  std::lock_guard lock(m_Lock);
  int ersterWartend = -1;
  for (std::size_t i = 0; i < m_Zeilen.size(); ++i) {
    const ItemStatus s = m_Zeilen[i].item->Status();
    // A row already begun wins over waiting rows before it: for waiting, waiting, begun the result
    // is 2.
    if (s == kBeginneMitDownload) return static_cast<int>(i);
    if (ersterWartend < 0 && s == kWarteAufDownload) ersterWartend = static_cast<int>(i);
  }
  // Also 0 when no row qualifies or the list is empty, so the result alone does not prove that
  // such a row exists.
  return ersterWartend < 0 ? 0 : ersterWartend;
}

int TTransferListe::GetPruefGesamtProgressBleiben() const {
  // A failed decoding counts here, a failed check does not.
  return zaehlen({kDownloadErfolgreich, kPruefungErfolgreich, kDecodierenFehlgeschlagen});
}

}  // namespace zelvarin::core
