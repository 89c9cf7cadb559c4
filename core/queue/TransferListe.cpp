/*
 * Keeps the queue as a vector of rows and, beside it, a map counting how many rows carry each
 * upper-cased name, so the duplicate test needs no walk. Both change together under one mutex.
 * That mutex is not recursive: the helpers that remove rows, keys or selection names and those
 * that compute a sort order expect it held, while the counting and part-sum helpers take it
 * themselves and must not be called under it. A sort first computes the old positions in their new
 * order, then moves the rows accordingly.
 */
#include "core/queue/TransferListe.h"

#include <algorithm>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "platform/text.h"

namespace zelvarin::core {

namespace {

bool istOffen(const TTransferListeItem& row) {
  // The status is read once, so both comparisons test the same value.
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
  // The facet belongs to the locale, so the caller has to keep `halter` alive for as long as it
  // uses the reference.
  return std::use_facet<std::collate<char>>(halter);
}

// Locales whose collation is the byte order (C.UTF-8 sorts by code point,
// which UTF-8 bytes keep), so a text is its own collation key.
bool byteOrdnung(const std::locale& l) {
  const std::string n = l.name();
  return n == "C" || n == "POSIX" || n.starts_with("C.");
}

// The sort keys of one sort, computed once per row. Text keys lie in one
// buffer; their first eight bytes, big-endian, decide most comparisons
// without touching the buffer. A missing part count and a date that does not
// convert come after all valid values, so the order stays strict.
struct TextEintrag {
  std::uint64_t praefix;
  // Offsets rather than pointers, because the buffer may move while later keys are appended.
  std::uint32_t anfang, laenge;
  std::uint32_t zeile;
};
struct ZahlEintrag {
  bool gueltig;
  std::int64_t zahl;
  std::uint32_t zeile;
};

std::uint64_t praefixVon(std::string_view s) {
  std::uint64_t p = 0;
  // "ab" becomes 0x6162000000000000. Padding with zeros puts a short text before its longer
  // continuations, and the unsigned cast keeps bytes from 0x80 up from spilling into the higher
  // ones.
  for (std::size_t i = 0; i < 8; ++i)
    p = (p << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
  return p;
}

std::optional<std::int64_t> tageAus(const std::string& s) {
  const auto d = platform::parseDatum(s);
  if (!d) return std::nullopt;
  // Days since 1970-01-01 of the proleptic Gregorian calendar.
  const int y = d->jahr - (d->monat <= 2);
  // Years are counted from March, which puts the leap day last. Subtracting 399 makes the division
  // round down for negative years as well.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // March is month 0 and February month 11. For 2024-02-29, y is 2023, era 5, yoe 23, doy 337 + 28
  // = 365 and doe 8765, which gives day 19782.
  const int doy = (153 * (d->monat + (d->monat > 2 ? -3 : 9)) + 2) / 5 + d->tag - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

int TTransferListe::Count() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(zeilen_.size());
}

TransferItemPtr TTransferListe::Item(int index) const {
  std::lock_guard lock(lock_);
  if (index < 0 || static_cast<std::size_t>(index) >= zeilen_.size()) return nullptr;
  return zeilen_[static_cast<std::size_t>(index)].item;
}

std::vector<TransferItemPtr> TTransferListe::Items() const {
  std::lock_guard lock(lock_);
  std::vector<TransferItemPtr> alle;
  alle.reserve(zeilen_.size());
  for (const auto& z : zeilen_) alle.push_back(z.item);
  return alle;
}

// Compares the pointers, not the names, so two rows of the same name stay distinct.
int TTransferListe::IndexOf(const TransferItemPtr& row) const {
  std::lock_guard lock(lock_);
  for (std::size_t i = 0; i < zeilen_.size(); ++i)
    if (zeilen_[i].item == row) return static_cast<int>(i);
  return -1;
}

int TTransferListe::Add(TransferItemPtr row) {
  // The row must not be null. Its key is stored with it, so a later removal lowers the same
  // counter that is raised here.
  std::string schluessel = platform::asciiUpper(row->Name());
  std::lock_guard lock(lock_);
  // Counted before the key is moved away. "a.rar" and "A.RAR" share one entry, which then stands
  // at 2.
  ++namen_[schluessel];
  zeilen_.push_back({std::move(row), std::move(schluessel)});
  return static_cast<int>(zeilen_.size()) - 1;
}

void TTransferListe::schluesselEntfernen(const std::string& schluessel) {
  const auto it = namen_.find(schluessel);
  // An entry must go once it reaches zero, because the duplicate test only asks whether the key
  // exists.
  if (it != namen_.end() && --it->second == 0) namen_.erase(it);
}

void TTransferListe::zeileEntfernen(std::size_t index) {
  // The key has to be read before the erase destroys it.
  schluesselEntfernen(zeilen_[index].schluessel);
  zeilen_.erase(zeilen_.begin() + static_cast<std::ptrdiff_t>(index));
}

int TTransferListe::Remove(const TransferItemPtr& row) {
  std::lock_guard lock(lock_);
  for (std::size_t i = 0; i < zeilen_.size(); ++i)
    if (zeilen_[i].item == row) {
      zeileEntfernen(i);
      return static_cast<int>(i);
    }
  return -1;
}

void TTransferListe::Delete(int index) {
  std::lock_guard lock(lock_);
  if (index >= 0 && static_cast<std::size_t>(index) < zeilen_.size())
    zeileEntfernen(static_cast<std::size_t>(index));
}

void TTransferListe::Move(int von, int nach) {
  std::lock_guard lock(lock_);
  const auto n = static_cast<int>(zeilen_.size());
  if (von < 0 || von >= n || nach < 0 || nach >= n || von == nach) return;
  const auto b = zeilen_.begin();
  // `nach` is the final index. With A B C D, moving 0 to 2 rotates the first three to B C A D, and
  // moving 2 to 0 gives C A B D.
  if (von < nach)
    std::rotate(b + von, b + von + 1, b + nach + 1);
  else
    std::rotate(b + nach, b + von, b + von + 1);
}

void TTransferListe::Clear() {
  std::vector<Zeile> weg;  // rows are released outside the lock
  {
    std::lock_guard lock(lock_);
    // The count of rows already downloaded is left as it is.
    weg.swap(zeilen_);
    namen_.clear();
    selektiert_.clear();
  }
}

void TTransferListe::Umordnen(const std::vector<TransferItemPtr>& reihenfolge) {
  std::lock_guard lock(lock_);
  std::unordered_map<const TTransferListeItem*, std::size_t> position;
  position.reserve(zeilen_.size());
  for (std::size_t i = 0; i < zeilen_.size(); ++i) position.emplace(zeilen_[i].item.get(), i);
  std::vector<Zeile> neu;
  neu.reserve(zeilen_.size());
  std::vector<bool> genommen(zeilen_.size(), false);
  for (const auto& row : reihenfolge) {
    const auto it = position.find(row.get());
    // Skips rows no longer in the list and repeats in the request; a repeat would otherwise append
    // an entry that was already moved out.
    if (it == position.end() || genommen[it->second]) continue;
    genommen[it->second] = true;
    neu.push_back(std::move(zeilen_[it->second]));
  }
  for (std::size_t i = 0; i < zeilen_.size(); ++i)
    if (!genommen[i]) neu.push_back(std::move(zeilen_[i]));
  // The set of rows is unchanged, so the name counts need no update.
  zeilen_.swap(neu);
}

void TTransferListe::Entfernen(const std::vector<TransferItemPtr>& zeilen) {
  std::unordered_set<const TTransferListeItem*> weg;
  weg.reserve(zeilen.size());
  for (const auto& row : zeilen) weg.insert(row.get());
  // Has to be declared before the lock guard: locals are destroyed in reverse order, so the mutex
  // is free again when the rows go.
  std::vector<Zeile> entfernt;  // rows are released outside the lock
  std::lock_guard lock(lock_);
  std::vector<Zeile> bleiben;
  bleiben.reserve(zeilen_.size());
  for (auto& z : zeilen_) {
    // A row that stands in the list twice loses both entries here, whereas Remove takes only the
    // first.
    if (weg.contains(z.item.get())) {
      schluesselEntfernen(z.schluessel);
      entfernt.push_back(std::move(z));
    } else {
      bleiben.push_back(std::move(z));
    }
  }
  zeilen_.swap(bleiben);
}

int TTransferListe::BereitsHerunterGeladen() const {
  std::lock_guard lock(lock_);
  return bereitsHerunterGeladen_;
}

void TTransferListe::SetBereitsHerunterGeladen(int n) {
  std::lock_guard lock(lock_);
  bereitsHerunterGeladen_ = n;
}

std::vector<std::uint32_t> TTransferListe::TransferlisteSortieren(int uIndex, bool reihenfolge) {
  // The enum has a fixed underlying type, so any number may be cast; unknown ones end in the
  // default branch, as does the progress column.
  const auto spalte = static_cast<Spalte>(uIndex);
  std::lock_guard lock(lock_);
  std::vector<std::uint32_t> ordnung;
  switch (spalte) {
    case Spalte::Status:
    case Spalte::Name:
    case Spalte::Gruppe:
    case Spalte::Verzeichnis: ordnung = textOrdnung(spalte, reihenfolge); break;
    case Spalte::Teile:
    case Spalte::Groesse:
    case Spalte::Datum: ordnung = zahlOrdnung(spalte, reihenfolge); break;
    default: return {};  // every row equal: the order stays
  }
  std::vector<Zeile> neu;
  neu.reserve(zeilen_.size());
  // Each old position occurs exactly once, so no moved-out entry is read. An order of {2, 0, 1}
  // puts the old third row first.
  for (const std::uint32_t i : ordnung) neu.push_back(std::move(zeilen_[i]));
  zeilen_.swap(neu);
  return ordnung;
}

std::vector<std::uint32_t> TTransferListe::textOrdnung(Spalte spalte, bool reihenfolge) const {
  std::locale halter;
  const auto& coll = sortierung(halter);
  const bool roh = byteOrdnung(halter);
  std::string puffer;
  std::vector<TextEintrag> eintraege;
  eintraege.reserve(zeilen_.size());
  std::string t;
  for (std::size_t i = 0; i < zeilen_.size(); ++i) {
    const auto& row = *zeilen_[i].item;
    switch (spalte) {
      case Spalte::Status: t = StatusText(row.Status()); break;
      case Spalte::Name: t = row.Name(); break;
      case Spalte::Gruppe: t = row.Gruppe(); break;  // only the first group takes part
      default: t = row.Verzeichnis(); break;
    }
    // The transformed key compares byte by byte as the locale would compare the texts, so the
    // locale is asked once per row and not once per comparison.
    if (!roh) t = coll.transform(t.data(), t.data() + t.size());
    eintraege.push_back({praefixVon(t), static_cast<std::uint32_t>(puffer.size()),
                         static_cast<std::uint32_t>(t.size()), static_cast<std::uint32_t>(i)});
    puffer += t;
  }
  // Taken only when the buffer is complete, since appending could invalidate the view.
  const std::string_view alle(puffer);
  auto kleiner = [&](const TextEintrag& a, const TextEintrag& b) {
    // Both steps compare bytes as unsigned, so they agree. Equal prefixes prove nothing yet, as
    // the texts may differ after the eighth byte.
    if (a.praefix != b.praefix) return a.praefix < b.praefix;
    return alle.substr(a.anfang, a.laenge) < alle.substr(b.anfang, b.laenge);
  };
  std::stable_sort(eintraege.begin(), eintraege.end(), [&](const TextEintrag& a, const TextEintrag& b) {
    // Reversing swaps the arguments instead of turning the result round, so equal rows keep their
    // old order in both directions.
    return reihenfolge ? kleiner(b, a) : kleiner(a, b);
  });
  std::vector<std::uint32_t> ordnung;
  ordnung.reserve(eintraege.size());
  for (const auto& e : eintraege) ordnung.push_back(e.zeile);
  return ordnung;
}

std::vector<std::uint32_t> TTransferListe::zahlOrdnung(Spalte spalte, bool reihenfolge) const {
  std::vector<ZahlEintrag> eintraege;
  eintraege.reserve(zeilen_.size());
  for (std::size_t i = 0; i < zeilen_.size(); ++i) {
    const auto& row = *zeilen_[i].item;
    std::optional<std::int64_t> z;
    if (spalte == Spalte::Teile)
      z = row.Teile();
    else if (spalte == Spalte::Groesse)
      z = row.Groesse();
    else
      z = tageAus(row.Datum());
    // A missing value is stored as 0 but marked invalid, so it is not mistaken for a real zero.
    eintraege.push_back({z.has_value(), z.value_or(0), static_cast<std::uint32_t>(i)});
  }
  const bool absteigend = spalte != Spalte::Datum;  // larger counts and sizes first
  auto kleiner = [&](const ZahlEintrag& a, const ZahlEintrag& b) {
    if (a.gueltig != b.gueltig) return a.gueltig;
    // Two rows without a value count as equal; the sort needs this for a consistent order.
    if (!a.gueltig) return false;
    return absteigend ? a.zahl > b.zahl : a.zahl < b.zahl;
  };
  std::stable_sort(eintraege.begin(), eintraege.end(), [&](const ZahlEintrag& a, const ZahlEintrag& b) {
    // Sizes 5, none, 9 come out as 9, 5, none. Reversed, the whole order turns, so the row without
    // a value leads.
    return reihenfolge ? kleiner(b, a) : kleiner(a, b);
  });
  std::vector<std::uint32_t> ordnung;
  ordnung.reserve(eintraege.size());
  for (const auto& e : eintraege) ordnung.push_back(e.zeile);
  return ordnung;
}

void TTransferListe::TransferlisteAufraeumen() {
  // Declared before the lock guard so that the rows are released after unlocking; its size is also
  // the number added to the total below.
  std::vector<TransferItemPtr> weg;
  std::lock_guard lock(lock_);
  // Runs from the back, because an erase shifts only the rows behind it, which have been visited
  // already.
  for (std::size_t i = zeilen_.size(); i-- > 0;) {
    if (!zeilen_[i].item->HatStatus(kDownloadErfolgreich)) continue;
    // At most one selection name goes per removed row, so a second entry of the same name stays.
    selektiertEntfernen(platform::asciiUpper(zeilen_[i].item->Name()));
    weg.push_back(zeilen_[i].item);
    zeileEntfernen(i);
  }
  // The rows leave the list but stay part of the run's total.
  bereitsHerunterGeladen_ += static_cast<int>(weg.size());
}

void TTransferListe::AddSelektiert(std::string_view name) {
  std::lock_guard lock(lock_);
  // Names are kept in their own letter case and may repeat; letter case is ignored only when they
  // are compared.
  selektiert_.emplace_back(name);
}

void TTransferListe::selektiertEntfernen(const std::string& gesucht) {
  const auto it = std::find_if(selektiert_.begin(), selektiert_.end(),
                               [&](const std::string& s) { return platform::asciiUpper(s) == gesucht; });
  if (it != selektiert_.end()) selektiert_.erase(it);
}

void TTransferListe::RemoveSelektiert(std::string_view name) {
  const std::string gesucht = platform::asciiUpper(name);
  std::lock_guard lock(lock_);
  selektiertEntfernen(gesucht);
}

void TTransferListe::ClearSelektiert() {
  std::lock_guard lock(lock_);
  selektiert_.clear();
}

int TTransferListe::GetSelektiertCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(selektiert_.size());
}

std::string TTransferListe::GetSelektiert(int nameIndex) const {
  std::lock_guard lock(lock_);
  // Unlike Item, which answers nullptr, an index outside the list throws here.
  if (nameIndex < 0 || static_cast<std::size_t>(nameIndex) >= selektiert_.size())
    throw std::out_of_range("Listenindex überschreitet das Maximum");
  return selektiert_[static_cast<std::size_t>(nameIndex)];
}

bool TTransferListe::IstSelektiert(std::string_view name) const {
  const std::string gesucht = platform::asciiUpper(name);
  std::lock_guard lock(lock_);
  return std::any_of(selektiert_.begin(), selektiert_.end(),
                     [&](const std::string& s) { return platform::asciiUpper(s) == gesucht; });
}

std::vector<int> TTransferListe::SelektierteIndizes() const {
  std::lock_guard lock(lock_);
  std::vector<int> indizes;
  if (selektiert_.empty()) return indizes;
  std::unordered_set<std::string> gesucht;
  // Upper-casing the names once leaves a single lookup per row. Rows that share a selected name
  // are all reported.
  for (const auto& s : selektiert_) gesucht.insert(platform::asciiUpper(s));
  for (std::size_t i = 0; i < zeilen_.size(); ++i)
    if (gesucht.contains(zeilen_[i].schluessel)) indizes.push_back(static_cast<int>(i));
  return indizes;
}

void TTransferListe::SetDownListeAufStatus(ItemStatus uStatus) {
  std::lock_guard lock(lock_);
  // Runs with the list locked, so a status change must not call back into the list.
  for (auto& z : zeilen_) z.item->SetStatus(uStatus);
}

void TTransferListe::SetDownListeAufStatusNachPruefung() {
  std::lock_guard lock(lock_);
  for (auto& z : zeilen_) {
    const ItemStatus s = z.item->Status();
    // Both outcomes of the check lead back to waiting; rows in any other status are left alone.
    if (s == kPruefungFehlgeschlagen || s == kPruefungErfolgreich)
      z.item->SetStatus(kWarteAufDownload);
  }
}

std::int64_t TTransferListe::GesamtDownloadGroesse() const {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  std::lock_guard lock(lock_);
  std::int64_t summe = 0;
  for (const auto& z : zeilen_) {
    if (!istOffen(*z.item)) continue;
    const std::int64_t g = z.item->Groesse();
    // INT64_MIN has no positive counterpart, so negating it would overflow; it counts as the
    // maximum.
    const std::int64_t groesse = g >= 0 ? g : g == INT64_MIN ? kMax : -g;
    // The room left is tested before adding, so the sum cannot overflow: at kMax - 5, a size of 10
    // gives kMax.
    summe = summe > kMax - groesse ? kMax : summe + groesse;
  }
  return summe;
}

std::int64_t TTransferListe::teileSumme(bool nurOffene) const {
  std::lock_guard lock(lock_);
  std::int64_t summe = 0;
  for (const auto& z : zeilen_) {
    if (nurOffene && !istOffen(*z.item)) continue;
    const auto n = z.item->Teile();
    // One row without a part count fails the whole sum. For the remaining sum this concerns open
    // rows only, since the others were skipped before.
    if (!n) throw std::invalid_argument("'' ist kein gültiger Integerwert");
    // On overflow the builtin leaves a wrapped value in `summe`, which is replaced by the limit on
    // the side given by the sign of the addend.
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
  const std::string gesucht = platform::asciiUpper(uSuche);
  std::lock_guard lock(lock_);
  return namen_.contains(gesucht);
}

int TTransferListe::zaehlen(std::initializer_list<ItemStatus> status, bool ohne) const {
  std::lock_guard lock(lock_);
  int n = 0;
  for (const auto& z : zeilen_) {
    const ItemStatus s = z.item->Status();
    // The inequality flips the test when `ohne` is set: of three rows with one deactivated,
    // excluding that status counts two.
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
  // Looks for waiting rows alone; a row that is already starting counts in GetAuftraegeCount but
  // not here.
  return zaehlen({kWarteAufDownload}) > 0;
}

int TTransferListe::GetIndexBeginneMitDownload() const {
  std::lock_guard lock(lock_);
  int ersterWartend = -1;
  for (std::size_t i = 0; i < zeilen_.size(); ++i) {
    const ItemStatus s = zeilen_[i].item->Status();
    // A starting row wins over waiting rows before it: waiting, finished, starting gives 2, and
    // without the starting row the result is 0.
    if (s == kBeginneMitDownload) return static_cast<int>(i);
    if (ersterWartend < 0 && s == kWarteAufDownload) ersterWartend = static_cast<int>(i);
  }
  // 0 is also the answer when no row waits or starts, even for an empty list, so it does not prove
  // that row 0 is due.
  return ersterWartend < 0 ? 0 : ersterWartend;
}

int TTransferListe::GetPruefGesamtProgressBleiben() const {
  // A row whose decoding failed counts along with the two successes; a failed check does not.
  return zaehlen({kDownloadErfolgreich, kPruefungErfolgreich, kDecodierenFehlgeschlagen});
}

}  // namespace zelvarin::core
