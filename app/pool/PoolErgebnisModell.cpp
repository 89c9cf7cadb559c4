/*
 * Holds the found files as table rows and serves them to the view. Rows are appended at the end in
 * blocks, each with two collation keys beside the shown texts, and sorting rearranges the stored
 * rows themselves. Row numbers are therefore positions that hold only until the next sort or
 * clear.
 */
#include "app/pool/PoolErgebnisModell.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <numeric>

namespace zelvarin::app {

namespace {

// The locale's collation key of a text: byte order of keys is the locale's
// case-sensitive order of the texts.
std::string sortSchluessel(const std::string& text) {
  // strxfrm returns the length the key needs without the final NUL. A result that does not fit
  // leaves the buffer unusable, so the call is repeated with n + 1 bytes. A text of 10 bytes
  // starts with a buffer of 56; a key of 70 would need the second round with 71.
  std::string key(text.size() * 4 + 16, '\0');
  std::size_t n = std::strxfrm(key.data(), text.c_str(), key.size());
  if (n >= key.size()) {
    key.resize(n + 1);
    n = std::strxfrm(key.data(), text.c_str(), key.size());
  }
  key.resize(n);
  return key;
}

}  // namespace

PoolErgebnisModell::PoolErgebnisModell(QObject* eltern) : QAbstractTableModel(eltern) {}

int PoolErgebnisModell::rowCount(const QModelIndex& eltern) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
}
int PoolErgebnisModell::columnCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : 5; }

QVariant PoolErgebnisModell::data(const QModelIndex& index, int rolle) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Zeile& z = zeilen_[static_cast<std::size_t>(index.row())];
  if (rolle == Qt::CheckStateRole && index.column() == 0) return z.haken ? Qt::Checked : Qt::Unchecked;
  if (rolle != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return QString::fromStdString(z.e.pfad);
    case 1: return QString::fromStdString(z.e.anlagedatum);
    case 2: return QString::fromStdString(z.e.groesse);
    case 3: return z.e.bewertung ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case 4: return QString::fromStdString(z.e.server);
  }
  return {};
}

bool PoolErgebnisModell::setData(const QModelIndex& index, const QVariant& wert, int rolle) {
  if (!index.isValid() || index.column() != 0 || rolle != Qt::CheckStateRole) return false;
  setzeHaken(index.row(), wert.toInt() == Qt::Checked);
  return true;
}

void PoolErgebnisModell::setzeHaken(int i, bool an) {
  if (i < 0 || i >= rowCount()) return;
  zeilen_[static_cast<std::size_t>(i)].haken = an;
  const QModelIndex idx = index(i, 0);
  emit dataChanged(idx, idx, {Qt::CheckStateRole});
}

QVariant PoolErgebnisModell::headerData(int abschnitt, Qt::Orientation o, int rolle) const {
  if (o != Qt::Horizontal || rolle != Qt::DisplayRole) return {};
  static const char* kTitel[] = {"Dateiname", "Anlagedatum", "Größe der Datei", "Bewertung", "Server"};
  return abschnitt >= 0 && abschnitt < 5 ? QString::fromUtf8(kTitel[abschnitt]) : QVariant();
}

Qt::ItemFlags PoolErgebnisModell::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

void PoolErgebnisModell::anhaengen(std::vector<services::PoolErgebnis> zeilen) {
  // An empty block has no last row: beginInsertRows would get an end one below its start.
  if (zeilen.empty()) return;
  const int von = rowCount();
  // Both bounds are inclusive: 2 new rows after 3 existing ones are announced as 3 to 4.
  beginInsertRows({}, von, von + static_cast<int>(zeilen.size()) - 1);
  for (auto& e : zeilen) {
    // Both keys must be made before e is moved into the row.
    auto pfad = sortSchluessel(e.pfad);
    auto server = sortSchluessel(e.server);
    zeilen_.push_back({std::move(e), std::move(pfad), std::move(server), false});
  }
  endInsertRows();
}

void PoolErgebnisModell::leeren() {
  beginResetModel();
  zeilen_.clear();
  endResetModel();
}

void PoolErgebnisModell::sortieren(int spalte) {
  if (spalte < 0 || spalte >= 5) return;
  // The keys sit side by side with their row numbers, so the comparisons
  // stay in a compact array; equal keys keep their order (the row number
  // decides), in both directions.
  const bool ab = absteigend_[spalte];
  std::vector<std::uint32_t> folge(zeilen_.size());
  auto ordnen = [&](auto schluessel, auto kleiner) {
    using K = decltype(schluessel(zeilen_.front()));
    std::vector<std::pair<K, std::uint32_t>> v;
    v.reserve(zeilen_.size());
    for (std::uint32_t i = 0; i < zeilen_.size(); ++i) v.emplace_back(schluessel(zeilen_[i]), i);
    std::sort(v.begin(), v.end(), [&](const auto& x, const auto& y) {
      // Descending order swaps only the answers for unequal keys. Sizes 5, 9, 9 become 9, 9, 5 on
      // the first click and 5, 9, 9 on the second, with the two nines in unchanged order.
      if (kleiner(x.first, y.first)) return !ab;
      if (kleiner(y.first, x.first)) return ab;
      return x.second < y.second;
    });
    for (std::size_t i = 0; i < v.size(); ++i) folge[i] = v[i].second;
  };
  // Leaving here also keeps the direction flag, so a click on an empty list does not count as a
  // first sort.
  if (zeilen_.empty()) return;
  switch (spalte) {
    // The views point into the rows' own key strings, so the rows may be moved only after the sort
    // has finished.
    case 0: ordnen([](const Zeile& z) { return std::string_view(z.pfadSchluessel); }, std::less<>()); break;
    case 1: ordnen([](const Zeile& z) { return z.e.minuten; }, std::less<>()); break;
    case 2: ordnen([](const Zeile& z) { return z.e.bytes; }, std::greater<>()); break;
    case 3: ordnen([](const Zeile& z) { return !z.e.bewertung; }, std::less<>()); break;  // "Ja" before "Nein"
    default: ordnen([](const Zeile& z) { return std::string_view(z.serverSchluessel); }, std::less<>()); break;
  }
  // Each column has its own flag, which survives sorts by other columns and leeren.
  absteigend_[spalte] = !ab;
  emit layoutAboutToBeChanged();
  std::vector<Zeile> neu;
  neu.reserve(zeilen_.size());
  for (std::uint32_t i : folge) neu.push_back(std::move(zeilen_[i]));
  zeilen_ = std::move(neu);
  emit layoutChanged();
}

int PoolErgebnisModell::suchen(const QString& text, int ab) const {
  // A negative start counts as 0, and a start past the last row finds nothing.
  for (int i = std::max(ab, 0); i < rowCount(); ++i)
    if (QString::fromStdString(zeilen_[static_cast<std::size_t>(i)].e.pfad).contains(text, Qt::CaseInsensitive)) return i;
  return -1;
}

}  // namespace zelvarin::app
