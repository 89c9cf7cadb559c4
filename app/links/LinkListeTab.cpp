#include "app/links/LinkListeTab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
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

  browser_ = new BrowserTab({"cmdLinkZurueck", "cmdLinkVor", "cmdLinkAbb", "cmdLinkAkt", "", "",
                             "txtLinkListeIEAusgabe", "prbLinkSystemProgress", funktion,
                             BrowserDownloads::NzbImportieren},
                            this);
  auto* fav = browser_->knopfHinzufuegen("cmdLinkFavEinAus", "Link Liste Ein-/Ausblenden");
  connect(fav, &QToolButton::clicked, this, [this, funktion] { meldeNochNichtVorhanden(this, funktion); });
  auto* adresse = new QHBoxLayout;
  steuerelementeAnlegen(browser_, adresse, {{A::Auswahl, "txtLinkListeAdresse", "Adresse"}}, funktion);
  qobject_cast<QVBoxLayout*>(browser_->layout())->insertLayout(1, adresse);
  adresse_ = browser_->findChild<QComboBox*>("txtLinkListeAdresse");
  if (adresse_) adresse_->setEditable(true);
  layout->addWidget(browser_, 1);
}

bool LinkListeTab::adresseLaden(const QString& adresse) {
  if (!adresse_) return browser_->laden(adresse);
  adresse_->setEditText(adresse);
  return browser_->laden(adresse_->currentText());
}

}  // namespace zelvarin::app
