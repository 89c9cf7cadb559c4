/*
 * Assembles the transfer list tab and routes its commands. The constructor makes the model, the
 * view on it, the edit object on the view and the browser import, then fills the toolbar and the
 * context menu and connects them. List edits go to the edit object, while the other commands leave
 * as signals, and a toolbar button and a menu entry for the same window command share one signal.
 * Actions are found again by object name, which is also how the menu's enable states are set
 * before it opens.
 */
#include "app/transfer/TransferSeite.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/transfer/BrowserImport.h"
#include "app/transfer/EinAusSymbol.h"
#include "app/transfer/TransferAnsicht.h"
#include "app/transfer/TransferBearbeitung.h"
#include "app/transfer/TransferModell.h"

namespace zelvarin::app {

// The parts are made in dependency order: the view needs the model, the edit object needs the
// view. The member pointers have no initial value, so leisteAnlegen and menueAnlegen may run only
// after all six are set; menueAnlegen reads bearbeitung_ at once to use it as a receiver.
TransferSeite::TransferSeite(core::Listenbearbeitung& bearbeitung, Rueckfragen& fragen, Optionen optionen,
                             QWidget* eltern)
    : QWidget(eltern) {
  setObjectName(QStringLiteral("TabSheet5"));
  setAccessibleName(QStringLiteral("Transferliste"));
  // Calling an empty std::function throws, so a missing import becomes one that does nothing. This
  // has to come before the function is moved into the browser import.
  if (!optionen.nzbImportieren) optionen.nzbImportieren = [](const std::filesystem::path&) {};
  modell_ = new TransferModell(bearbeitung, std::move(optionen.lauf), this);
  ansicht_ = new TransferAnsicht(*modell_, this);
  bearbeitung_ = new TransferBearbeitung(*ansicht_, fragen, this);
  browserImport_ = new BrowserImport(std::move(optionen.nzbImportieren), fragen, this, this);
  leiste_ = new QToolBar(this);
  menue_ = new QMenu(this);

  leisteAnlegen();
  menueAnlegen();
  auto* spalte = new QVBoxLayout(this);
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  spalte->addWidget(leiste_);
  spalte->addWidget(ansicht_, 1);

  connect(ansicht_, &TransferAnsicht::loeschenGewaehlt, bearbeitung_, &TransferBearbeitung::AuswahlLoeschen);
  // popup returns at once instead of waiting for a choice, so the enable states are computed
  // before it. The point is mapped from the viewport because a scroll area reports it in viewport
  // coordinates.
  connect(ansicht_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    pmDMKopfMenuPopup();
    menue_->popup(ansicht_->viewport()->mapToGlobal(p));
  });
  connect(bearbeitung_, &TransferBearbeitung::transferSteuerelementeGesperrt, this,
          &TransferSeite::transferSteuerelementeGesperrt);
  connect(bearbeitung_, &TransferBearbeitung::panelGesetzt, this, &TransferSeite::panelGesetzt);
  connect(bearbeitung_, &TransferBearbeitung::gaugeMaximumGesetzt, this, &TransferSeite::gaugeMaximumGesetzt);
  // The model is told first, so a window that reacts to the signal finds the change already
  // announced to the view's model.
  connect(browserImport_, &BrowserImport::importiert, this, [this] {
    modell_->listeGeaendert();
    emit browserDateiImportiert();
  });
}

TransferSeite::~TransferSeite() = default;

QAction* TransferSeite::neueAktion(const QString& name, const QString& text, QObject* besitzer) {
  auto* a = new QAction(text, besitzer);
  a->setObjectName(name);
  a->setToolTip(text);
  a->setStatusTip(text);
  return a;
}

// Creates the buttons from a table and then treats the special ones by name. That second part uses
// the result of aktion without a null check, so each name there must match a row of the table.
void TransferSeite::leisteAnlegen() {
  leiste_->setObjectName(QStringLiteral("tbrDownloadCenter"));
  leiste_->setAccessibleName(QStringLiteral("Transferliste Werkzeugleiste"));
  leiste_->setMovable(false);
  leiste_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct Knopf {
    const char* name;
    const char* hinweis;
    QStyle::StandardPixmap bild;
    bool umschalter;
  };
  // The row order is the order on the bar, and a row with a null name stands for a separator.
  // Hints are decoded as UTF-8 because they hold umlauts; the names are plain ASCII.
  const Knopf knoepfe[] = {
      {"cmdNZBImport", "NZB-Listen laden", QStyle::SP_FileDialogNewFolder, false},
      {"cmdQeueLaden", "Downloadauftrag laden", QStyle::SP_DialogOpenButton, false},
      {"cmdQeueSpeichern", "Downloadauftrag speichern", QStyle::SP_DialogSaveButton, false},
      {"cmdNZBClear", "Downloadauftrag löschen", QStyle::SP_TrashIcon, false},
      {nullptr, nullptr, {}, false},
      {"cmdQeuePruefen", "Downloadauftrag prüfen", QStyle::SP_DialogApplyButton, false},
      {nullptr, nullptr, {}, false},
      {"cmdXMLDownload", "Downloadauftrag starten", QStyle::SP_MediaPlay, false},
      {"cmdXMLAbort", "Download der Dateien anhalten", QStyle::SP_MediaStop, false},
      // Its own power symbol, set below.
      {"cmdXMLDownloadShut", "Rechner nach dem Download herunterfahren", QStyle::SP_CustomBase, true},
      {nullptr, nullptr, {}, false},
      {"cmdRarandRar", "Par und Rar starten und stoppen (Button gedrückt = starten, Button normal = gestoppt)",
       QStyle::SP_DriveHDIcon, true},
  };
  for (const Knopf& k : knoepfe) {
    if (!k.name) {
      leiste_->addSeparator();
      continue;
    }
    QAction* a = neueAktion(QString::fromLatin1(k.name), QString::fromUtf8(k.hinweis), leiste_);
    a->setIcon(style()->standardIcon(k.bild));
    a->setCheckable(k.umschalter);
    leiste_->addAction(a);
    // The button gets the same object name as its action. aktion still returns the action, since
    // it searches for QAction children only.
    if (QWidget* w = leiste_->widgetForAction(a)) {
      w->setObjectName(a->objectName());
      w->setAccessibleName(a->text());
    }
  }
  aktion("cmdXMLAbort")->setEnabled(false);  // only a run enables it
  // The shut-down toggle sits beside the stop button: a cross there would be
  // taken for "cancel".
  aktion("cmdXMLDownloadShut")->setIcon(EinAusSymbol());
  if (QWidget* w = leiste_->widgetForAction(aktion("cmdXMLDownloadShut"))) w->setStyleSheet(EinAusGedruecktBlatt());

  connect(aktion("cmdNZBImport"), &QAction::triggered, this, &TransferSeite::nzbLadenGewaehlt);
  connect(aktion("cmdQeueLaden"), &QAction::triggered, this, &TransferSeite::auftragLadenGewaehlt);
  connect(aktion("cmdQeueSpeichern"), &QAction::triggered, this, &TransferSeite::auftragSpeichernGewaehlt);
  // The signal follows the call, so a receiver that saves the job sees the list as the call left
  // it.
  connect(aktion("cmdNZBClear"), &QAction::triggered, this, [this] {
    bearbeitung_->TransferlisteLeeren();
    emit auftragGeleert();
  });
  connect(aktion("cmdQeuePruefen"), &QAction::triggered, this, &TransferSeite::pruefenGewaehlt);
  connect(aktion("cmdXMLDownload"), &QAction::triggered, this, &TransferSeite::startenGewaehlt);
  connect(aktion("cmdXMLAbort"), &QAction::triggered, this, &TransferSeite::abbrechenGewaehlt);
  // toggled also fires when code changes the check state, so the window hears of a change by
  // program as well as by click.
  connect(aktion("cmdXMLDownloadShut"), &QAction::toggled, this, &TransferSeite::herunterfahrenGeschaltet);
  // A click, not a change of state: the start-up presses the toggle itself
  // and must not start a tool by it.
  connect(aktion("cmdRarandRar"), &QAction::triggered, this, &TransferSeite::parRarGeschaltet);
}

// Entries made by eintrag are owned by menue_, even those shown in a submenu, and findChild
// searches all levels, so aktion reaches entries and submenu titles alike.
void TransferSeite::menueAnlegen() {
  menue_->setObjectName(QStringLiteral("pmDMKopfMenu"));
  menue_->setAccessibleName(QStringLiteral("Transferliste Menü"));
  auto eintrag = [this](QMenu* m, const char* name, const char* text) {
    QAction* a = neueAktion(QString::fromLatin1(name), QString::fromUtf8(text), menue_);
    m->addAction(a);
    return a;
  };
  // The control name goes to the entry that opens the submenu, and the QMenu itself gets it with
  // "Menue" appended: Statusndern1 and Statusndern1Menue. Disabling the entry Statusndern1 thus
  // blocks the whole submenu.
  auto untermenue = [this](const char* name, const char* text) {
    QMenu* m = menue_->addMenu(QString::fromUtf8(text));
    m->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menue"));
    m->setAccessibleName(m->title());
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  using B = TransferBearbeitung;
  auto* b = bearbeitung_;
  connect(eintrag(menue_, "NZBDateiladen1", "NZB Datei laden"), &QAction::triggered, this,
          &TransferSeite::nzbLadenGewaehlt);
  connect(eintrag(menue_, "Downloadauftragladen1", "Downloadauftrag laden"), &QAction::triggered, this,
          &TransferSeite::auftragLadenGewaehlt);
  connect(eintrag(menue_, "Downloadauftragspeichern1", "Downloadauftrag speichern"), &QAction::triggered, this,
          &TransferSeite::auftragSpeichernGewaehlt);
  QMenu* loeschen = untermenue("Downloadauftraglschen1", "Downloadauftrag löschen ...");
  connect(eintrag(loeschen, "Komplett1", "Alles löschen"), &QAction::triggered, b, &B::TransferlisteLeeren);
  connect(eintrag(loeschen, "Auswahllschen1", "Auswahl löschen"), &QAction::triggered, b, &B::AuswahlLoeschen);
  connect(eintrag(menue_, "GesamtenDownloadauftragauswhlen1", "Downloadauftrag markieren"), &QAction::triggered, b,
          &B::AllesAuswaehlen);
  QMenu* verschieben = untermenue("Downloadauftragverschieben1", "Downloadauftrag verschieben ...");
  connect(eintrag(verschieben, "nachoben1", "nach oben"), &QAction::triggered, b, &B::AuswahlNachOben);
  connect(eintrag(verschieben, "nachunten1", "nach unten"), &QAction::triggered, b, &B::AuswahlNachUnten);
  QMenu* speichern = untermenue("Downloadspeichernunter1", "Download speichern unter ...");
  connect(eintrag(speichern, "Gruppenname1", "Gruppenname"), &QAction::triggered, b, [b] { b->VerzeichnisSetzen(0); });
  connect(eintrag(speichern, "neuerName1", "neuem Verzeichnis"), &QAction::triggered, b,
          [b] { b->VerzeichnisSetzen(1); });
  QMenu* status = untermenue("Statusndern1", "Status ändern ...");
  connect(eintrag(status, "WarteaufDownload1", "Auswahl auf 'Warte auf Download'"), &QAction::triggered, b,
          [b] { b->AuswahlStatusSetzen(core::kWarteAufDownload); });
  connect(eintrag(status, "Downloaddeaktiviert1", "Auswahl auf 'Download deaktiviert'"), &QAction::triggered, b,
          [b] { b->AuswahlStatusSetzen(core::kDownloadDeaktiviert); });
  connect(eintrag(status, "AlleaufWarteaufDownload1", "Alle auf 'Warte auf Download'"), &QAction::triggered, b,
          [b] { b->AlleStatusSetzen(core::kWarteAufDownload); });
  connect(eintrag(status, "AlleaufDownloaddeaktiviert1", "Alle auf 'Download deaktiviert'"), &QAction::triggered, b,
          [b] { b->AlleStatusSetzen(core::kDownloadDeaktiviert); });
  menue_->addSeparator();
  connect(eintrag(menue_, "Downloadbeginnen1", "Download starten"), &QAction::triggered, this,
          &TransferSeite::startenGewaehlt);
  connect(eintrag(menue_, "StarteDownloadprfung1", "Downloadprüfung starten"), &QAction::triggered, this,
          &TransferSeite::pruefenGewaehlt);
  connect(eintrag(menue_, "Downloadabbrechen1", "Download abbrechen"), &QAction::triggered, this,
          &TransferSeite::abbrechenGewaehlt);
}

// The toolbar is searched first, so a name present in both would give the toolbar's action.
QAction* TransferSeite::aktion(const QString& name) const {
  if (QAction* a = leiste_->findChild<QAction*>(name)) return a;
  return menue_->findChild<QAction*>(name);
}

// Works in two passes, and their order matters. The first ties nine entries to whether a row is
// selected; the second corrects some of them by the run state. With a row selected and a run
// active, Downloadbeginnen1 is switched on and then off again, while Downloadabbrechen1 stays on.
void TransferSeite::pmDMKopfMenuPopup() {
  auto setzen = [this](std::initializer_list<const char*> namen, bool an) {
    for (const char* n : namen)
      if (QAction* a = aktion(QString::fromLatin1(n))) a->setEnabled(an);
  };
  const bool gewaehlt = !ansicht_->gewaehlteZeilen().empty();
  setzen({"Downloadspeichernunter1", "Statusndern1", "Downloadauftragspeichern1", "Downloadauftraglschen1",
          "Downloadbeginnen1", "StarteDownloadprfung1", "Downloadabbrechen1", "GesamtenDownloadauftragauswhlen1",
          "Downloadauftragverschieben1"},
         gewaehlt);
  // Komplett1 and the two status entries for all rows lie in submenus that are disabled by now, so
  // their own state does not matter here.
  if (!gewaehlt) return;
  // Only an active run counts; a row's status alone (one a job file kept
  // from a crashed run) does not.
  const bool laeuft = modell_->lauf().laeuft;
  setzen({"Downloadabbrechen1"}, laeuft);
  setzen({"Downloadauftragladen1", "Komplett1", "Downloadbeginnen1", "StarteDownloadprfung1",
          "AlleaufWarteaufDownload1", "AlleaufDownloaddeaktiviert1"},
         !laeuft);
}

void TransferSeite::listeGeaendert() { modell_->listeGeaendert(); }

void TransferSeite::zeilenGeaendert() { modell_->zeilenGeaendert(); }

void TransferSeite::browserDownloadFertig(const QString& datei) {
  browserImport_->downloadFertig(std::filesystem::path(datei.toStdString()));
}

}  // namespace zelvarin::app
