#pragma once
// The edits of the transfer list that a user makes in its view: remove,
// reorder, set the status, set the folder, clear. Each keeps the rows that
// belong to an active run (`geschuetzt`) as they are and changes the others
// in one step of the list. The engine owns one over its list; the view calls
// it on the GUI thread, and every call may also come from any other thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/queue/TransferListe.h"

namespace zelvarin::core {

// What decides whether a row is protected: whether a download or check run
// is active (started and not yet ended, its stop included) and the row it
// fetches, checks or decodes.
struct LaufSchutz {
  bool aktiv = false;
  TransferItemPtr aktuell;
};

// True when `row` must not be removed or changed: a run is active, and the
// row's status is "Beginne mit Download" or "Decodiere Download", or it is the
// run's current row. Without an active run no row is protected, whatever its
// status (a job file may hold one from a run that ended by a crash).
bool ZeileGeschuetzt(const TTransferListeItem& row, const LaufSchutz& schutz);

class Listenbearbeitung {
 public:
  // `schutz` is asked once per edit; empty: no run is ever active.
  Listenbearbeitung(TTransferListe& liste, std::function<LaufSchutz()> schutz);

  const TTransferListe& liste() const { return liste_; }
  bool geschuetzt(const TTransferListeItem& row) const { return ZeileGeschuetzt(row, schutz()); }

  // Removes the given rows that are not protected; returns those removed.
  std::vector<TransferItemPtr> entfernen(const std::vector<TransferItemPtr>& zeilen);
  // Every row not protected leaves the list, with the selection names; true
  // when the list is empty afterwards.
  bool leeren();
  // Puts the rows in the order given (see TTransferListe::Umordnen).
  void umordnen(const std::vector<TransferItemPtr>& reihenfolge);
  // The status of the given rows (all rows: `alle`) that are not protected.
  void statusSetzen(const std::vector<TransferItemPtr>& zeilen, ItemStatus status);
  void alleStatusSetzen(ItemStatus status);
  // The folder of each given row not protected: `ordner` of the row.
  void ordnerSetzen(const std::vector<TransferItemPtr>& zeilen,
                    const std::function<std::string(const TTransferListeItem&)>& ordner);
  // The view's sort by a column (see TTransferListe::TransferlisteSortieren).
  std::vector<std::uint32_t> sortieren(int spalte, bool reihenfolge);
  // The selection names become `namen` (the rows chosen in the view).
  void auswahlSetzen(const std::vector<std::string>& namen);

 private:
  LaufSchutz schutz() const { return schutz_ ? schutz_() : LaufSchutz{}; }

  TTransferListe& liste_;
  std::function<LaufSchutz()> schutz_;
};

}  // namespace zelvarin::core
