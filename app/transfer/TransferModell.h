#pragma once
// The transfer list as the table of the view `txtXMLAusgabe`: row i is row i
// of the list, column texts are made here from the typed rows (status text,
// part count, size with thousands separators, date), the date column is
// coloured by age and the progress column carries what its delegate draws.
//
// GUI thread only. The model holds a snapshot of the list's rows (shared, so
// a row removed by a run stays valid until the next refresh). Whoever adds,
// removes or reorders rows calls `listeGeaendert`. A row's shown state needs
// no report: every change of it raises the row's version, and the model's
// tick (every 250 ms) compares each row's version with the one it last showed
// and repaints just the cells whose shown value changed, so a run at full
// speed repaints a row a few times a second at most, and no change is missed.
#include <QAbstractTableModel>
#include <QDate>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/transfer/LaufZustand.h"
#include "core/queue/TransferListe.h"
#include "core/run/Listenbearbeitung.h"

namespace zelvarin::app {

class TransferModell : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The columns, in the order of the list's sort (core::Spalte).
  enum Spalte { Status, Fortschritt, Name, Gruppe, Verzeichnis, Teile, Groesse, Datum, SpaltenAnzahl };
  // How the progress cell is filled.
  enum class Fuellung : std::uint8_t { Keine, Silber, Grau, Gruen, Rot, Balken };
  // Roles of the progress column: the fill (int of Fuellung), and for the
  // bar the current row's position and maximum.
  static constexpr int kFuellungRolle = Qt::UserRole + 1;
  static constexpr int kPositionRolle = Qt::UserRole + 2;
  static constexpr int kMaximumRolle = Qt::UserRole + 3;
  // The longest time between a change report and the repaint of its cells.
  static constexpr int kAktualisierungMs = 250;

  // The list is read through `bearbeitung` and changed only through it.
  TransferModell(core::Listenbearbeitung& bearbeitung, LaufZustandQuelle lauf = {}, QObject* eltern = nullptr);

  int rowCount(const QModelIndex& eltern = {}) const override;
  int columnCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;
  QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const core::TTransferListe& liste() const { return liste_; }
  core::Listenbearbeitung& bearbeitung() const { return bearbeitung_; }
  // The row shown at `zeile`; nullptr outside the table.
  core::TransferItemPtr item(int zeile) const;
  LaufZustand lauf() const { return lauf_(); }

  // The date that decides the age colours (today; tests fix it).
  void setzeHeute(std::function<QDate()> heute) { heute_ = std::move(heute); }
  // Age class of a date text: 0 none (after today), 1 recent (less than 550
  // days old), 2 old (less than 600), 3 very old. A text that is no date
  // counts as today.
  static int Altersklasse(const std::string& datum, const QDate& heute);

  // Rows were added, removed or reordered: appended rows are inserted, any
  // other change rebuilds the table (the view then restores its selection).
  void listeGeaendert();
  // Rebuilds the table from the list.
  void neuLaden();
  // The list was reordered: `alt` holds the old positions in their new order
  // (as the list's sort returns them). Rebuilds the table without reading
  // the rows again; falls back to `neuLaden` when the table did not hold the
  // list's rows any more.
  void umgeordnet(const std::vector<std::uint32_t>& alt);
  // A row's shown state changed: the next tick shows it (the tick finds it
  // by the row's version whether reported or not).
  void zeilenGeaendert();
  // The tick: compares what each row whose version moved (or, after a change
  // of the run's state, every row) shows with what it showed and reports the
  // changed cells. Returns the number of changed cells.
  int aktualisieren();

 signals:
  // After every rebuild of the table (not after appended rows, which keep
  // the selection as it is).
  void neuAufgebaut();

 private:
  struct Zeile {
    core::TransferItemPtr item;
    // The row's version and what its cells showed at the last tick (the
    // texts that may change after the import as one hash).
    std::uint64_t version;
    core::ItemStatus status;
    Fuellung fuellung;
    int position;
    int maximum;
    std::size_t texte;
  };
  Zeile erfassen(core::TransferItemPtr item, const LaufZustand& lauf) const;
  Fuellung fuellung(const core::TTransferListeItem& row, const LaufZustand& lauf) const;
  QVariant text(const core::TTransferListeItem& row, int spalte) const;
  static std::size_t texteHash(const core::TTransferListeItem& row);
  void zellenMelden(const std::vector<std::pair<int, int>>& zellen);

  core::Listenbearbeitung& bearbeitung_;
  const core::TTransferListe& liste_;
  LaufZustandQuelle lauf_;
  std::function<QDate()> heute_;
  std::vector<Zeile> zeilen_;
  LaufZustand letzterLauf_;  // the run's state at the last tick
  QTimer takt_;
};

}  // namespace zelvarin::app
