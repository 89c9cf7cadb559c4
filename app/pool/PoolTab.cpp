/*
 * Builds the pool tab and runs its operations on one worker thread at a time. A click handler
 * copies what it needs from the widgets and passes starten two functions: the work, which runs on
 * the worker, and a follow-up for the GUI thread. Found rows go through a locked buffer that a
 * timer empties into the table model, while other results travel in shared objects filled by the
 * work and read by the follow-up. The controls are locked for the length of a run, and its end is
 * a queued call that joins the thread, flushes the buffer, unlocks and then runs the follow-up.
 */
#include "app/pool/PoolTab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <future>

#include "app/pool/PoolErgebnisModell.h"
#include "app/pool/TfrmDatenSenden.h"
#include "app/widgets/EnterFilter.h"
#include "app/widgets/Steuerelemente.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "services/Einstellungsdialog.h"

namespace zelvarin::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHinweis =
    "Wichtiger Hinweis:\n\nSie verlassen mit der Suche und Anzeige von NZB-Pools den Einflußbereich des Zelvarins.\n\n"
    "Sämtliche in der nachfolgendes Liste dargestellten Pools sind von Dritter Hand und ohne jegliche Beeinflussung "
    "durch uns als Usenet-Anbieter erstellt worden.\n\nWir als Usenet-Anbieter übernnehmen weder die Verantwortung "
    "für Vollständigkeit, noch für Richtigkeit der beinhalteten Daten.\n\nBitte tragen Sie auch beim anmelden von "
    "neuen Pools Sorge dafür, daß sich keine illegalen, rassistischen oder sonstige fragwürdige Inhalte in dem "
    "jeweiligen Pool befinden.\n\nSollte uns bekanntwerden, daß sich darin derartige Daten befinden, werden wir den "
    "betreffenden Pool ohne weitere Ankündigung entfernen.\n\nBitte bestätigen Sie diesen Hinweis nur, wenn Sie "
    "damit vollinhaltlich einverstanden sind.";

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The worker's reports, handed to the GUI thread as queued calls.
class PoolTab::Bericht : public services::PoolRueckmeldung {
 public:
  // The plain pointer holds because the object lives on the worker's stack and the tab's
  // destructor joins the worker.
  explicit Bericht(PoolTab* tab) : tab_(tab) {}
  void status(const std::string& text) override { core::StatusMelden(text); }
  void hauptLog(const std::string& text) override { core::HauptLogZeile(text); }
  void meldung(const std::string& text) override {
    // The call is queued because a message box may only be opened on the GUI thread; the worker
    // does not wait for the answer.
    QMetaObject::invokeMethod(tab_, [t = tab_, text] { t->optionen_.information(q(text)); }, Qt::QueuedConnection);
  }
  // Rows wait in a buffer that the GUI thread empties on a timer: one
  // insertion per tick keeps the view's per-insert work rare.
  void ergebnisse(std::vector<services::PoolErgebnis> zeilen) override {
    // The lock is held just for the append, as pufferLeeren takes rows from the same vector on the
    // GUI thread.
    std::lock_guard lock(tab_->pufferMutex_);
    auto& p = tab_->puffer_;
    p.insert(p.end(), std::make_move_iterator(zeilen.begin()), std::make_move_iterator(zeilen.end()));
  }
  void fortschritt(std::int64_t bisher, std::int64_t gesamt) override {
    QMetaObject::invokeMethod(
        tab_,
        [t = tab_, bisher, gesamt] {
          t->prbDownloadNZB_->setMaximum(static_cast<int>(std::min<std::int64_t>(gesamt, INT32_MAX)));
          t->prbDownloadNZB_->setValue(static_cast<int>(std::min<std::int64_t>(bisher, gesamt)));
        },
        Qt::QueuedConnection);
  }

 private:
  PoolTab* tab_;
};

// pool_ is built from the member optionen_, not from the parameter, which has been moved from by
// then. This needs optionen_ to be declared before pool_ in the class.
PoolTab::PoolTab(Optionen optionen, QWidget* eltern)
    : QWidget(eltern), optionen_(std::move(optionen)), pool_(optionen_.konten.index, optionen_.limits) {
  // Only the two boxes get a default. The other callbacks may stay empty, and their handlers check
  // for that before use.
  if (!optionen_.jaNein)
    optionen_.jaNein = [this](const QString& f) {
      return QMessageBox::question(this, "Zelvarin", f, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
  if (!optionen_.information)
    optionen_.information = [this](const QString& t) { QMessageBox::information(this, "Zelvarin", t); };
  auto* layout = new QVBoxLayout(this);
  auto* leiste = new QHBoxLayout;
  layout->addLayout(leiste);
  // Creates a button in the top bar and connects it to a member function. Buttons passed nullptr
  // for tun are connected by hand further down, because they need a lambda or a handler with an
  // argument.
  auto knopf = [&](const char* name, const char* text, const char* hinweis, void (PoolTab::*tun)()) {
    auto* k = neuerKnopf(this, name, QString::fromUtf8(text), QString::fromUtf8(hinweis));
    leiste->addWidget(k);
    if (tun) connect(k, &QToolButton::clicked, this, [this, tun] { (this->*tun)(); });
    return k;
  };
  knopf("cmdPoolSuchenNZB", "NZB-Pools", "Alle verfügbaren NZB-Pools auflisten", &PoolTab::cmdPoolSuchenNZBClick);
  auto* hinzu = knopf("cmdPoolhinzufuegenNZB", "Pool hinzufügen",
                      "Neue NZB-Pools zu der Liste der auswählbaren NZB-Pools hinzufügen", nullptr);
  knopf("cmdNZBUpload", "Hochladen", "NZB-Dateien in die NZB-Pool Suche hochladen", &PoolTab::cmdNZBUploadClick);
  auto* leeren = knopf("cmdClearNZB", "Leeren", "Löschen der NZB-Pool Suche Ergebnisse", nullptr);
  knopf("cmdBewertungSchreibenNZB", "Bewertung schreiben",
        "Bewertung zu einer NZB-Datei, die in dem NZB-Pool vorhanden ist, schreiben",
        &PoolTab::cmdBewertungSchreibenNZBClick);
  knopf("cmdBewertungLesenNZB", "Bewertung lesen",
        "Bewertung zu einer NZB-Datei, die in dem NZB-Pool vorhanden ist, lesen", &PoolTab::cmdBewertungLesenNZBClick);
  cmdNZBPoolAbbruch_ = knopf("cmdNZBPoolAbbruch", "Abbruch", "Herunterladen der NZB-Dateien abbrechen",
                             &PoolTab::cmdNZBPoolAbbruchClick);
  // Abort is the reverse of the other controls: off at rest, switched on by sperren while an
  // operation runs.
  cmdNZBPoolAbbruch_->setEnabled(false);
  auto* zumDownload = knopf("cmdZumDownloadNZB", "Zur Transferliste",
                            "Ausgewählte NZB Dateien zur Transferliste hinzufügen", nullptr);
  connect(zumDownload, &QToolButton::clicked, this, [this] { cmdZumDownloadNZBClick(false); });
  leiste->addStretch();
  // Beginners don't see the buttons for adding pools, uploading and ratings. The buttons are
  // looked up by object name, so these names must match those passed to knopf above.
  if (optionen_.anfaenger)
    for (const char* n : {"cmdPoolhinzufuegenNZB", "cmdNZBUpload", "cmdBewertungSchreibenNZB", "cmdBewertungLesenNZB"})
      findChild<QWidget*>(n)->setVisible(false);

  auto* kopf = new QHBoxLayout;
  layout->addLayout(kopf);
  kopf->addWidget(new QLabel("Dateisuche nach :", this));
  txtSuchmaschineNZB_ = neuesFeld(this, "txtSuchmaschineNZB",
                                  QString::fromUtf8("Hier können Sie mehre Suchbegriffe eingeben. Nach diesen wird dann "
                                                    "der NZB-Pool durchsucht. Wird kein Suchbegriff eingegeben, wird der "
                                                    "gesamte Inhalt des Pools angezeigt."));
  kopf->addWidget(txtSuchmaschineNZB_, 1);
  // The start date is set before dateChanged is connected, so the warning for old dates does not
  // appear while the tab is being built.
  txtNZBDatum_ = new QDateEdit(QDate(2005, 9, 15), this);
  txtNZBDatum_->setDisplayFormat("dd.MM.yyyy");
  txtNZBDatum_->setCalendarPopup(true);
  benennen(txtNZBDatum_, "txtNZBDatum", "Auswahl des Datums in dem die Poolsuche ausgeführt werden soll");
  kopf->addWidget(txtNZBDatum_);
  auto* tag = neuerKnopf(this, "cmdEinsTagNZB", "Anzeigen",
                         QString::fromUtf8("Tag Suche -> Hier wird auf einem ausgewählten Pool nach allen Dateien "
                                           "gesucht die dem ausgewählten Datum entsprechen."));
  kopf->addWidget(tag);
  cboTageauswahl_ = new QComboBox(this);
  benennen(cboTageauswahl_, "cboTageauswahl",
           QString::fromUtf8("Gesamt Suche -> Hier wird eingestellt wieviel Tage rückwirkend über den ausgewählten "
                             "Pool gesucht werden soll"));
  // The position of the entries matters: cmdEinsGesamtNZBClick picks its default by index, and
  // index 17 is "14 Tage". Inserting or removing an entry before it changes that default.
  for (int t : {300, 280, 240, 200, 180, 160, 140, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 14, 10, 9, 8, 7, 6, 5, 4,
                3, 2})
    cboTageauswahl_->addItem(QString::number(t) + " Tage");
  cboTageauswahl_->addItem("1 Tag");
  // No choice is shown at first; the search over all days fills in its default when it finds none.
  cboTageauswahl_->setCurrentIndex(-1);
  kopf->addWidget(cboTageauswahl_);
  auto* gesamt = neuerKnopf(this, "cmdEinsGesamtNZB", "Anzeigen",
                            QString::fromUtf8("Gesamt Suche -> Hier wird auf einem ausgewählten Pool in allen "
                                              "verfügbaren Dateien gesucht (maximal 300 Tage rückwirkend)."));
  kopf->addWidget(gesamt);
  connect(tag, &QToolButton::clicked, this, &PoolTab::cmdEinsTagNZBClick);
  connect(gesamt, &QToolButton::clicked, this, &PoolTab::cmdEinsGesamtNZBClick);
  connect(txtNZBDatum_, &QDateEdit::dateChanged, this, &PoolTab::txtNZBDatumChange);
  // The filter's function reads lstPoolServerAuswahl_ only when it is called, so it does not
  // matter that the list is created further down.
  txtSuchmaschineNZB_->installEventFilter(new EnterFilter(this, [this] {
    if (lstPoolServerAuswahl_->currentRow() >= 0) cmdEinsTagNZBClick();
  }));

  // The add-pool panel, hidden until asked for.
  pnlNZBPoolIndex_ = new QWidget(this);
  benennen(pnlNZBPoolIndex_, "pnlNZBPoolIndex", "Neuer NZB-Pool");
  auto* indexLayout = new QHBoxLayout(pnlNZBPoolIndex_);
  // The order is used by position later: cmdNZBPoolIndexSpeichernClick reads the fields 0 to 6 in
  // this order and pairs the first six with its messages. Index 5 is the password, which is why
  // that field hides its input.
  const std::pair<const char*, int> felder[] = {
      {"txtNZBPoolIndexName", 50},     {"txtNZBPoolIndexHost", 50},     {"txtNZBPoolIndexPort", 5},
      {"txtNZBPoolIndexVerz", 20},     {"txtNZBPoolIndexUsername", 30}, {"txtNZBPoolIndexPasswort", 30},
      {"txtNZBPoolIndexBeschreibung", 250}};
  const char* titel[] = {"NZB Pool Name :", "NZB Pool IP :", "NZB Pool Port :", "NZB Pool Verz. :",
                         "NZB Pool Username :", "NZB Pool Passwort :", "NZB Pool Beschreibung :"};
  for (std::size_t i = 0; i < 7; ++i) {
    indexLayout->addWidget(new QLabel(titel[i], pnlNZBPoolIndex_));
    auto* f = neuesFeld(pnlNZBPoolIndex_, felder[i].first, titel[i]);
    f->setMaxLength(felder[i].second);
    if (i == 5) f->setEchoMode(QLineEdit::Password);
    indexLayout->addWidget(f);
    indexFelder_.push_back(f);
  }
  auto* speichern = neuerKnopf(pnlNZBPoolIndex_, "cmdNZBPoolIndexSpeichern", "Pool Speichern");
  auto* abbruch = neuerKnopf(pnlNZBPoolIndex_, "cmdNZBPoolIndexAbbruch", "Abbruch");
  indexLayout->addWidget(speichern);
  indexLayout->addWidget(abbruch);
  pnlNZBPoolIndex_->setVisible(false);
  layout->addWidget(pnlNZBPoolIndex_);
  // Entries left from an earlier, cancelled or saved, use of the panel are removed before it is
  // shown again.
  connect(hinzu, &QToolButton::clicked, this, [this] {
    for (auto* f : indexFelder_) f->clear();
    pnlNZBPoolIndex_->setVisible(true);
    indexFelder_[0]->setFocus();
  });
  connect(abbruch, &QToolButton::clicked, this, [this] { pnlNZBPoolIndex_->setVisible(false); });
  connect(speichern, &QToolButton::clicked, this, &PoolTab::cmdNZBPoolIndexSpeichernClick);

  // The find panel, shown after a search.
  pnlNZBPoolSuche_ = new QWidget(this);
  benennen(pnlNZBPoolSuche_, "pnlNZBPoolSuche", "In den Ergebnissen suchen");
  auto* sucheLayout = new QHBoxLayout(pnlNZBPoolSuche_);
  txtNZBPoolSuche_ = neuesFeld(pnlNZBPoolSuche_, "txtNZBPoolSuche", "In den Ergebnissen suchen");
  cmdNZBPoolSuche_ = neuerKnopf(pnlNZBPoolSuche_, "cmdNZBPoolSuche", "Suchen");
  sucheLayout->addWidget(txtNZBPoolSuche_);
  sucheLayout->addWidget(cmdNZBPoolSuche_);
  pnlNZBPoolSuche_->setVisible(false);
  layout->addWidget(pnlNZBPoolSuche_);
  connect(cmdNZBPoolSuche_, &QToolButton::clicked, this, &PoolTab::cmdNZBPoolSucheClick);
  // A changed search text starts again at the first row, since the old position belongs to the
  // previous text.
  connect(txtNZBPoolSuche_, &QLineEdit::textChanged, this, [this] { PoolSuchPosition_ = 0; });
  txtNZBPoolSuche_->installEventFilter(new EnterFilter(this, [this] { cmdNZBPoolSucheClick(); }));
  // Changed search words no longer fit the rows shown, so the find panel goes until the next
  // search has ended.
  connect(txtSuchmaschineNZB_, &QLineEdit::textChanged, this, [this] { pnlNZBPoolSuche_->setVisible(false); });

  auto* mitte = new QHBoxLayout;
  layout->addLayout(mitte, 1);
  lstPoolServerAuswahl_ = new QListWidget(this);
  benennen(lstPoolServerAuswahl_, "lstPoolServerAuswahl", "NZB-Pools");
  mitte->addWidget(lstPoolServerAuswahl_);
  // itemClicked comes only from the mouse. Code that sets the current row has to call the handler
  // itself, as PoolIndexLaden does.
  connect(lstPoolServerAuswahl_, &QListWidget::itemClicked, this, &PoolTab::lstPoolServerAuswahlClick);
  modell_ = new PoolErgebnisModell(this);
  txtNZBAusgabe_ = new QTableView(this);
  benennen(txtNZBAusgabe_, "txtNZBAusgabe", "Ergebnisse");
  txtNZBAusgabe_->setModel(modell_);
  txtNZBAusgabe_->setSelectionBehavior(QAbstractItemView::SelectRows);
  txtNZBAusgabe_->setSelectionMode(QAbstractItemView::SingleSelection);
  txtNZBAusgabe_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  txtNZBAusgabe_->setShowGrid(true);
  txtNZBAusgabe_->verticalHeader()->hide();
  txtNZBAusgabe_->horizontalHeader()->setSectionsClickable(true);
  mitte->addWidget(txtNZBAusgabe_, 1);
  connect(txtNZBAusgabe_->horizontalHeader(), &QHeaderView::sectionClicked, modell_, &PoolErgebnisModell::sortieren);
  connect(txtNZBAusgabe_, &QTableView::doubleClicked, this, [this] { cmdZumDownloadNZBClick(true); });
  txtNZBAusgabe_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(txtNZBAusgabe_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QMenu menu(this);
    menu.setObjectName("pmNZBPopup");
    // An enabled abort button stands for a running operation here, during which neither entry is
    // offered.
    const bool aktiv = ausgewaehlteZeile() >= 0 && !cmdNZBPoolAbbruch_->isEnabled();
    menu.addAction("Auswahl in die Transferliste übertragen", this, [this] { cmdZumDownloadNZBClick(true); })
        ->setEnabled(aktiv);
    menu.addAction("Google Suche nach Name", this, &PoolTab::NZBNameImWebSuchen)->setEnabled(aktiv);
    // The position comes in coordinates of the viewport, not of the table with its header, so the
    // viewport has to translate it.
    menu.exec(txtNZBAusgabe_->viewport()->mapToGlobal(p));
  });
  connect(leeren, &QToolButton::clicked, this, [this] {
    modell_->leeren();
    txtSuchmaschineNZB_->clear();
  });

  txtBewertungNZB_ = neuesMemo(this, "txtBewertungNZB", "Bewertung");
  txtBewertungNZB_->setReadOnly(true);
  txtBewertungNZB_->setMaximumHeight(120);
  layout->addWidget(txtBewertungNZB_);
  prbDownloadNZB_ = new QProgressBar(this);
  benennen(prbDownloadNZB_, "prbDownloadNZB", "Fortschritt");
  prbDownloadNZB_->setValue(0);
  layout->addWidget(prbDownloadNZB_);
  // The timer is only prepared here; it ticks during an operation, from starten until the queued
  // end of the run.
  zeilenTakt_ = new QTimer(this);
  zeilenTakt_->setInterval(100);
  connect(zeilenTakt_, &QTimer::timeout, this, [this] { pufferLeeren(); });
}

// Moves waiting rows from the buffer to the model. With 9000 rows waiting, one call inserts 4000
// and schedules another, which again takes 4000, and a third takes the last 1000. With `alle`
// everything goes in at once, which the end of a run needs so that its follow-up finds the table
// complete.
void PoolTab::pufferLeeren(bool alle) {
  // At most a few thousand rows at a time; the rest follows once the events
  // that came meanwhile have had their turn.
  constexpr std::size_t kStueck = 4000;
  std::vector<services::PoolErgebnis> zeilen;
  bool mehr = false;
  {
    // The lock covers only taking the rows out. The slower insertion follows outside it, so the
    // worker can go on adding rows meanwhile.
    std::lock_guard lock(pufferMutex_);
    if (alle || puffer_.size() <= kStueck) {
      zeilen.swap(puffer_);
    } else {
      const auto ende = puffer_.begin() + static_cast<std::ptrdiff_t>(kStueck);
      zeilen.assign(std::make_move_iterator(puffer_.begin()), std::make_move_iterator(ende));
      puffer_.erase(puffer_.begin(), ende);
      mehr = true;
    }
  }
  // Nothing waiting is a normal case on a timer tick; the model ignores an empty block.
  modell_->anhaengen(std::move(zeilen));
  if (mehr) QTimer::singleShot(0, this, [this] { pufferLeeren(); });
}

PoolTab::~PoolTab() {
  // The abort must come before the join. The worker may be waiting for an import that only the GUI
  // thread can carry out, and this thread is about to block; the abort request is what ends that
  // wait. The join in turn keeps the members alive until the worker has stopped using them.
  pool_.abbrechen();
  if (arbeiter_.joinable()) arbeiter_.join();
}

// Waits up to 60 seconds for the running operation while still handling events. Events are needed
// because the thread is joined by the queued call at the end of the run; until that call is
// handled, arbeiter_ stays joinable. After the time limit it returns even if the operation still
// runs.
void PoolTab::warten() {
  const auto grenze = std::chrono::steady_clock::now() + 60s;
  while (arbeiter_.joinable() && std::chrono::steady_clock::now() < grenze) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(5ms);
  }
  QCoreApplication::processEvents();
}

void PoolTab::sperren(bool an) {
  for (auto* w : findChildren<QWidget*>()) {
    // Only direct children of the tab are switched. The fields inside the two panels follow their
    // panel, which is disabled as a whole.
    if (w == cmdNZBPoolAbbruch_ || w->parentWidget() != this) continue;
    // The table, the rating memo and the progress bar are not in this list, so they stay usable
    // during an operation.
    if (qobject_cast<QToolButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QDateEdit*>(w) || qobject_cast<QListWidget*>(w) || w == pnlNZBPoolIndex_ || w == pnlNZBPoolSuche_)
      w->setEnabled(!an);
  }
  // Clearing a non-empty find text also sets the search position back to 0, through its
  // textChanged connection.
  if (an) txtNZBPoolSuche_->clear();
  cmdNZBPoolAbbruch_->setEnabled(an);
  emit gesperrt(an);
}

// Runs `arbeit` on the worker and `danach` on the GUI thread afterwards, also when the run was
// aborted. `arbeit` must not touch widgets or members that the GUI thread changes; it gets copies
// and reports through the object passed to it.
void PoolTab::starten(std::function<void(services::PoolRueckmeldung&)> arbeit, std::function<void()> danach) {
  // A joinable thread means an operation has not been wound up yet. The new request is then
  // dropped, together with its `danach`.
  if (arbeiter_.joinable()) return;
  pool_.beginnen();
  sperren(true);
  zeilenTakt_->start();
  danach_ = std::move(danach);
  arbeiter_ = std::thread([this, arbeit = std::move(arbeit)] {
    Bericht bericht(this);
    arbeit(bericht);
    // Because this call is queued, it cannot run before starten has returned and stored the thread
    // in arbeiter_.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The join makes arbeiter_ free again, and it has to come before the follow-up, which
          // may call starten for the next operation.
          if (arbeiter_.joinable()) arbeiter_.join();
          zeilenTakt_->stop();
          // The remaining rows go in before the controls are unlocked, so neither the user nor the
          // follow-up meets a half-filled list.
          pufferLeeren(true);
          sperren(false);
          prbDownloadNZB_->setValue(0);
          // The member is emptied before the call, because the follow-up may start another
          // operation that stores its own function in danach_. Clearing it afterwards would delete
          // that one.
          if (auto d = std::exchange(danach_, {})) d();
        },
        Qt::QueuedConnection);
  });
}

int PoolTab::ausgewaehlteZeile() const {
  const auto auswahl = txtNZBAusgabe_->selectionModel()->selectedRows();
  // -1 means no selection; callers test for it before they ask the model for the row.
  return auswahl.isEmpty() ? -1 : auswahl.first().row();
}

void PoolTab::cmdNZBPoolAbbruchClick() {
  // This only asks for the end. The controls stay locked until the worker has returned and its
  // queued end has run.
  pool_.abbrechen();
  cmdNZBPoolAbbruch_->setEnabled(false);
}

void PoolTab::cmdPoolSuchenNZBClick() {
  if (!optionen_.jaNein(QString::fromUtf8(kHinweis))) return;
  PoolIndexLaden();
}

void PoolTab::PoolIndexLaden() {
  lstPoolServerAuswahl_->clear();
  modell_->leeren();
  txtBewertungNZB_->clear();
  // The shared optional carries the result from the worker to the follow-up. It stays empty if the
  // load gives no index, and the follow-up then leaves PoolIndex_ as it was.
  auto ergebnis = std::make_shared<std::optional<std::vector<services::PoolEintrag>>>();
  starten([this, ergebnis](services::PoolRueckmeldung& r) { *ergebnis = pool_.PoolIndexLaden(r); },
          [this, ergebnis] {
            if (!*ergebnis) return;
            PoolIndex_ = std::move(**ergebnis);
            poolsZeigen();
            if (PoolIndex_.empty()) return;
            lstPoolServerAuswahl_->setCurrentRow(0);
            // Setting the current row does not emit itemClicked, so the handler is called directly
            // to fill aktuell_ and show the description.
            lstPoolServerAuswahlClick();
            // Starting a search from within the follow-up works because the finished thread has
            // already been joined.
            if (optionen_.anfaenger) cmdEinsTagNZBClick();
          });
}

void PoolTab::poolsZeigen() {
  lstPoolServerAuswahl_->clear();
  // List row i must stand for PoolIndex_[i]; lstPoolServerAuswahlClick relies on it.
  for (const auto& p : PoolIndex_) lstPoolServerAuswahl_->addItem(q(p.name));
}

void PoolTab::lstPoolServerAuswahlClick() {
  const int zeile = lstPoolServerAuswahl_->currentRow();
  if (zeile < 0 || zeile >= static_cast<int>(PoolIndex_.size())) return;
  modell_->leeren();
  // aktuell_ is a copy, so operations can replace it with the pool they ended on without changing
  // the index.
  aktuell_ = PoolIndex_[static_cast<std::size_t>(zeile)];
  txtBewertungNZB_->setPlainText(q(aktuell_.beschreibung));
}

void PoolTab::txtNZBDatumChange() {
  // The limit day itself still passes. On 1 July 2006 the limit is 2 January 2006, so 1 January
  // brings the warning. It is only a hint and does not stop a search for that day.
  if (txtNZBDatum_->date() < QDate::currentDate().addDays(-180)) {
    const QString text = QString::fromUtf8(
        "Sie haben ein Datum ausgewählt das mehr als 180 Tage zurückliegt. Es kann keine Gewähr dafür übernommen "
        "werden, das diese NZB-Files noch geladen werden können !");
    core::StatusMelden(text.toStdString());
    optionen_.information(text);
  }
}

void PoolTab::cmdEinsTagNZBClick() {
  if (lstPoolServerAuswahl_->currentRow() < 0) return;
  pnlNZBPoolSuche_->setVisible(false);
  modell_->leeren();
  txtBewertungNZB_->clear();
  // The day is passed on as text, for example "15.09.2005" for the preset date.
  const std::string ordner = txtNZBDatum_->date().toString("dd.MM.yyyy").toStdString();
  // Pool, day and words are copied into the function at the click, since the worker must not read
  // widgets. The rows don't come back as a result but through the buffer.
  starten([this, pool = aktuell_, ordner, worte = txtSuchmaschineNZB_->text().toStdString()](
              services::PoolRueckmeldung& r) { pool_.PoolTagSuche(pool, ordner, worte, r); },
          [this] { pnlNZBPoolSuche_->setVisible(true); });
}

void PoolTab::cmdEinsGesamtNZBClick() {
  if (lstPoolServerAuswahl_->currentRow() < 0) return;
  pnlNZBPoolSuche_->setVisible(false);
  modell_->leeren();
  txtBewertungNZB_->clear();
  // Without a choice the period becomes entry 17, "14 Tage", and the box shows it, so the user
  // sees which period was searched.
  if (cboTageauswahl_->currentIndex() < 0) cboTageauswahl_->setCurrentIndex(17);
  const int tage = services::TageAusText(cboTageauswahl_->currentText().toStdString());
  starten([this, pool = aktuell_, tage, worte = txtSuchmaschineNZB_->text().toStdString()](
              services::PoolRueckmeldung& r) { pool_.PoolGesamtSuche(pool, tage, services::PoolHeute(), worte, r); },
          [this] { pnlNZBPoolSuche_->setVisible(true); });
  // The rows can be scrolled while they arrive.
  txtNZBAusgabe_->setEnabled(true);
}

void PoolTab::cmdNZBUploadClick() {
  if (lstPoolServerAuswahl_->currentRow() < 0) {
    optionen_.information("Bitte einen NZB-Pool zum hochladen auswählen !");
    return;
  }
  if (!optionen_.nzbWaehlen) return;
  const QStringList gewaehlt = optionen_.nzbWaehlen(q(core::einstellungen()->NZBPfad));
  if (gewaehlt.isEmpty()) return;
  std::vector<std::filesystem::path> dateien;
  for (const auto& d : gewaehlt) dateien.emplace_back(d.toStdString());
  // The folder of the first file is remembered with a closing slash, as in "/daten/nzb/" for
  // "/daten/nzb/a.nzb". It is saved before the upload starts and so does not depend on its
  // outcome.
  const std::string ordner = dateien.front().parent_path().string() + "/";
  core::aendereEinstellungen([&](core::Einstellungen& e) { e.NZBPfad = ordner; });
  core::EinstellungenSpeichern();
  starten([this, pool = aktuell_, dateien](services::PoolRueckmeldung& r) {
    pool_.NZBHochladen(pool, dateien, services::PoolOrdnerName(services::PoolHeute()), r);
  });
}

// Collects either the one selected row or the ticked rows and hands them to the transfer list.
// With `nurAuswahl` ticks play no part in the choice.
void PoolTab::cmdZumDownloadNZBClick(bool nurAuswahl) {
  std::vector<services::PoolErgebnis> zeilen;
  std::vector<int> nummern;
  for (int i = 0; i < modell_->rowCount(); ++i)
    if (nurAuswahl ? i == ausgewaehlteZeile() : modell_->angehakt(i)) {
      zeilen.push_back(modell_->zeile(i));
      // nummern runs parallel to zeilen and keeps each entry's model row at the time of the click.
      // With rows 2, 5 and 9 ticked, entry 1 of zeilen belongs to row 5.
      nummern.push_back(i);
    }
  if (zeilen.empty() || !optionen_.importieren) return;
  core::StatusMelden("Transferliste wird gefüllt...");
  auto erledigt = std::make_shared<std::vector<std::size_t>>();
  // The worker gets its own copy of the current pool, which it may change; the follow-up takes it
  // over on the GUI thread.
  auto aktuell = std::make_shared<services::PoolEintrag>(aktuell_);
  starten(
      [this, zeilen, erledigt, aktuell, index = PoolIndex_](services::PoolRueckmeldung& r) {
        // Makes the GUI thread's import look like a blocking call to the worker. The import must
        // report its end exactly once, as a promise can be set only one time.
        auto importieren = [this](const std::filesystem::path& datei) {
          // The promise is shared because an aborted wait returns before the import does; a late
          // report still needs a living promise.
          auto fertig = std::make_shared<std::promise<void>>();
          auto zukunft = fertig->get_future();
          QMetaObject::invokeMethod(
              this, [this, datei, fertig] { optionen_.importieren(datei, [fertig] { fertig->set_value(); }); },
              Qt::QueuedConnection);
          // The file must stay until the import has read it; a close ends the wait.
          while (zukunft.wait_for(50ms) != std::future_status::ready && !pool_.abbruchVerlangt()) {
          }
        };
        *erledigt = pool_.NZBZumDownload(zeilen, index, *aktuell, importieren, r);
      },
      [this, erledigt, aktuell, nummern] {
        aktuell_ = *aktuell;
        // erledigt holds indexes into zeilen, which nummern turns back into row numbers. Entries
        // not listed there keep their tick.
        for (std::size_t i : *erledigt) modell_->setzeHaken(nummern[i], false);
      });
}

void PoolTab::cmdBewertungLesenNZBClick() {
  const int zeile = ausgewaehlteZeile();
  if (zeile < 0) return;
  txtBewertungNZB_->clear();
  auto memo = std::make_shared<std::string>();
  auto aktuell = std::make_shared<services::PoolEintrag>(aktuell_);
  starten(
      [this, z = modell_->zeile(zeile), memo, aktuell, index = PoolIndex_](services::PoolRueckmeldung& r) {
        *memo = pool_.BewertungLesen({z}, index, *aktuell, r);
      },
      [this, memo, aktuell] {
        aktuell_ = *aktuell;
        txtBewertungNZB_->setPlainText(q(*memo));
      });
}

void PoolTab::cmdBewertungSchreibenNZBClick() {
  const int zeile = ausgewaehlteZeile();
  if (zeile < 0) return;
  // File name and server are copied now, because the table may hold other rows by the time the
  // user sends the text.
  const std::string BewertungDatei = services::BewertungDateiname(modell_->zeile(zeile).pfad);
  const std::string BewertungPool = modell_->zeile(zeile).server;
  // The dialog deletes itself on close, possibly while an upload is still running. The QPointer
  // then becomes null, and the follow-up can tell.
  QPointer<TfrmDatenSenden> dialog = new TfrmDatenSenden(q(BewertungDatei), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Runs once per attempt, so each one starts from the pool that is current at that moment.
  dialog->hochladen = [this, dialog, BewertungDatei, BewertungPool](const QString& text) {
    auto ausgang = std::make_shared<services::BewertungAusgang>();
    auto aktuell = std::make_shared<services::PoolEintrag>(aktuell_);
    starten(
        [this, BewertungDatei, BewertungPool, t = text.toStdString(), aktuell, ausgang, index = PoolIndex_](
            services::PoolRueckmeldung& r) {
          *ausgang = pool_.BewertungSchreiben(BewertungDatei, BewertungPool, t, index, *aktuell, r);
        },
        [this, dialog, aktuell, ausgang] {
          aktuell_ = *aktuell;
          // Without a connection the dialog stays for another try.
          if (dialog) dialog->beendet(*ausgang != services::BewertungAusgang::KeineVerbindung);
        });
  };
  // open returns at once, unlike exec, so the dialog's life goes on after this handler has ended.
  if (optionen_.bewertungDialog) optionen_.bewertungDialog(*dialog);
  else dialog->open();
}

void PoolTab::cmdNZBPoolIndexSpeichernClick() {
  static const char* kFehlt[] = {"Bitte den Namen des neuen NZB-Pools eingeben.",
                                 "Bitte die IP des neuen NZB-Pools eingeben.",
                                 "Bitte den Port des neuen NZB-Pools eingeben.",
                                 "Bitte das Verzeichnis in dem die Dateien im NZB-Pool liegen eingeben.",
                                 "Bitte den Usernamen für die Verbindung zum neuen NZB-Pool eingeben.",
                                 "Bitte das Passwort für die Verbindung zum neuen NZB-Pool eingeben."};
  // Six of the seven fields are required; the description may stay empty. The first empty field is
  // reported and focused, and the panel stays open with the other entries kept.
  for (std::size_t i = 0; i < 6; ++i)
    if (indexFelder_[i]->text().isEmpty()) {
      optionen_.information(QString::fromUtf8(kFehlt[i]));
      indexFelder_[i]->setFocus();
      return;
    }
  auto wert = [&](std::size_t i) { return indexFelder_[i]->text().toStdString(); };
  // The values fill the struct by position, so the field order set in the constructor must match
  // the order of its members.
  const services::PoolEintrag neu{wert(0), wert(1), wert(2), wert(3), wert(4), wert(5), wert(6)};
  const bool ja = optionen_.jaNein(QString::fromUtf8(
      "Wollen Sie den NZB-Pool wirklich speichern ?\n\nBitte beachten Sie, daß Sie einen von Ihnen erzeugten Pool "
      "NICHT selber aus der Server Pool-Liste entfernen können.\nSollten Sie falsche Nutzerdaten für den NZB-Pool "
      "speichern, kann dieser NUR durch die Administration gelöscht werden !"));
  // The panel closes with either answer; a refusal only skips the saving.
  pnlNZBPoolIndex_->setVisible(false);
  if (!ja) return;
  auto ergebnis = std::make_shared<std::optional<std::vector<services::PoolEintrag>>>();
  starten([this, neu, ergebnis](services::PoolRueckmeldung& r) { *ergebnis = pool_.PoolIndexErweitern(neu, r); },
          [this, ergebnis] {
            // Without a new index from the worker, the known pools and the list stay as they are.
            if (!*ergebnis) return;
            PoolIndex_ = std::move(**ergebnis);
            poolsZeigen();
            txtBewertungNZB_->clear();
          });
}

// Finds the next row with the text and goes on from there at each click. With hits in rows 4 and
// 10 the position becomes 5, then 11. The third click finds nothing and resets it to 0, and the
// fourth reaches row 4 again.
void PoolTab::cmdNZBPoolSucheClick() {
  const QString text = txtNZBPoolSuche_->text();
  if (text.isEmpty()) return;
  const int treffer = modell_->suchen(text, PoolSuchPosition_);
  if (treffer < 0) {
    cmdNZBPoolSuche_->setText("Suchen");
    PoolSuchPosition_ = 0;
    return;
  }
  txtNZBAusgabe_->selectRow(treffer);
  txtNZBAusgabe_->scrollTo(modell_->index(treffer, 0));
  // With the focus in the table, the arrow keys go on from the row just found.
  txtNZBAusgabe_->setFocus();
  PoolSuchPosition_ = treffer + 1;
  cmdNZBPoolSuche_->setText("Weiter");
}

void PoolTab::NZBNameImWebSuchen() {
  const int zeile = ausgewaehlteZeile();
  // The web search is optional: without a callback the menu entry has no effect.
  if (zeile < 0 || !optionen_.webSuche) return;
  optionen_.webSuche(q(services::WebSucheAdresse(optionen_.konten.suchBasis, modell_->zeile(zeile).pfad)));
}

}  // namespace zelvarin::app
