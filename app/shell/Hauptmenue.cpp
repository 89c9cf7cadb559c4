/*
 * Fills the menu bar and the tray menu and reports a chosen entry through one signal with its
 * control name. neu() and trenner() enter each action in eintraege_, from which eintrag() serves
 * both menus; the menus themselves are not in that table.
 */
#include "app/shell/Hauptmenue.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace zelvarin::app {

Hauptmenue::Hauptmenue(QMenuBar* leiste, QWidget* fenster) : QObject(fenster) {
  leiste->setObjectName("MainMenu1");
  auto* datei = leiste->addMenu("&Datei");
  datei->setObjectName("Datei1");
  neu(datei, "Exit1", "&Beenden");

  auto* sprache = leiste->addMenu("&Sprache");
  sprache->setObjectName("Sprache1");
  const char* sprachen[][2] = {{"Deutsch1", "&Deutsch"}, {"Englisch1", "&Englisch"}, {"Lettisch1", "&Lettisch"},
                               {"Italinisch1", "&Italienisch"}, {"Polnisch1", "&Polnisch"}};
  for (const auto& s : sprachen) {
    // All languages are created and can be reached through eintrag(), but only German is visible
    // at first. No exclusive group joins them, so a click switches the check mark of that entry
    // alone.
    auto* a = neu(sprache, s[0], s[1]);
    a->setCheckable(true);
    a->setVisible(QString(s[0]) == "Deutsch1");
  }

  auto* extras = leiste->addMenu("&Extras");
  extras->setObjectName("Extras1");
  neu(extras, "Protokolleinblenden1", "&Protokoll anzeigen");
  trenner(extras, "N1");
  neu(extras, "Copyrightverletzungenanzeigen1", "Copyrightverletzungen anzeigen");
  trenner(extras, "N2");
  neu(extras, "Updateprfung1", "&Online Update");

  auto* hilfe = leiste->addMenu("&Hilfe");
  hilfe->setObjectName("Hilfe2");
  neu(hilfe, "Hilfe1", "H&ilfe Zelvarin");
  trenner(hilfe, "N3");
  neu(hilfe, "HilfeBrovaCommunity1", "Hilfe &Community");
  neu(hilfe, "HilfeBrovoSuchmaschine1", "Hilfe &Suche");
  neu(hilfe, "HilfeBrovoNZBPoolSuchmaschine1", "Hilfe N&ZB-Pool Suche");
  neu(hilfe, "HilfeBrovoDownloadManager1", "Hilfe &Transferliste");
  neu(hilfe, "HilfeTicketsystem1", "Hilfe S&upport");
  trenner(hilfe, "N4");
  neu(hilfe, "ber1", "Über / &Versionsinfo");

  // The window owns the tray menu as its parent. The entry for quitting is named Exit2 because
  // Exit1 is taken in the same table.
  tray_ = new QMenu(fenster);
  tray_->setObjectName("pmTray");
  neu(tray_, "ShowWindow1", "Zelvarin &öffnen");
  trenner(tray_, "N5");
  neu(tray_, "Updateprogrammstarten1", "&Updateprogramm starten");
  trenner(tray_, "N6");
  neu(tray_, "Exit2", "&Beenden");
}

QAction* Hauptmenue::neu(QMenu* menue, const QString& name, const QString& text) {
  auto* a = menue->addAction(text);
  a->setObjectName(name);
  // Names must be unique across both menus: a second insert under the same name replaces the
  // first, and eintrag() would no longer find the earlier action.
  eintraege_.insert(name, a);
  // triggered does not fire when code calls setChecked(), so check marks can be set without
  // reporting a choice.
  connect(a, &QAction::triggered, this, [this, name] { emit gewaehlt(name); });
  return a;
}

QAction* Hauptmenue::trenner(QMenu* menue, const QString& name) {
  auto* a = menue->addSeparator();
  a->setObjectName(name);
  eintraege_.insert(name, a);
  return a;
}

}  // namespace zelvarin::app
