#pragma once
// The transfer list: the download queue, in the order the view shows it and
// the runs take it. It owns its rows through shared pointers, so a row being
// fetched or decoded outlives its removal from the list. The list has its own
// mutex, so the speed thread's size query sees a consistent list while the GUI
// thread changes it; the lock is never held while calling out.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/queue/TransferListeItem.h"

namespace zelvarin::core {

// Columns of the transfer-list view, as the sort takes them.
enum class Spalte : int {
  Status = 0,
  Fortschritt = 1,
  Name = 2,
  Gruppe = 3,
  Verzeichnis = 4,
  Teile = 5,
  Groesse = 6,
  Datum = 7,
};

class TTransferListe {
 public:
  TTransferListe() = default;
  TTransferListe(const TTransferListe&) = delete;
  TTransferListe& operator=(const TTransferListe&) = delete;

  // Rows.
  int Count() const;
  TransferItemPtr Item(int index) const;  // nullptr outside 0..Count()-1
  TransferItemPtr operator[](int index) const { return Item(index); }
  std::vector<TransferItemPtr> Items() const;  // a snapshot in list order
  int IndexOf(const TransferItemPtr& row) const;  // -1 when absent
  // Appends the row and returns its index. The row's name is its key for the
  // duplicate test from now on; a row's name does not change once listed.
  int Add(TransferItemPtr row);
  // Removes the row (searched from the front); its former index or -1.
  int Remove(const TransferItemPtr& row);
  // Removes the row at `index`; nothing outside the list.
  void Delete(int index);
  // Moves the row at `von` to `nach`, the rows between shifting by one.
  void Move(int von, int nach);
  // Removes every row and empties the selection names.
  void Clear();
  // Puts the rows in the order of `reihenfolge` in one step (the view's moves
  // of many rows): the listed rows that are still in the list come first, in
  // that order, then any row the caller did not list, in its old order.
  void Umordnen(const std::vector<TransferItemPtr>& reihenfolge);
  // Removes the given rows in one pass (the view's deletes of many rows); the
  // others keep their order. Rows not in the list are ignored.
  void Entfernen(const std::vector<TransferItemPtr>& zeilen);

  int BereitsHerunterGeladen() const;
  void SetBereitsHerunterGeladen(int n);

  // Sorts by a view column; `reihenfolge` reverses. Equal rows keep their
  // order, and every row stays in the list exactly once. Returns the old
  // positions in their new order (empty when the column leaves the order),
  // so a view can reorder what it holds without reading the rows again.
  std::vector<std::uint32_t> TransferlisteSortieren(int uIndex, bool reihenfolge);
  // Removes the rows whose status is "Download erfolgreich", with their
  // selection names, and counts them into BereitsHerunterGeladen, so the
  // total gauge of a run (rows not deactivated plus that count) keeps its
  // maximum while finished rows leave the list.
  void TransferlisteAufraeumen();

  // Selection names (the names of the rows chosen in the view).
  void AddSelektiert(std::string_view name);
  void RemoveSelektiert(std::string_view name);
  void ClearSelektiert();
  int GetSelektiertCount() const;
  std::string GetSelektiert(int nameIndex) const;
  bool IstSelektiert(std::string_view name) const;
  // The positions of the rows whose name is among the selection names, in
  // ascending order (the view selects them again after a sort or a move).
  std::vector<int> SelektierteIndizes() const;

  // Status changes and queries.
  void SetDownListeAufStatus(ItemStatus uStatus);
  void SetDownListeAufStatusNachPruefung();
  // Bytes of the rows waiting or starting (a negative size counts by its
  // magnitude, as its digits would); stops at the largest value.
  std::int64_t GesamtDownloadGroesse() const;
  // Sums of the part counts as decimal text; throw std::invalid_argument for
  // a row without a part count.
  std::string GesamtTeileAnzahlAlle() const;
  std::string GesamtTeileAnzahlRest() const;
  // True when a row's name equals `uSuche` with a-z upper-cased on both sides.
  bool TransferlisteEintragvorhanden(std::string_view uSuche) const;
  int GetMaxFortschrittCount() const;
  int GetAuftraegeCount() const;
  bool PruefenObWartenderDownloadAuftrag() const;
  int GetIndexBeginneMitDownload() const;
  int GetPruefGesamtProgressBleiben() const;

 private:
  struct Zeile {
    TransferItemPtr item;
    std::string schluessel;  // upper-cased name at the time it was added
  };
  void schluesselEntfernen(const std::string& schluessel);
  void zeileEntfernen(std::size_t index);
  void selektiertEntfernen(const std::string& gesuchtGross);
  // Rows whose status is one of `status` (or, with `ohne`, none of them).
  int zaehlen(std::initializer_list<ItemStatus> status, bool ohne = false) const;
  std::int64_t teileSumme(bool nurOffene) const;
  // The sorted order of a sort by a text or a number column, as the old
  // positions in their new order. Called with the list's lock held.
  std::vector<std::uint32_t> textOrdnung(Spalte spalte, bool reihenfolge) const;
  std::vector<std::uint32_t> zahlOrdnung(Spalte spalte, bool reihenfolge) const;

  mutable std::mutex lock_;
  std::vector<Zeile> zeilen_;
  std::unordered_map<std::string, int> namen_;  // upper-cased name -> rows
  std::vector<std::string> selektiert_;
  int bereitsHerunterGeladen_ = 0;
};

}  // namespace zelvarin::core
