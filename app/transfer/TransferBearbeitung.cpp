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
  modell_.bearbeitung().leeren();
  modell_.neuLaden();
  emit panelGesetzt(2, QStringLiteral("0 MB"));
  emit transferSteuerelementeGesperrt(false);
}

void TransferBearbeitung::AuswahlLoeschen() {
  core::Listenbearbeitung& bearbeitung = modell_.bearbeitung();
  const core::TTransferListe& liste = modell_.liste();
  const int n = liste.GetSelektiertCount();
  if (n == 0) return;
  if (fragen_.frage(JaNeinFrage("Möchten Sie die Auswahl wirklich löschen ?"), &ansicht_) != core::Knopf::Ja) return;

  std::vector<std::string> namen;
  std::unordered_set<std::string> offen;  // upper-cased names still to delete
  for (int i = 0; i < n; ++i) {
    namen.push_back(liste.GetSelektiert(i));
    offen.insert(platform::asciiUpper(namen.back()));
  }
  const auto rows = liste.Items();
  std::vector<core::TransferItemPtr> weg;
  for (auto it = rows.rbegin(); it != rows.rend() && !offen.empty(); ++it) {
    std::string gross = platform::asciiUpper((*it)->Name());
    if (!offen.contains(gross) || bearbeitung.geschuetzt(**it)) continue;
    offen.erase(gross);
    weg.push_back(*it);
  }
  std::unordered_set<std::string> geloescht;
  for (const auto& row : bearbeitung.entfernen(weg)) geloescht.insert(platform::asciiUpper(row->Name()));
  // The names of the deleted rows leave the selection names; the others
  // (a protected row's) stay selected.
  std::vector<std::string> bleiben;
  for (const auto& name : namen)
    if (!geloescht.contains(platform::asciiUpper(name))) bleiben.push_back(name);
  bearbeitung.auswahlSetzen(bleiben);
  modell_.neuLaden();
  emit gaugeMaximumGesetzt(liste.GetMaxFortschrittCount() + liste.BereitsHerunterGeladen());
}

void TransferBearbeitung::umordnen(const std::vector<int>& reihenfolge) {
  if (reihenfolge.empty()) return;
  std::vector<core::TransferItemPtr> rows;
  rows.reserve(reihenfolge.size());
  for (const int alt : reihenfolge) rows.push_back(modell_.item(alt));
  modell_.bearbeitung().umordnen(rows);
  modell_.neuLaden();
}

void TransferBearbeitung::AuswahlNachOben() {
  umordnen(NachObenReihenfolge(modell_.rowCount(), ansicht_.gewaehlteZeilen()));
}

void TransferBearbeitung::AuswahlNachUnten() {
  umordnen(NachUntenReihenfolge(modell_.rowCount(), ansicht_.gewaehlteZeilen()));
}

std::vector<core::TransferItemPtr> TransferBearbeitung::gewaehlte() {
  std::vector<core::TransferItemPtr> rows;
  for (const int z : ansicht_.gewaehlteZeilen())
    if (auto row = modell_.item(z)) rows.push_back(std::move(row));
  // Chosen rows are unchosen, protected ones too.
  if (!rows.empty()) ansicht_.auswahlLeeren();
  return rows;
}

void TransferBearbeitung::AuswahlStatusSetzen(core::ItemStatus status) {
  modell_.bearbeitung().statusSetzen(gewaehlte(), status);
  modell_.aktualisieren();
}

void TransferBearbeitung::AlleStatusSetzen(core::ItemStatus status) {
  modell_.bearbeitung().alleStatusSetzen(status);
  modell_.aktualisieren();
}

void TransferBearbeitung::AllesAuswaehlen() { ansicht_.alleAuswaehlen(); }

void TransferBearbeitung::VerzeichnisSetzen(int art) {
  const std::vector<int> zeilen = ansicht_.gewaehlteZeilen();
  if (zeilen.empty()) return;
  if (art == 0) {
    modell_.bearbeitung().ordnerSetzen(gewaehlte(), [](const core::TTransferListeItem& row) { return row.Gruppe(); });
    modell_.aktualisieren();
    return;
  }
  const auto erste = modell_.item(zeilen.front());
  const auto name = fragen_.verzeichnisname(erste ? erste->Verzeichnis() : std::string(), &ansicht_);
  if (!name) return;
  const std::string ordner = QString::fromStdString(*name).trimmed().toStdString();
  modell_.bearbeitung().ordnerSetzen(gewaehlte(), [&ordner](const core::TTransferListeItem&) { return ordner; });
  modell_.aktualisieren();
}

}  // namespace zelvarin::app
