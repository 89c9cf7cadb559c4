#include "app/transfer/TransferBearbeitung.h"

#include <unordered_set>

#include "app/transfer/Reihenfolge.h"
#include "app/transfer/Rueckfragen.h"
#include "app/transfer/TransferAnsicht.h"
#include "app/transfer/TransferModell.h"
#include "platform/text.h"

namespace zelvarin::app {

TransferBearbeitung::TransferBearbeitung(TransferAnsicht& ansicht, Rueckfragen& fragen, QObject* eltern)
    : QObject(eltern), ansicht_(ansicht), modell_(ansicht.modell()), fragen_(fragen) {}

void TransferBearbeitung::TransferlisteLeeren() {
  emit transferSteuerelementeGesperrt(true);
  core::TTransferListe& liste = modell_.liste();
  const LaufZustand lauf = modell_.lauf();
  std::vector<core::TransferItemPtr> weg;
  bool geschuetzte = false;
  for (const auto& row : liste.Items()) {
    if (ZeileGeschuetzt(*row, lauf))
      geschuetzte = true;
    else
      weg.push_back(row);
  }
  if (geschuetzte) {
    liste.Entfernen(weg);
    liste.ClearSelektiert();
  } else {
    liste.Clear();
  }
  modell_.neuLaden();
  emit panelGesetzt(2, QStringLiteral("0 MB"));
  emit transferSteuerelementeGesperrt(false);
}

void TransferBearbeitung::AuswahlLoeschen() {
  core::TTransferListe& liste = modell_.liste();
  const int n = liste.GetSelektiertCount();
  if (n == 0) return;
  if (fragen_.frage(JaNeinFrage("Möchten Sie die Auswahl wirklich löschen ?"), &ansicht_) != core::Knopf::Ja) return;

  std::vector<std::string> namen;
  std::unordered_set<std::string> offen;  // upper-cased names still to delete
  for (int i = 0; i < n; ++i) {
    namen.push_back(liste.GetSelektiert(i));
    offen.insert(platform::asciiUpper(namen.back()));
  }
  const LaufZustand lauf = modell_.lauf();
  const auto rows = liste.Items();
  std::vector<core::TransferItemPtr> weg;
  std::unordered_set<std::string> geloescht;
  for (auto it = rows.rbegin(); it != rows.rend() && !offen.empty(); ++it) {
    std::string gross = platform::asciiUpper((*it)->Name());
    if (!offen.contains(gross) || ZeileGeschuetzt(**it, lauf)) continue;
    offen.erase(gross);
    geloescht.insert(gross);
    weg.push_back(*it);
  }
  liste.Entfernen(weg);
  // The names of the deleted rows leave the selection names; the others
  // (a protected row's) stay selected.
  liste.ClearSelektiert();
  for (const auto& name : namen)
    if (!geloescht.contains(platform::asciiUpper(name))) liste.AddSelektiert(name);
  modell_.neuLaden();
  emit gaugeMaximumGesetzt(liste.GetMaxFortschrittCount() + liste.BereitsHerunterGeladen());
}

void TransferBearbeitung::umordnen(const std::vector<int>& reihenfolge) {
  if (reihenfolge.empty()) return;
  std::vector<core::TransferItemPtr> rows;
  rows.reserve(reihenfolge.size());
  for (const int alt : reihenfolge) rows.push_back(modell_.item(alt));
  modell_.liste().Umordnen(rows);
  modell_.neuLaden();
}

void TransferBearbeitung::AuswahlNachOben() {
  umordnen(NachObenReihenfolge(modell_.rowCount(), ansicht_.gewaehlteZeilen()));
}

void TransferBearbeitung::AuswahlNachUnten() {
  umordnen(NachUntenReihenfolge(modell_.rowCount(), ansicht_.gewaehlteZeilen()));
}

template <typename F>
void TransferBearbeitung::gewaehlteAendern(F aendern) {
  const std::vector<int> zeilen = ansicht_.gewaehlteZeilen();
  if (zeilen.empty()) return;
  const LaufZustand lauf = modell_.lauf();
  for (const int z : zeilen) {
    const auto row = modell_.item(z);
    if (row && !ZeileGeschuetzt(*row, lauf)) aendern(*row);
  }
  ansicht_.auswahlLeeren();
  modell_.aktualisieren();
}

void TransferBearbeitung::AuswahlStatusSetzen(core::ItemStatus status) {
  gewaehlteAendern([status](core::TTransferListeItem& row) { row.SetStatus(status); });
}

void TransferBearbeitung::AlleStatusSetzen(core::ItemStatus status) {
  const LaufZustand lauf = modell_.lauf();
  for (const auto& row : modell_.liste().Items())
    if (!ZeileGeschuetzt(*row, lauf)) row->SetStatus(status);
  modell_.aktualisieren();
}

void TransferBearbeitung::AllesAuswaehlen() { ansicht_.alleAuswaehlen(); }

void TransferBearbeitung::VerzeichnisSetzen(int art) {
  const std::vector<int> zeilen = ansicht_.gewaehlteZeilen();
  if (zeilen.empty()) return;
  if (art == 0) {
    gewaehlteAendern([](core::TTransferListeItem& row) { row.SetVerzeichnis(row.Gruppe()); });
    return;
  }
  const auto erste = modell_.item(zeilen.front());
  const auto name = fragen_.verzeichnisname(erste ? erste->Verzeichnis() : std::string(), &ansicht_);
  if (!name) return;
  const std::string ordner = QString::fromStdString(*name).trimmed().toStdString();
  gewaehlteAendern([&ordner](core::TTransferListeItem& row) { row.SetVerzeichnis(ordner); });
}

}  // namespace zelvarin::app
