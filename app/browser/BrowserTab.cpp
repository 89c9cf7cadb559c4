#include "app/browser/BrowserTab.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/Steuerelemente.h"

namespace zelvarin::app {

BrowserTab::BrowserTab(const BrowserTabNamen& namen, QWidget* eltern) : QWidget(eltern), funktion_(namen.funktion) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  leiste_ = new QToolBar(this);
  layout->addWidget(leiste_);
  const QString hinweise[] = {"Eine Seite zurückblätern", "Eine Seite vorblätern", "Aktuellen Vorgang abbrechen",
                              "Seite aktualisieren"};
  const QString namenListe[] = {namen.zurueck, namen.vor, namen.abbrechen, namen.aktualisieren};
  for (int i = 0; i < 4; ++i)
    if (!namenListe[i].isEmpty()) knopfHinzufuegen(namenListe[i], hinweise[i]);
  if (!namen.verbinden.isEmpty()) knopfHinzufuegen(namen.verbinden, namen.verbindenHinweis);

  fenster_ = new QWidget(this);
  benennen(fenster_, namen.fenster, namen.funktion);
  auto* innen = new QVBoxLayout(fenster_);
  innen->addWidget(hinweisNochNichtVorhanden(fenster_, namen.funktion));
  layout->addWidget(fenster_, 1);

  auto* fortschritt = new QProgressBar(this);
  benennen(fortschritt, namen.fortschritt, "Ladeanzeige");
  fortschritt->setRange(0, 0);
  fortschritt->hide();  // shown only while a page loads
  layout->addWidget(fortschritt);
}

QToolButton* BrowserTab::knopfHinzufuegen(const QString& name, const QString& hinweis) {
  auto* k = neuerKnopf(leiste_, name, QString(), hinweis);
  k->setText(hinweis);
  k->setToolButtonStyle(Qt::ToolButtonTextOnly);
  k->setEnabled(false);  // the enable groups switch it on
  connect(k, &QToolButton::clicked, this, [this] { meldeNochNichtVorhanden(this, funktion_); });
  leiste_->addWidget(k);
  return k;
}

}  // namespace zelvarin::app
