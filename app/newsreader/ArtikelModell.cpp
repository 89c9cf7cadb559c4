#include "app/newsreader/ArtikelModell.h"

namespace zelvarin::app {

void ArtikelModell::setzen(services::ArtikelBaum baum) {
  beginResetModel();
  baum_ = std::move(baum);
  endResetModel();
}

// The internal id is the node's index + 1; 0 would be the root.
const services::TTreeData* ArtikelModell::datenVon(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return &baum_.knoten[static_cast<std::size_t>(index.internalId() - 1)];
}

const std::vector<int>& ArtikelModell::kinderVon(const QModelIndex& eltern) const {
  if (!eltern.isValid()) return baum_.oben;
  return baum_.kinder[static_cast<std::size_t>(eltern.internalId() - 1)];
}

QModelIndex ArtikelModell::index(int zeile, int spalte, const QModelIndex& eltern) const {
  if (spalte < 0 || spalte >= 5 || zeile < 0) return {};
  const auto& kinder = kinderVon(eltern);
  if (static_cast<std::size_t>(zeile) >= kinder.size()) return {};
  return createIndex(zeile, spalte, static_cast<quintptr>(kinder[static_cast<std::size_t>(zeile)]) + 1);
}

QModelIndex ArtikelModell::parent(const QModelIndex& kind) const {
  if (!kind.isValid()) return {};
  const int eltern = baum_.eltern[static_cast<std::size_t>(kind.internalId() - 1)];
  if (eltern < 0) return {};
  return createIndex(baum_.zeile[static_cast<std::size_t>(eltern)], 0, static_cast<quintptr>(eltern) + 1);
}

int ArtikelModell::rowCount(const QModelIndex& eltern) const {
  if (eltern.isValid() && eltern.column() != 0) return 0;
  return static_cast<int>(kinderVon(eltern).size());
}

int ArtikelModell::columnCount(const QModelIndex&) const { return 5; }

QVariant ArtikelModell::data(const QModelIndex& index, int rolle) const {
  const services::TTreeData* d = datenVon(index);
  if (!d || rolle != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return QString::fromStdString(d->FBetreff);
    case 1: return QString::fromStdString(d->FVon);
    case 2: return QString::fromStdString(d->FGesendet);
    case 3: return QString::fromStdString(d->FGroesse);
    default: return QString::fromStdString(d->FMsgId);
  }
}

QVariant ArtikelModell::headerData(int spalte, Qt::Orientation richtung, int rolle) const {
  static const char* const namen[] = {"Betreff", "Von", "Gesendet", "Grösse", "Message ID"};
  if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole || spalte < 0 || spalte >= 5) return {};
  return QString::fromUtf8(namen[spalte]);
}

}  // namespace zelvarin::app
