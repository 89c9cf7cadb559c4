/*
 * Builds the transfer tab: a tool bar above a table view on the caller's model, and a context menu
 * for that table. Buttons and menu entries do no work themselves: they are connected to the tab's
 * own signals, so a button and the menu entry for the same command reach a listener by one signal.
 * The remaining menu entries call meldeNochNichtVorhanden instead. The constructor creates the
 * view before it calls menueAnlegen, because that method hooks the menu to the view.
 */
#include "app/transfer/TransferTab.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/Steuerelemente.h"
#include "app/transfer/TransferModell.h"

namespace zelvarin::app {

namespace {

// Draws the progress column as a bar.
class FortschrittZeichner : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The delegate is set for the whole view, so cells of other columns arrive here too and go on to
  // the base class. For the progress column the base is not called, so its usual text and
  // background are not drawn.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.column() != TransferModell::Fortschritt) return QStyledItemDelegate::paint(p, option, index);
    QStyleOptionProgressBar balken;
    // Takes one pixel off each side: a cell of 100 x 20 gets a bar of 98 x 18.
    balken.rect = option.rect.adjusted(1, 1, -1, -1);
    balken.minimum = 0;
    balken.maximum = 100;
    // toInt() gives 0 if the model returns no number for this role, so such a row shows an empty
    // bar.
    balken.progress = index.data(TransferModell::kProzentRolle).toInt();
    balken.state = option.state | QStyle::State_Horizontal;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &balken, p);
  }
};

}  // namespace

// The view only points to the model and does not own it. The widgets created here have a Qt parent
// and are deleted with the tab.
TransferTab::TransferTab(TransferModell& modell, QWidget* eltern) : QWidget(eltern) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  leiste_ = new QToolBar(this);
  leiste_->setObjectName("tbrDownloadCenter");
  leiste_->setAccessibleName("Transferliste Werkzeuge");
  layout->addWidget(leiste_);

  // Picture buttons: the text is the hint and the accessible name.
  auto bildKnopf = [this](const char* name, const QString& text, const QString& hinweis, QStyle::StandardPixmap bild) {
    auto* k = neuerKnopf(leiste_, name, text, hinweis);
    k->setIcon(style()->standardIcon(bild));
    k->setToolButtonStyle(Qt::ToolButtonIconOnly);
    leiste_->addWidget(k);
    return k;
  };
  // The signal parameter is generic so that each call can pass its own member signal. The bool of
  // clicked is dropped, as the signals passed here take no argument.
  auto knopf = [&](const char* name, const QString& text, QStyle::StandardPixmap bild, auto signal) {
    connect(bildKnopf(name, text, text, bild), &QToolButton::clicked, this, signal);
  };
  knopf("cmdNZBImport", "NZB-Listen laden", QStyle::SP_DialogOpenButton, &TransferTab::nzbLadenGewaehlt);
  knopf("cmdQeueLaden", "Downloadauftrag laden", QStyle::SP_DirOpenIcon, &TransferTab::auftragLadenGewaehlt);
  knopf("cmdQeueSpeichern", "Downloadauftrag speichern", QStyle::SP_DialogSaveButton,
        &TransferTab::auftragSpeichernGewaehlt);
  knopf("cmdNZBClear", "Downloadauftrag löschen", QStyle::SP_TrashIcon, &TransferTab::auftragLoeschenGewaehlt);
  leiste_->addSeparator()->setObjectName("trnVorPruefen");
  knopf("cmdQeuePruefen", "Downloadauftrag prüfen", QStyle::SP_FileDialogContentsView, &TransferTab::pruefenGewaehlt);
  leiste_->addSeparator()->setObjectName("trnVorStart");
  knopf("cmdXMLDownload", "Downloadauftrag starten", QStyle::SP_MediaPlay, &TransferTab::startenGewaehlt);
  knopf("cmdXMLAbort", "Download der Dateien anhalten", QStyle::SP_MediaStop, &TransferTab::abbrechenGewaehlt);
  // The two switch buttons use bildKnopf directly: their hint differs from their text, and they
  // are kept in members for the accessors.
  herunterfahren_ = bildKnopf("cmdXMLDownloadShut", "Herunterfahren", "Nach dem Download den Rechner herunterfahren",
                              QStyle::SP_ComputerIcon);
  herunterfahren_->setCheckable(true);
  // toggled also fires when code calls setChecked, so a listener hears of each change of state,
  // not just of clicks.
  connect(herunterfahren_, &QToolButton::toggled, this, &TransferTab::herunterfahrenUmgeschaltet);
  parRar_ = bildKnopf("cmdRarandRar", "Par und Rar",
                      "Par und Rar starten und stoppen (Button gedrückt = starten, Button normal = gestoppt)",
                      QStyle::SP_BrowserReload);
  parRar_->setCheckable(true);
  // clicked, unlike toggled, stays silent on setChecked. Code can set this button through
  // parRarKnopf() without sending parRarUmgeschaltet.
  connect(parRar_, &QToolButton::clicked, this, &TransferTab::parRarUmgeschaltet);

  ansicht_ = new QTableView(this);
  benennen(ansicht_, "txtXMLAusgabe", "Transferliste");
  ansicht_->setModel(&modell);
  // setItemDelegate does not take ownership; the view as parent is what deletes the delegate.
  ansicht_->setItemDelegate(new FortschrittZeichner(ansicht_));
  ansicht_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ansicht_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ansicht_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ansicht_->setShowGrid(true);
  ansicht_->verticalHeader()->hide();
  // The index is the column number, so column 2 starts 210 pixels wide. The array needs at least
  // SpaltenAnzahl entries, or the loop below reads past its end.
  const int breiten[] = {140, 70, 210, 130, 130, 50, 100, 100};
  for (int i = 0; i < TransferModell::SpaltenAnzahl; ++i) ansicht_->setColumnWidth(i, breiten[i]);
  // Needs the model to be set already, since the header has no sections without one. Stretch
  // replaces the fixed width given to this column above.
  ansicht_->horizontalHeader()->setSectionResizeMode(TransferModell::Name, QHeaderView::Stretch);
  layout->addWidget(ansicht_, 1);
  menueAnlegen();
}

void TransferTab::menueAnlegen() {
  menue_ = new QMenu(this);
  menue_->setObjectName("pmDMKopfMenu");
  auto eintrag = [](QMenu* m, const char* name, const QString& text) {
    auto* a = m->addAction(text);
    a->setObjectName(name);
    return a;
  };
  // Connects an entry to the "not available yet" message instead of a signal of the tab.
  auto spaeter = [this](QAction* a) {
    connect(a, &QAction::triggered, this, [this] { meldeNochNichtVorhanden(this, "Das Bearbeiten der Transferliste"); });
  };
  connect(eintrag(menue_, "NZBDateiladen1", "NZB Datei laden"), &QAction::triggered, this,
          &TransferTab::nzbLadenGewaehlt);
  connect(eintrag(menue_, "Downloadauftragladen1", "Downloadauftrag laden"), &QAction::triggered, this,
          &TransferTab::auftragLadenGewaehlt);
  connect(eintrag(menue_, "Downloadauftragspeichern1", "Downloadauftrag speichern"), &QAction::triggered, this,
          &TransferTab::auftragSpeichernGewaehlt);
  auto* loeschen = menue_->addMenu("Downloadauftrag löschen ...");
  connect(eintrag(loeschen, "Komplett1", "Alles löschen"), &QAction::triggered, this,
          &TransferTab::auftragLoeschenGewaehlt);
  spaeter(eintrag(loeschen, "Auswahllschen1", "Auswahl löschen"));
  menue_->addSeparator();
  connect(eintrag(menue_, "Downloadbeginnen1", "Download starten"), &QAction::triggered, this,
          &TransferTab::startenGewaehlt);
  connect(eintrag(menue_, "StarteDownloadprfung1", "Downloadprüfung starten"), &QAction::triggered, this,
          &TransferTab::pruefenGewaehlt);
  connect(eintrag(menue_, "Downloadabbrechen1", "Download abbrechen"), &QAction::triggered, this,
          &TransferTab::abbrechenGewaehlt);
  menue_->addSeparator();
  spaeter(eintrag(menue_, "GesamtenDownloadauftragauswhlen1", "Downloadauftrag markieren"));
  auto* verschieben = menue_->addMenu("Downloadauftrag verschieben ...");
  spaeter(eintrag(verschieben, "nachoben1", "nach oben"));
  spaeter(eintrag(verschieben, "nachunten1", "nach unten"));
  auto* speichernUnter = menue_->addMenu("Download speichern unter ...");
  spaeter(eintrag(speichernUnter, "Gruppenname1", "Gruppenname"));
  spaeter(eintrag(speichernUnter, "neuerName1", "neuem Verzeichnis"));
  auto* status = menue_->addMenu("Status ändern ...");
  spaeter(eintrag(status, "WarteaufDownload1", "Auswahl auf 'Warte auf Download'"));
  spaeter(eintrag(status, "Downloaddeaktiviert1", "Auswahl auf 'Download deaktiviert'"));
  spaeter(eintrag(status, "AlleaufWarteaufDownload1", "Alle auf 'Warte auf Download'"));
  spaeter(eintrag(status, "AlleaufDownloaddeaktiviert1", "Alle auf 'Download deaktiviert'"));
  // Without this policy the view does not emit customContextMenuRequested, and the menu would not
  // open.
  ansicht_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The table reports the position relative to its viewport, so the viewport has to map it;
  // mapping by the view would be off by the header height. popup returns at once and does not
  // block the event loop.
  connect(ansicht_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& p) { menue_->popup(ansicht_->viewport()->mapToGlobal(p)); });
}

}  // namespace zelvarin::app
