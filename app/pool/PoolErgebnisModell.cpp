#include "app/pool/PoolErgebnisModell.h"

#include <algorithm>
#include <numeric>

namespace zelvarin::app {

PoolErgebnisModell::PoolErgebnisModell(QObject* eltern) : QAbstractTableModel(eltern) {
  collator_.setCaseSensitivity(Qt::CaseSensitive);
}

int PoolErgebnisModell::rowCount(const QModelIndex& eltern) const {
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
  if (zeilen.empty()) return;
  const int von = rowCount();
  beginInsertRows({}, von, von + static_cast<int>(zeilen.size()) - 1);
  zeilen_.reserve(zeilen_.size() + zeilen.size());
  for (auto& e : zeilen) {
    auto pfad = collator_.sortKey(QString::fromStdString(e.pfad));
    auto server = collator_.sortKey(QString::fromStdString(e.server));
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
  std::vector<std::size_t> folge(zeilen_.size());
  std::iota(folge.begin(), folge.end(), 0);
  auto kleiner = [&](std::size_t a, std::size_t b) {
    const Zeile &x = zeilen_[a], &y = zeilen_[b];
    switch (spalte) {
      case 0: return x.pfadSchluessel.compare(y.pfadSchluessel) < 0;
      case 1: return x.e.minuten < y.e.minuten;
      case 2: return x.e.bytes > y.e.bytes;
      case 3: return x.e.bewertung && !y.e.bewertung;  // "Ja" before "Nein"
      default: return x.serverSchluessel.compare(y.serverSchluessel) < 0;
    }
  };
  if (absteigend_[spalte])
    std::stable_sort(folge.begin(), folge.end(), [&](std::size_t a, std::size_t b) { return kleiner(b, a); });
  else
    std::stable_sort(folge.begin(), folge.end(), kleiner);
  absteigend_[spalte] = !absteigend_[spalte];
  emit layoutAboutToBeChanged();
  std::vector<Zeile> neu;
  neu.reserve(zeilen_.size());
  for (std::size_t i : folge) neu.push_back(std::move(zeilen_[i]));
  zeilen_ = std::move(neu);
  emit layoutChanged();
}

int PoolErgebnisModell::suchen(const QString& text, int ab) const {
  for (int i = std::max(ab, 0); i < rowCount(); ++i)
    if (QString::fromStdString(zeilen_[static_cast<std::size_t>(i)].e.pfad).contains(text, Qt::CaseInsensitive)) return i;
  return -1;
}

}  // namespace zelvarin::app
