#pragma once
// The article tree ("Betreff", "Von", "Gesendet", "Grösse", "Message ID")
// over the threaded overview the newsreader's worker built. GUI thread only.
#include <QAbstractItemModel>

#include "services/Artikelbaum.h"

namespace zelvarin::app {

class ArtikelModell : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  void setzen(services::ArtikelBaum baum);
  const services::ArtikelBaum& baum() const { return baum_; }
  // The record of an index, or null.
  const services::TTreeData* datenVon(const QModelIndex& index) const;

  QModelIndex index(int zeile, int spalte, const QModelIndex& eltern = {}) const override;
  QModelIndex parent(const QModelIndex& kind) const override;
  int rowCount(const QModelIndex& eltern = {}) const override;
  int columnCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;
  QVariant headerData(int spalte, Qt::Orientation richtung, int rolle) const override;

 private:
  const std::vector<int>& kinderVon(const QModelIndex& eltern) const;
  services::ArtikelBaum baum_;
};

}  // namespace zelvarin::app
