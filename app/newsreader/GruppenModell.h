#pragma once
// The rows of the group tree ("Gruppe", "Posts", "Status") over the group
// list the newsreader's worker built; the sort column's cells are #F7F7F7. Sorting compares the column's text
// without letter case, also for "Posts" (so "100" before "20"). The filter
// goes through a proxy in front of it. GUI thread only.
#include <QAbstractTableModel>

#include <vector>

#include "services/Gruppenliste.h"

namespace zelvarin::app {

class GruppenModell : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Takes over the rows, which are already in the order of `sortSpalte`
  // and `reihenfolge` (the worker sorted them).
  void setzen(std::vector<services::TServerData> gruppen);
  const std::vector<services::TServerData>& gruppen() const { return gruppen_; }

  int rowCount(const QModelIndex& eltern = {}) const override;
  int columnCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;
  QVariant headerData(int spalte, Qt::Orientation richtung, int rolle) const override;
  void sort(int spalte, Qt::SortOrder reihenfolge) override;

  // Sorts rows as the model does; any thread.
  static void sortieren(std::vector<services::TServerData>& gruppen, int spalte, Qt::SortOrder reihenfolge);

 private:
  std::vector<services::TServerData> gruppen_;
  int sortSpalte_ = 0;
};

}  // namespace zelvarin::app
