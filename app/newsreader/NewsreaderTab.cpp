#include "app/newsreader/NewsreaderTab.h"

#include <QLabel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/widgets/Steuerelemente.h"
#include "app/widgets/Steuerplan.h"

namespace zelvarin::app {

NewsreaderTab::NewsreaderTab(QWidget* eltern) : QWidget(eltern) {
  using A = Steuerelement::Art;
  const QString funktion = QStringLiteral("Der Newsreader");
  auto* layout = new QVBoxLayout(this);
  auto* oben = new QHBoxLayout;
  layout->addLayout(oben);
  steuerelementeAnlegen(this, oben,
                        {{A::Auswahl, "cboNewsServerAuswahl", "Newsserver"},
                         {A::Auswahl, "cboNewsServerAuswahlFilter", "Filter"},
                         {A::Knopf, "cmdNewsServerAuswahlFilter", "Die Auswahl eingrenzen"},
                         {A::Knopf, "cmdNewsreaderNeuesPost", "Eine neue Nachricht posten"},
                         {A::Knopf, "cmdNewsreaderPostAntworten", "Auf eine vorhandene Nachricht antworten"}},
                        funktion);
  server_ = findChild<QComboBox*>("cboNewsServerAuswahl");
  auto* mitte = new QHBoxLayout;
  layout->addLayout(mitte, 1);
  auto* gruppen = new QTreeWidget(this);
  benennen(gruppen, "lstNewsServerGroup", "Newsgroups");
  gruppen->setEnabled(false);
  gruppen->setHeaderLabels({"Gruppe"});
  mitte->addWidget(gruppen);
  artikel_ = new QTreeWidget(this);
  benennen(artikel_, "txtNewsPost", "Nachrichten");
  artikel_->setEnabled(false);
  artikel_->setHeaderLabels({"Betreff", "Von", "Datum", "Message ID"});
  mitte->addWidget(artikel_, 1);
  steuerelementeAnlegen(this, layout, {{A::Memo, "txtNewsPostText", "Nachricht"}}, funktion);
  layout->addWidget(hinweisNochNichtVorhanden(this, funktion));
}

}  // namespace zelvarin::app
