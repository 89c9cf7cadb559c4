// The main window's provider-dependent interface, user mode and tab layout.
#include <QAction>
#include <QCoreApplication>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/Hauptleiste.h"
#include "app/shell/Hauptmenue.h"
#include "app/shell/TfrmMain.h"
#include "app/transfer/TransferSeite.h"
#include "core/base/Einstellungen.h"

namespace zelvarin::app {

// Derives the visible controls from the family of the stored host name, so the host must be in the
// settings before the call. Most controls are set both ways and follow a later change of provider;
// the tab at index 1 is only ever hidden here, and showing it again is left to the code that
// restores the layout.
void TfrmMain::AnbieterOberflaeche() {
  const Familie f = anbieter_.familie(core::einstellungen()->HostName);
  const bool c = f == Familie::MarkeC, a = f == Familie::MarkeA, b = f == Familie::MarkeB;
  for (const char* n : {"cmdHauptLeisteSuche", "cmdHauptLeisteNewsreader", "cmdHauptLeisteLinkListe",
                        "cmdHauptLeisteExplorer"})
    hauptleiste_->sichtbar(n, !c);
  hauptleiste_->sichtbar("cmdHauptLeisteSupport", f == Familie::Haupt || b);
  for (const char* n : {"lblHauptLeisteUserdatenUsername", "txtHauptLeisteUserdatenUsername",
                        "lblHauptLeisteUserdatenUserpasswort", "txtHauptLeisteUserdatenUserpasswort",
                        "lblHauptLeisteUserdatenHost", "txtHauptLeisteUserdatenHost"})
    hauptleiste_->sichtbar(n, !c);
  if (auto* rar = transfer_->aktion("cmdRarandRar")) rar->setVisible(!c);
  hauptleiste_->sichtbar("cmdHauptLeisteTrenner3", !b);
  hauptleiste_->sichtbar("cmdHauptLeisteHilfe", !b);
  for (const char* n : {"Hilfe1", "N3", "HilfeBrovaCommunity1", "HilfeBrovoSuchmaschine1",
                        "HilfeBrovoNZBPoolSuchmaschine1", "HilfeBrovoDownloadManager1", "HilfeTicketsystem1", "N4"})
    if (auto* e = menue_->eintrag(n)) e->setVisible(!b);
  // Independent of the help entries above: MarkeB loses those but keeps these two, while MarkeA
  // and MarkeC keep the help entries and lose these.
  for (const char* n : {"Copyrightverletzungenanzeigen1", "N2"})
    if (auto* e = menue_->eintrag(n)) e->setVisible(!(a || c));
  if (a || c) PageControl1_->setTabVisible(PageControl1_->indexOf(hauptseiten_[1]), false);
  if (auto* homepage = findChild<QToolButton*>("cmdConnectHomepage")) homepage->setVisible(b);
}

// "1" shows the full interface, "0" hides the extra controls, and any other text changes nothing.
// Both modes also reload the settings and restore the tab layout, so a call does more than switch
// visibility.
void TfrmMain::BenutzermodusAnwenden(const QString& modus) {
  if (modus != "0" && modus != "1") return;
  const bool voll = modus == "1";
  // The search covers all children with the name, because a name may belong to more than one
  // widget; a name without a widget is simply passed over.
  for (const char* n : {"cmdPoolhinzufuegenNZB", "cmdNZBUpload", "trnBewertung", "cmdBewertungSchreibenNZB",
                        "cmdBewertungLesenNZB"})
    for (QWidget* w : findChildren<QWidget*>(n)) w->setVisible(voll);
  // The check button and the divider before the start button of the
  // transfer-list tool bar.
  if (auto* pruefen = transfer_->aktion("cmdQeuePruefen")) pruefen->setVisible(voll);
  const auto aktionen = transfer_->tbrDownloadCenter()->actions();
  // Starts at 1 because each step looks at the action before it. The divider is found by its
  // position, so an action inserted between it and "cmdXMLDownload" would leave it unaffected.
  for (qsizetype i = 1; i < aktionen.size(); ++i)
    if (aktionen[i]->objectName() == "cmdXMLDownload" && aktionen[i - 1]->isSeparator())
      aktionen[i - 1]->setVisible(voll);
  QCoreApplication::processEvents();
  // The order matters: the full mode loads first, so the layout comes from the "Page" just read.
  if (voll) {
    core::EinstellungenLaden();
    SeitenAnzeigeWiederherstellen();
  } else {
    // In beginner mode the layout comes from the "Page" held before the reload.
    SeitenAnzeigeWiederherstellen();
    core::EinstellungenLaden();
  }
}

void TfrmMain::SeitenAnzeigeWiederherstellen() {
  // Lets pending events finish before the tabs are rearranged. The `app::` below is needed, since
  // inside the class the plain name finds this method and not the free function.
  QCoreApplication::processEvents();
  app::SeitenAnzeigeWiederherstellen(*PageControl1_, hauptseiten_, core::einstellungen()->Page);
}

// Turns the present tab layout into the "Page" text and saves the settings at once.
// `FormCloseQuery` calls it before it asks anything, so the layout is kept even when the user then
// stays.
void TfrmMain::SeitenAnzeigeSpeichern() {
  const std::string page = SeitenAnzeigeText(*PageControl1_, hauptseiten_);
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.Page = page; });
  core::EinstellungenSpeichern();
}

}  // namespace zelvarin::app
