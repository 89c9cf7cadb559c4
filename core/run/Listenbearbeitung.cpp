#include "core/run/Listenbearbeitung.h"

namespace zelvarin::core {

bool ZeileGeschuetzt(const TTransferListeItem& row, const LaufSchutz& schutz) {
  if (!schutz.aktiv) return false;
  return row.HatStatus(kBeginneMitDownload) || row.HatStatus(kDecodiereDownload) || schutz.aktuell.get() == &row;
}

Listenbearbeitung::Listenbearbeitung(TTransferListe& liste, std::function<LaufSchutz()> schutz)
    : liste_(liste), schutz_(std::move(schutz)) {}

std::vector<TransferItemPtr> Listenbearbeitung::entfernen(const std::vector<TransferItemPtr>& zeilen) {
  const LaufSchutz s = schutz();
  std::vector<TransferItemPtr> weg;
  for (const auto& row : zeilen)
    if (row && !ZeileGeschuetzt(*row, s)) weg.push_back(row);
  liste_.Entfernen(weg);
  return weg;
}

bool Listenbearbeitung::leeren() {
  const LaufSchutz s = schutz();
  std::vector<TransferItemPtr> weg;
  bool geschuetzte = false;
  for (const auto& row : liste_.Items()) {
    if (ZeileGeschuetzt(*row, s))
      geschuetzte = true;
    else
      weg.push_back(row);
  }
  if (geschuetzte) {
    liste_.Entfernen(weg);
    liste_.ClearSelektiert();
  } else {
    liste_.Clear();
  }
  return !geschuetzte;
}

void Listenbearbeitung::umordnen(const std::vector<TransferItemPtr>& reihenfolge) { liste_.Umordnen(reihenfolge); }

void Listenbearbeitung::statusSetzen(const std::vector<TransferItemPtr>& zeilen, ItemStatus status) {
  const LaufSchutz s = schutz();
  for (const auto& row : zeilen)
    if (row && !ZeileGeschuetzt(*row, s)) row->SetStatus(status);
}

void Listenbearbeitung::alleStatusSetzen(ItemStatus status) { statusSetzen(liste_.Items(), status); }

void Listenbearbeitung::ordnerSetzen(const std::vector<TransferItemPtr>& zeilen,
                                     const std::function<std::string(const TTransferListeItem&)>& ordner) {
  const LaufSchutz s = schutz();
  for (const auto& row : zeilen)
    if (row && !ZeileGeschuetzt(*row, s)) row->SetVerzeichnis(ordner(*row));
}

std::vector<std::uint32_t> Listenbearbeitung::sortieren(int spalte, bool reihenfolge) {
  return liste_.TransferlisteSortieren(spalte, reihenfolge);
}

void Listenbearbeitung::auswahlSetzen(const std::vector<std::string>& namen) {
  liste_.ClearSelektiert();
  for (const auto& name : namen) liste_.AddSelektiert(name);
}

}  // namespace zelvarin::core
