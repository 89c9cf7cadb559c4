#include "app/newsreader/GruppenModell.h"

#include <QColor>

#include <algorithm>

#include "platform/text.h"

namespace zelvarin::app {

namespace {

const std::string& feld(const services::TServerData& d, int spalte) {
  return spalte == 1 ? d.FPosts : spalte == 2 ? d.FStatus : d.FGruppe;
}

// Case-insensitive on ASCII letters, byte order otherwise: cheap enough for
// 100,000 rows and the same on every locale.
bool kleiner(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

void GruppenModell::sortieren(std::vector<services::TServerData>& gruppen, int spalte, Qt::SortOrder reihenfolge) {
  if (reihenfolge == Qt::AscendingOrder) {
    std::stable_sort(gruppen.begin(), gruppen.end(),
                     [spalte](const auto& a, const auto& b) { return kleiner(feld(a, spalte), feld(b, spalte)); });
  } else {
    std::stable_sort(gruppen.begin(), gruppen.end(),
                     [spalte](const auto& a, const auto& b) { return kleiner(feld(b, spalte), feld(a, spalte)); });
  }
}

void GruppenModell::setzen(std::vector<services::TServerData> gruppen) {
  beginResetModel();
  gruppen_ = std::move(gruppen);
  endResetModel();
}

int GruppenModell::rowCount(const QModelIndex& eltern) const {
  return eltern.isValid() ? 0 : static_cast<int>(gruppen_.size());
}

int GruppenModell::columnCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : 3; }

QVariant GruppenModell::data(const QModelIndex& index, int rolle) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (rolle == Qt::DisplayRole) return QString::fromStdString(feld(gruppen_[static_cast<std::size_t>(index.row())], index.column()));
  if (rolle == Qt::TextAlignmentRole && index.column() > 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (rolle == Qt::BackgroundRole && index.column() == sortSpalte_) return QColor(0xF7, 0xF7, 0xF7);
  return {};
}

QVariant GruppenModell::headerData(int spalte, Qt::Orientation richtung, int rolle) const {
  if (richtung != Qt::Horizontal) return {};
  if (rolle == Qt::DisplayRole) return spalte == 0 ? QString("Gruppe") : spalte == 1 ? QString("Posts") : QString("Status");
  if (rolle == Qt::TextAlignmentRole && spalte > 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

void GruppenModell::sort(int spalte, Qt::SortOrder reihenfolge) {
  emit layoutAboutToBeChanged();
  sortSpalte_ = spalte;
  sortieren(gruppen_, spalte, reihenfolge);
  emit layoutChanged();
}

}  // namespace zelvarin::app
