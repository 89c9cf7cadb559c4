#pragma once
// The result list of the NZB pool as a table model: "Dateiname",
// "Anlagedatum", "Größe der Datei", "Bewertung", "Server", with a tick box in
// the first column. Each row's sort keys are made once when it arrives (the
// C library's collation keys of the locale, compared as bytes), so a sort
// only compares keys. GUI thread only.
#include <vector>

#include <QAbstractTableModel>

#include "services/NzbPoolFormate.h"

namespace zelvarin::app {

class PoolErgebnisModell : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit PoolErgebnisModell(QObject* eltern = nullptr);

  int rowCount(const QModelIndex& eltern = {}) const override;
  int columnCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;
  bool setData(const QModelIndex& index, const QVariant& wert, int rolle) override;
  QVariant headerData(int abschnitt, Qt::Orientation o, int rolle) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void anhaengen(std::vector<services::PoolErgebnis> zeilen);
  void leeren();
  const services::PoolErgebnis& zeile(int i) const { return zeilen_[static_cast<std::size_t>(i)].e; }
  bool angehakt(int i) const { return zeilen_[static_cast<std::size_t>(i)].haken; }
  void setzeHaken(int i, bool an);

  // Sorts by a column: text columns ascending in the locale's order, the
  // size largest first, the date earliest first; reversed on every second
  // click of the same column.
  void sortieren(int spalte);
  // The next row from `ab` whose file name holds `text` (ignoring case), or -1.
  int suchen(const QString& text, int ab) const;

 private:
  struct Zeile {
    services::PoolErgebnis e;
    std::string pfadSchluessel, serverSchluessel;
    bool haken = false;
  };
  std::vector<Zeile> zeilen_;
  bool absteigend_[5] = {};
};

}  // namespace zelvarin::app
