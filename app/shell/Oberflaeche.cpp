#include "app/shell/Oberflaeche.h"

#include <QAction>
#include <QCoreApplication>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/Hauptleiste.h"
#include "app/shell/Hauptmenue.h"
#include "app/transfer/TransferSeite.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app {

void Oberflaeche::AnbieterOberflaeche() {
  const Familie f = t_.anbieter.familie(core::einstellungen()->HostName);
  const bool c = f == Familie::MarkeC, a = f == Familie::MarkeA, b = f == Familie::MarkeB;
  for (const char* n : {"cmdHauptLeisteSuche", "cmdHauptLeisteNewsreader", "cmdHauptLeisteLinkListe",
                        "cmdHauptLeisteExplorer"})
    t_.hauptleiste.sichtbar(n, !c);
  t_.hauptleiste.sichtbar("cmdHauptLeisteSupport", f == Familie::Haupt || b);
  for (const char* n : {"lblHauptLeisteUserdatenUsername", "txtHauptLeisteUserdatenUsername",
                        "lblHauptLeisteUserdatenUserpasswort", "txtHauptLeisteUserdatenUserpasswort",
                        "lblHauptLeisteUserdatenHost", "txtHauptLeisteUserdatenHost"})
    t_.hauptleiste.sichtbar(n, !c);
  if (auto* rar = t_.transfer.aktion("cmdRarandRar")) rar->setVisible(!c);
  t_.hauptleiste.sichtbar("cmdHauptLeisteTrenner3", !b);
  t_.hauptleiste.sichtbar("cmdHauptLeisteHilfe", !b);
  for (const char* n : {"Hilfe1", "N3", "HilfeBrovaCommunity1", "HilfeBrovoSuchmaschine1",
                        "HilfeBrovoNZBPoolSuchmaschine1", "HilfeBrovoDownloadManager1", "HilfeTicketsystem1", "N4"})
    if (auto* e = t_.menue.eintrag(n)) e->setVisible(!b);
  for (const char* n : {"Copyrightverletzungenanzeigen1", "N2"})
    if (auto* e = t_.menue.eintrag(n)) e->setVisible(!(a || c));
  if (a || c) t_.seiten.setTabVisible(t_.seiten.indexOf(t_.hauptseiten[1]), false);
  if (auto* homepage = t_.fenster.findChild<QToolButton*>("cmdConnectHomepage")) homepage->setVisible(b);
}

void Oberflaeche::BenutzermodusAnwenden(const QString& modus) {
  if (modus != "0" && modus != "1") return;
  const bool voll = modus == "1";
  for (const char* n : {"cmdPoolhinzufuegenNZB", "cmdNZBUpload", "trnBewertung", "cmdBewertungSchreibenNZB",
                        "cmdBewertungLesenNZB"})
    for (QWidget* w : t_.fenster.findChildren<QWidget*>(n)) w->setVisible(voll);
  // The check button and the divider before the start button of the
  // transfer-list tool bar.
  if (auto* pruefen = t_.transfer.aktion("cmdQeuePruefen")) pruefen->setVisible(voll);
  const auto aktionen = t_.transfer.tbrDownloadCenter()->actions();
  for (qsizetype i = 1; i < aktionen.size(); ++i)
    if (aktionen[i]->objectName() == "cmdXMLDownload" && aktionen[i - 1]->isSeparator())
      aktionen[i - 1]->setVisible(voll);
  QCoreApplication::processEvents();
  if (voll) {
    core::EinstellungenLaden();
    SeitenAnzeigeWiederherstellen();
  } else {
    // In beginner mode the layout comes from the "Page" held before the reload.
    SeitenAnzeigeWiederherstellen();
    core::EinstellungenLaden();
  }
}

void Oberflaeche::SeitenAnzeigeWiederherstellen() {
  QCoreApplication::processEvents();
  app::SeitenAnzeigeWiederherstellen(t_.seiten, t_.hauptseiten, core::einstellungen()->Page);
}

void Oberflaeche::SeitenAnzeigeSpeichern() {
  const std::string page = SeitenAnzeigeText(t_.seiten, t_.hauptseiten);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Page = page; });
  core::EinstellungenSpeichern();
}

}  // namespace zelvarin::app
