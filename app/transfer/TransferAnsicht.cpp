#include "app/transfer/TransferAnsicht.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

#include "app/transfer/FortschrittDelegate.h"
#include "app/transfer/Reihenfolge.h"
#include "app/transfer/TransferModell.h"

namespace zelvarin::app {

namespace {

// Starting widths in pixels by column number. A new column needs an entry here, as a missing one
// would be 0; the width of `Name` is then taken over by the stretch mode.
constexpr int kBreiten[TransferModell::SpaltenAnzahl] = {140, 70, 210, 130, 130, 50, 100, 100};

}  // namespace

TransferAnsicht::TransferAnsicht(TransferModell& modell, QWidget* eltern)
    : QTableView(eltern), modell_(modell), delegate_(new FortschrittDelegate(this)) {
  setObjectName(QStringLiteral("txtXMLAusgabe"));
  setAccessibleName(QStringLiteral("Transferliste"));
  // Must precede the header and selection set-up below: the column sections and the selection
  // model connected there exist only once the model is set. Another `setModel` would bring a new
  // selection model without that connection.
  setModel(&modell_);
  setItemDelegate(delegate_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setAutoScroll(false);  // a drag scrolls by the view's own timer
  // A right click then comes out as the signal `customContextMenuRequested`, which the owner can
  // answer.
  setContextMenuPolicy(Qt::CustomContextMenu);

  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  QHeaderView* kopf = horizontalHeader();
  kopf->setSectionsClickable(true);
  kopf->setHighlightSections(false);
  for (int s = 0; s < TransferModell::SpaltenAnzahl; ++s) kopf->resizeSection(s, kBreiten[s]);
  kopf->setSectionResizeMode(TransferModell::Name, QHeaderView::Stretch);
  connect(kopf, &QHeaderView::sectionClicked, this, &TransferAnsicht::sortieren);

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (namenFolgen_) namenAusAnsicht();
  });
  connect(&modell_, &TransferModell::neuAufgebaut, this, &TransferAnsicht::auswahlAusNamen);

  tmrScrollen_.setInterval(kScrollMs);
  connect(&tmrScrollen_, &QTimer::timeout, this, &TransferAnsicht::tmrScrollenTimer);
}

// Ranges come in no fixed order and may name a row more than once: 5, then 2 to 3, yields {5, 2,
// 3} and after sorting {2, 3, 5}. `AblegenReihenfolge` relies on the ascending, distinct result.
std::vector<int> TransferAnsicht::gewaehlteZeilen() const {
  std::vector<int> zeilen;
  for (const QItemSelectionRange& r : selectionModel()->selection())
    for (int z = r.top(); z <= r.bottom(); ++z) zeilen.push_back(z);
  std::sort(zeilen.begin(), zeilen.end());
  zeilen.erase(std::unique(zeilen.begin(), zeilen.end()), zeilen.end());
  return zeilen;
}

void TransferAnsicht::zeilenWaehlen(const std::vector<int>& zeilen) {
  QItemSelection auswahl;
  const int letzteSpalte = TransferModell::SpaltenAnzahl - 1;
  // Joins neighbouring rows into one range, so {1, 2, 3, 7} becomes 1 to 3 and 7 to 7. A large
  // block thus costs one range instead of one per row.
  for (std::size_t i = 0; i < zeilen.size();) {
    std::size_t j = i;
    while (j + 1 < zeilen.size() && zeilen[j + 1] == zeilen[j] + 1) ++j;
    auswahl.select(modell_.index(zeilen[i], 0), modell_.index(zeilen[j], letzteSpalte));
    i = j + 1;
  }
  // One call for all ranges, so the selection changes in a single step; an empty `zeilen` clears
  // it.
  selectionModel()->select(auswahl, QItemSelectionModel::ClearAndSelect);
}

void TransferAnsicht::namenAusAnsicht() {
  std::vector<std::string> namen;
  for (const int z : gewaehlteZeilen())
    if (const auto row = modell_.item(z)) namen.push_back(row->Name());
  modell_.bearbeitung().auswahlSetzen(namen);
}

void TransferAnsicht::auswahlAusNamen() {
  // The table shows the list's rows in the list's order, so the list's
  // positions are the view's rows.
  const std::vector<int> zeilen = modell_.liste().SelektierteIndizes();
  // Here the names are the source. Without the flag, the selection change caused below would clear
  // and rewrite them from the view.
  namenFolgen_ = false;
  zeilenWaehlen(zeilen);
  namenFolgen_ = true;
}

void TransferAnsicht::sortieren(int spalte) {
  TransferlisteReihenfolge_ = !TransferlisteReihenfolge_;
  setUpdatesEnabled(false);
  modell_.umgeordnet(modell_.bearbeitung().sortieren(spalte, TransferlisteReihenfolge_));
  setUpdatesEnabled(true);
}

void TransferAnsicht::alleAuswaehlen() { selectAll(); }

void TransferAnsicht::auswahlLeeren() {
  clearSelection();
  modell_.bearbeitung().auswahlSetzen({});
}

void TransferAnsicht::keyPressEvent(QKeyEvent* e) {
  // The keypad modifier is masked out, so the keypad's Delete key works too; with Shift, Ctrl or
  // Alt the key goes to the base class.
  if (e->key() == Qt::Key_Delete && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    emit loeschenGewaehlt();
    e->accept();
    return;
  }
  if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_A || e->key() == Qt::Key_D)) {
    e->key() == Qt::Key_A ? alleAuswaehlen() : auswahlLeeren();
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}

bool TransferAnsicht::zeilenAblegen(int ziel) {
  const auto reihenfolge = AblegenReihenfolge(modell_.rowCount(), gewaehlteZeilen(), ziel);
  if (reihenfolge.empty()) return false;
  std::vector<core::TransferItemPtr> rows;
  rows.reserve(reihenfolge.size());
  for (const int alt : reihenfolge) rows.push_back(modell_.item(alt));
  setUpdatesEnabled(false);
  modell_.bearbeitung().umordnen(rows);
  modell_.neuLaden();
  setUpdatesEnabled(true);
  return true;
}

// The mark is process id and view address, as "1234:5678"; the id is needed because another
// process may have a view at the same address. The caller owns the returned object.
QMimeData* TransferAnsicht::zugDaten() const {
  auto* daten = new QMimeData;
  daten->setData(QString::fromLatin1(kZugFormat),
                 QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                     QByteArray::number(reinterpret_cast<quintptr>(this)));
  return daten;
}

bool TransferAnsicht::eigenerZug(const QMimeData* daten) const {
  if (!daten || !daten->hasFormat(QString::fromLatin1(kZugFormat))) return false;
  std::unique_ptr<QMimeData> erwartet(zugDaten());
  return daten->data(QString::fromLatin1(kZugFormat)) == erwartet->data(QString::fromLatin1(kZugFormat));
}

void TransferAnsicht::startDrag(Qt::DropActions) {
  if (gewaehlteZeilen().empty()) return;
  // Started before `exec`, which returns only when the drag is over.
  tmrScrollen_.start();
  auto* zug = new QDrag(this);
  zug->setMimeData(zugDaten());
  // The result is not used and the base version not called: that one removes the dragged rows
  // after a move, while here the drop has already reordered them.
  zug->exec(Qt::MoveAction);
  // However the drag ends, the scrolling ends with it.
  tmrScrollen_.stop();
  ScrollDir_ = 0;
}

void TransferAnsicht::dragEnterEvent(QDragEnterEvent* e) {
  if (!eigenerZug(e->mimeData())) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::MoveAction);
  e->accept();
}

void TransferAnsicht::dragMoveEvent(QDragMoveEvent* e) {
  if (!eigenerZug(e->mimeData())) {
    e->ignore();
    return;
  }
  const int y = static_cast<int>(e->position().y());
  // With a height of 300, y = 14 scrolls up, 15 and 285 do not scroll, and 286 scrolls down. In a
  // view so low that both edges overlap, the top wins.
  ScrollDir_ = y < kScrollRand ? -1 : viewport()->height() - y < kScrollRand ? 1 : 0;
  e->setDropAction(Qt::MoveAction);
  e->accept();
}

void TransferAnsicht::dragLeaveEvent(QDragLeaveEvent* e) {
  // The timer keeps running but does nothing at 0, so scrolling can resume when the drag comes
  // back.
  ScrollDir_ = 0;
  e->accept();
}

void TransferAnsicht::dropEvent(QDropEvent* e) {
  tmrScrollen_.stop();
  ScrollDir_ = 0;
  if (!eigenerZug(e->mimeData())) {
    e->ignore();
    return;
  }
  // Below the last row `indexAt` gives an invalid index with row -1, which `zeilenAblegen` turns
  // down. The base class is not called, so the reordering happens only here.
  zeilenAblegen(indexAt(e->position().toPoint()).row());
  e->setDropAction(Qt::MoveAction);
  e->accept();
}

void TransferAnsicht::tmrScrollenTimer() {
  if (ScrollDir_ < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  if (ScrollDir_ > 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

}  // namespace zelvarin::app
