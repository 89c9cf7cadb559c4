#include "app/transfer/TransferModell.h"

#include <algorithm>

#include "core/ItemStatus.h"
#include "core/ZeilenTexte.h"

namespace zelvarin::app {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TransferModell::TransferModell(const core::TTransferListe& liste, QObject* eltern)
    : QAbstractTableModel(eltern), liste_(liste), anzahl_(liste.Count()) {}

int TransferModell::rowCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : anzahl_; }
int TransferModell::columnCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : SpaltenAnzahl; }

QVariant TransferModell::data(const QModelIndex& index, int rolle) const {
  const auto zeile = liste_.Item(index.row());
  if (!zeile) return {};
  if (rolle == kProzentRolle) {
    const int max = zeile->FortschrittMax(), min = zeile->FortschrittMin();
    if (max <= min) return 0;
    return std::clamp((zeile->FortschrittPosition() - min) * 100 / (max - min), 0, 100);
  }
  if (rolle == Qt::TextAlignmentRole) {
    if (index.column() == Teile || index.column() == Datum) return int(Qt::AlignCenter);
    if (index.column() == Groesse) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  if (rolle != Qt::DisplayRole && rolle != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case Status: return qs(std::string(core::StatusText(zeile->Status())));
    case Fortschritt: return QString();  // drawn
    case Name: return qs(zeile->Name());
    case Gruppe: return qs(zeile->Gruppe());
    case Verzeichnis: return qs(zeile->Verzeichnis());
    case Teile: return qs(core::TeileText(zeile->Teile()));
    case Groesse: return qs(core::GroesseText(zeile->Groesse()));
    case Datum: return qs(zeile->Datum());
    default: return {};
  }
}

QVariant TransferModell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
  if (richtung != Qt::Horizontal || rolle != Qt::DisplayRole) return {};
  static const char* const kTitel[] = {"Status", "Fortschritt", "Name", "Gruppe",
                                       "Verzeichnis", "Teile", "Größe", "Datum des NZB"};
  if (abschnitt < 0 || abschnitt >= SpaltenAnzahl) return {};
  return QString::fromUtf8(kTitel[abschnitt]);
}

void TransferModell::neuAufbauen() {
  beginResetModel();
  anzahl_ = liste_.Count();
  endResetModel();
}

void TransferModell::zeilenGeaendert() {
  if (liste_.Count() != anzahl_) return neuAufbauen();
  if (anzahl_ > 0) emit dataChanged(index(0, 0), index(anzahl_ - 1, SpaltenAnzahl - 1));
}

}  // namespace zelvarin::app
