#include "app/shell/Steuergruppen.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include "core/base/Einstellungen.h"

namespace zelvarin::app {

namespace {

// Both ends are included: ("txtAusgabeLeitung", 1, 20) gives 20 names, from txtAusgabeLeitung1 to
// txtAusgabeLeitung20. A start above the end gives an empty list.
QStringList nummeriert(const QString& stamm, int von, int bis) {
  QStringList l;
  for (int i = von; i <= bis; ++i) l << stamm + QString::number(i);
  return l;
}

}  // namespace

namespace gruppen {
// The broad lock has no matching release; areas come back one by one through the Freigeben
// methods. The final true makes schalten process pending events after the switch.
const Steuergruppe kAlle{
    QStringList{"cmdConnectCommunity", "cmdConnectbinsearch", "cmdConnectTicketSystem", "cmdClearNZB",
                "cmdQeueLaden", "cmdQeueSpeichern", "cmdQeuePruefen", "cmdRarandRar", "cmdPoolSuchenNZB",
                "cmdPoolhinzufuegenNZB", "cmdEinsTagNZB", "cmdEinsGesamtNZB", "cboTageauswahl", "cmdNZBUpload",
                "cmdZumDownloadNZB", "txtSuchmaschineNZB", "cmdBewertungLesenNZB", "cmdBewertungSchreibenNZB",
                "txtBewertungNZB", "cmdNZBImport", "cmdNZBClear", "txtNZBAusgabe", "lstPoolServerAuswahl",
                "txtNZBDatum", "cmdXMLDownload", "cmdXMLDownloadShut", "cmdXMLAbort", "cmdComZurueck", "cmdComVor",
                "cmdComAbb", "cmdComAkt", "cmdSuchZurueck", "cmdSuchVor", "cmdSuchAbb", "cmdSuchAkt",
                "cmdTicketZurueck", "cmdTicketVor", "cmdTicketAbb", "cmdTicketAkt", "cmdLinkFavEinAus",
                "cmdLinkZurueck", "cmdLinkVor", "cmdLinkAbb", "cmdLinkAkt", "sbxWinXPBar", "txtXMLAusgabe",
                "cmdLogSpeichern", "cmdLogTracert"} +
        nummeriert("txtAusgabeLeitung", 1, 20) +
        QStringList{"txtLog", "txtAusgabeFehler", "cboNewsServerAuswahl", "lstNewsServerGroup", "txtNewsPost",
                    "txtNewsPostText", "cboNewsServerAuswahlFilter", "cmdNewsServerAuswahlFilter",
                    "cmdNewsreaderNeuesPost", "cmdNewsreaderPostAntworten"},
    true};
const Steuergruppe kTransferSperren{{"cmdNZBClear", "cmdQeueLaden", "cmdQeueSpeichern", "cmdQeuePruefen",
                                     "cmdXMLDownload", "cmdRarandRar", "cmdHauptLeisteEinstellungen"},
                                    true};
// Wider than the transfer lock: it also names cmdNZBImport, txtXMLAusgabe and cmdXMLDownloadShut,
// which kAlle disables, so this release serves after either lock.
const Steuergruppe kTransferFreigeben{{"cmdNZBImport", "cmdNZBClear", "cmdQeueLaden", "cmdQeueSpeichern",
                                       "cmdQeuePruefen", "cmdXMLDownload", "txtXMLAusgabe", "cmdXMLDownloadShut",
                                       "cmdRarandRar", "cmdHauptLeisteEinstellungen"},
                                      true};
const Steuergruppe kPoolIndexFelder{{"txtNZBPoolIndexName", "txtNZBPoolIndexBeschreibung", "txtNZBPoolIndexHost",
                                     "txtNZBPoolIndexPort", "txtNZBPoolIndexVerz", "txtNZBPoolIndexUsername",
                                     "txtNZBPoolIndexPasswort"},
                                    false};
// This button is missing from kPool, so it is switched separately: after AlleSteuerelementeSperren
// the pool page needs both PoolSteuerelementeFreigeben and PoolSucheFreigeben.
const Steuergruppe kPoolSuche{{"cmdPoolSuchenNZB"}, true};
// txtNZBPoolSuche and cmdNZBPoolSuche are not in kAlle, so only the pool lock itself disables
// them.
const Steuergruppe kPool{{"cmdClearNZB", "cmdNZBUpload", "cmdPoolhinzufuegenNZB", "cmdZumDownloadNZB",
                          "txtSuchmaschineNZB", "cmdEinsTagNZB", "cmdEinsGesamtNZB", "cboTageauswahl",
                          "cmdBewertungLesenNZB", "cmdBewertungSchreibenNZB", "txtBewertungNZB", "txtNZBAusgabe",
                          "txtNZBDatum", "lstPoolServerAuswahl", "txtNZBPoolSuche", "cmdNZBPoolSuche"},
                         true};
// The output field is not part of kAlle and is therefore only ever enabled here; the same holds
// for the output fields of the link list, support and community groups, except that the link list
// has a lock of its own.
const Steuergruppe kSuche{{"cmdConnectbinsearch", "cmdSuchZurueck", "cmdSuchVor", "cmdSuchAbb", "cmdSuchAkt",
                           "txtSuchmaschineChromeAusgabe"},
                          true};
const Steuergruppe kLinkListe{{"cmdLinkFavEinAus", "cmdLinkZurueck", "cmdLinkVor", "cmdLinkAbb", "cmdLinkAkt",
                               "sbxWinXPBar", "txtLinkListeIEAusgabe"},
                              true};
const Steuergruppe kSupport{{"cmdConnectTicketSystem", "cmdTicketZurueck", "cmdTicketVor", "cmdTicketAbb",
                             "cmdTicketAkt", "txtTicketAusgabe"},
                            true};
const Steuergruppe kCommunity{{"cmdConnectCommunity", "cmdComZurueck", "cmdComVor", "cmdComAbb", "cmdComAkt",
                               "txtCommunityChromeAusgabe"},
                              true};
// Every name here is also in kAlle, so this release fully restores the page after the broad lock.
// The final false skips the event processing.
const Steuergruppe kNewsreader{{"cboNewsServerAuswahl", "lstNewsServerGroup", "txtNewsPost", "txtNewsPostText",
                                "cboNewsServerAuswahlFilter", "cmdNewsServerAuswahlFilter",
                                "cmdNewsreaderNeuesPost", "cmdNewsreaderPostAntworten"},
                               false};
// These names repeat the log controls of kAlle; a change to the number of line outputs has to be
// made in both lists.
const Steuergruppe kProtokoll{QStringList{"cmdLogSpeichern", "cmdLogTracert"} + nummeriert("txtAusgabeLeitung", 1, 20) +
                                  QStringList{"txtLog", "txtAusgabeFehler"},
                              true};
}  // namespace gruppen

void Steuergruppen::schalten(const Steuergruppe& gruppe, bool an, const QStringList& ausser) {
  for (const QString& name : gruppe.glieder) {
    // An excepted control keeps its present state; it is not switched the opposite way.
    if (ausser.contains(name)) continue;
    setzen(name, an);
  }
  // Lets the new state be painted before a long task goes on. Other pending events run as well, so
  // slots may be called before this returns and callers must not rely on unchanged state.
  if (gruppe.nachrichten) QCoreApplication::processEvents();
}

void Steuergruppen::setzen(const QString& name, bool an) {
  // A tool-bar command is an action and its button: both follow.
  for (QAction* a : fenster_.findChildren<QAction*>(name)) a->setEnabled(an);
  // The search covers all descendants and every match. A name without a match is silently passed
  // over, so a renamed control drops out of its group without any error.
  for (QWidget* w : fenster_.findChildren<QWidget*>(name)) w->setEnabled(an);
}

void Steuergruppen::AlleSteuerelementeSperren() { schalten(gruppen::kAlle, false); }
void Steuergruppen::TransferSteuerelementeSperren() { schalten(gruppen::kTransferSperren, false); }
void Steuergruppen::TransferSteuerelementeFreigeben() {
  const bool parRar = core::einstellungen()->ParNRar;
  schalten(gruppen::kTransferFreigeben, true, parRar ? QStringList{} : QStringList{"cmdRarandRar"});
}
void Steuergruppen::PoolIndexFelderSperren() { schalten(gruppen::kPoolIndexFelder, false); }
void Steuergruppen::PoolIndexFelderFreigeben() { schalten(gruppen::kPoolIndexFelder, true); }
void Steuergruppen::PoolSucheSperren() { schalten(gruppen::kPoolSuche, false); }
void Steuergruppen::PoolSucheFreigeben() { schalten(gruppen::kPoolSuche, true); }
void Steuergruppen::PoolSteuerelementeSperren() {
  if (auto* suche = fenster_.findChild<QLineEdit*>("txtNZBPoolSuche")) suche->clear();
  schalten(gruppen::kPool, false);
}
void Steuergruppen::PoolSteuerelementeFreigeben() { schalten(gruppen::kPool, true); }
void Steuergruppen::SucheSteuerelementeFreigeben() { schalten(gruppen::kSuche, true); }
void Steuergruppen::LinkListeSteuerelementeFreigeben() { schalten(gruppen::kLinkListe, true); }
void Steuergruppen::LinkListeSteuerelementeSperren() { schalten(gruppen::kLinkListe, false); }
void Steuergruppen::SupportSteuerelementeFreigeben() { schalten(gruppen::kSupport, true); }
void Steuergruppen::CommunitySteuerelementeFreigeben() { schalten(gruppen::kCommunity, true); }
void Steuergruppen::NewsreaderSteuerelementeFreigeben() { schalten(gruppen::kNewsreader, true); }
void Steuergruppen::NewsreaderSteuerelementeSperren() { schalten(gruppen::kNewsreader, false); }
void Steuergruppen::ProtokollSteuerelementeFreigeben() { schalten(gruppen::kProtokoll, true); }

}  // namespace zelvarin::app
