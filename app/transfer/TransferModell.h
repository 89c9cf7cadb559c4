#pragma once
// The transfer list as a read-only table for the view: row i is row i of the
// list, read on demand (the list guards itself, so engine threads may change
// rows meanwhile). The row count is the one last announced: the owner calls
// `neuAufbauen` after rows were added or removed and `zeilenGeaendert` after
// row texts changed. GUI thread only.
#include <QAbstractTableModel>

#include "core/TransferListe.h"

namespace zelvarin::app {

class TransferModell : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Spalte { Status, Fortschritt, Name, Gruppe, Verzeichnis, Teile, Groesse, Datum, SpaltenAnzahl };
  // The progress of a row as percent (0..100) under this role, for drawing.
  static constexpr int kProzentRolle = Qt::UserRole + 1;

  explicit TransferModell(const core::TTransferListe& liste, QObject* eltern = nullptr);

  int rowCount(const QModelIndex& eltern = {}) const override;
  int columnCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;
  QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

  void neuAufbauen();
  void zeilenGeaendert();

 private:
  const core::TTransferListe& liste_;
  int anzahl_ = 0;
};

}  // namespace zelvarin::app
