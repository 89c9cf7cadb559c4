#include "app/pool/PoolTab.h"

#include <QLabel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/widgets/Steuerelemente.h"
#include "app/widgets/Steuerplan.h"

namespace zelvarin::app {

PoolTab::PoolTab(QWidget* eltern) : QWidget(eltern) {
  using A = Steuerelement::Art;
  const QString funktion = QStringLiteral("Der NZB-Pool");
  auto* layout = new QVBoxLayout(this);
  auto* oben = new QHBoxLayout;
  layout->addLayout(oben);
  steuerelementeAnlegen(this, oben,
                        {{A::Knopf, "cmdPoolSuchenNZB", "NZB-Pools anzeigen"},
                         {A::Liste, "lstPoolServerAuswahl", "NZB-Pools"},
                         {A::Feld, "txtNZBDatum", "Datum"},
                         {A::Knopf, "cmdEinsTagNZB", "Anzeigen"},
                         {A::Auswahl, "cboTageauswahl", "Tage"},
                         {A::Knopf, "cmdEinsGesamtNZB", "Anzeigen"},
                         {A::Knopf, "cmdPoolhinzufuegenNZB", "NZB-Pool hinzufügen"},
                         {A::Knopf, "cmdNZBUpload", "NZB hochladen"},
                         {A::Trenner, "trnBewertung", ""},
                         {A::Knopf, "cmdBewertungLesenNZB", "Bewertung lesen"},
                         {A::Knopf, "cmdBewertungSchreibenNZB", "Bewertung schreiben"},
                         {A::Feld, "txtBewertungNZB", "Bewertung"}},
                        funktion);
  if (auto* tage = findChild<QComboBox*>("cboTageauswahl")) {
    for (int i = 1; i <= 13; ++i) tage->addItem(QString::number(i) + (i == 1 ? " Tag" : " Tage"));
    for (int t : {20, 30, 60, 90}) tage->addItem(QString::number(t) + " Tage");
    tage->insertItem(17, "14 Tage");  // entry 17, the one a first visit preselects
    tage->setCurrentIndex(-1);
  }
  auto* mitte = new QHBoxLayout;
  layout->addLayout(mitte);
  steuerelementeAnlegen(this, mitte,
                        {{A::Feld, "txtSuchmaschineNZB", "Suchbegriff"},
                         {A::Feld, "txtNZBPoolSuche", "In den Ergebnissen suchen"},
                         {A::Knopf, "cmdNZBPoolSuche", "Suchen"},
                         {A::Knopf, "cmdZumDownloadNZB", "In die Transferliste"},
                         {A::Knopf, "cmdClearNZB", "Ergebnisse leeren"}},
                        funktion);
  auto* index = new QHBoxLayout;
  layout->addLayout(index);
  steuerelementeAnlegen(this, index,
                        {{A::Feld, "txtNZBPoolIndexName", "Name"},
                         {A::Feld, "txtNZBPoolIndexBeschreibung", "Beschreibung"},
                         {A::Feld, "txtNZBPoolIndexHost", "Host"},
                         {A::Feld, "txtNZBPoolIndexPort", "Port"},
                         {A::Feld, "txtNZBPoolIndexVerz", "Verzeichnis"},
                         {A::Feld, "txtNZBPoolIndexUsername", "Username"},
                         {A::Passwort, "txtNZBPoolIndexPasswort", "Passwort"}},
                        funktion);
  steuerelementeAnlegen(this, layout, {{A::Liste, "txtNZBAusgabe", "Ergebnisse"}}, funktion);
  layout->addWidget(hinweisNochNichtVorhanden(this, funktion));
}

}  // namespace zelvarin::app
