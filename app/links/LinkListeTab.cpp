#include "app/links/LinkListeTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/browser/BrowserTab.h"
#include "app/widgets/Steuerelemente.h"
#include "app/widgets/Steuerplan.h"

namespace zelvarin::app {

LinkListeTab::LinkListeTab(QWidget* eltern) : QWidget(eltern) {
  using A = Steuerelement::Art;
  const QString funktion = QStringLiteral("Die Link Liste");
  auto* layout = new QHBoxLayout(this);
  auto* seite = new QWidget(this);
  benennen(seite, "sbxWinXPBar", "Link Liste");
  seite->setEnabled(false);
  auto* seitenLayout = new QVBoxLayout(seite);
  auto* werkzeuge = new QWidget(seite);
  benennen(werkzeuge, "sbxWinXPToolBar", "Link Liste Werkzeuge");
  seitenLayout->addWidget(werkzeuge);
  for (int i = 1; i <= 5; ++i) {
    auto* leiste = new QWidget(seite);
    benennen(leiste, "JvXPBar" + QString::number(i), "Linkgruppe " + QString::number(i));
    seitenLayout->addWidget(leiste);
  }
  seitenLayout->addStretch();
  layout->addWidget(seite);

  auto* browser = new BrowserTab({"cmdLinkZurueck", "cmdLinkVor", "cmdLinkAbb", "cmdLinkAkt", "", "",
                                  "txtLinkListeIEAusgabe", "prbLinkSystemProgress", funktion},
                                 this);
  browser->knopfHinzufuegen("cmdLinkFavEinAus", "Link Liste Ein-/Ausblenden");
  auto* adresse = new QHBoxLayout;
  steuerelementeAnlegen(browser, adresse, {{A::Auswahl, "txtLinkListeAdresse", "Adresse"}}, funktion);
  qobject_cast<QVBoxLayout*>(browser->layout())->insertLayout(1, adresse);
  layout->addWidget(browser, 1);
}

}  // namespace zelvarin::app
