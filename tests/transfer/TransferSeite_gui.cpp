/*
 * Drives the whole transfer tab with keys, drags, menu actions and direct edits, and compares the
 * list, the model and the view afterwards. The fixture owns the list, the recorded dialogs and a
 * run state; the tab and the edits read that state through callbacks, so a test starts or stops a
 * "run" by assigning `lauf_`. Rows changed behind the model's back become visible through
 * neuLaden, aktualisieren or the refresh timer. Tests that wait for a timer let the event loop
 * run, the others act synchronously.
 */
#include "app/transfer/TransferSeite.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <set>

#include "FragenRecorder.h"
#include "support/QtUmgebung.h"
#include "app/transfer/BrowserImport.h"
#include "app/transfer/TransferAnsicht.h"
#include "app/transfer/TransferBearbeitung.h"
#include "app/transfer/TransferModell.h"
#include "core/queue/NzbImport.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

using Namen = std::vector<std::string>;

// Group and folder are derived from the name, so a test can tell an untouched row by its folder:
// "r1" has "ordner-r1". The size is 1000 per part, so it ranks rows just as the part count does.
core::TransferItemPtr zeile(const std::string& name, int teile = 1, const std::string& datum = "01.01.2020",
                            core::ItemStatus status = core::kWarteAufDownload) {
  auto row = std::make_shared<core::TTransferListeItem>();
  row->SetName(name);
  row->SetGruppe("alt.binaries." + name);
  row->SetVerzeichnis("ordner-" + name);
  row->SetTeile(teile);
  row->SetGroesse(1000L * teile);
  row->SetDatum(datum);
  row->SetStatus(status);
  return row;
}

// Drags `daten` onto `punkt` of the view's viewport as a drag would: enter,
// move, drop.
void ziehen(TransferAnsicht& ansicht, const QPoint& punkt, QMimeData* daten) {
  // sendEvent delivers before it returns and does not take ownership, so the events can live on
  // the stack and the caller can check the result at once.
  QDragEnterEvent betreten(punkt, Qt::MoveAction, daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ansicht.viewport(), &betreten);
  QDragMoveEvent bewegen(punkt, Qt::MoveAction, daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ansicht.viewport(), &bewegen);
  QDropEvent ablegen(punkt, Qt::MoveAction, daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ansicht.viewport(), &ablegen);
}

// A tab over a list of rows "r0".."r<n-1>", with a run state the test sets.
class TransferSeiteTest : public ::testing::Test {
 protected:
  // Row "r<i>" gets i + 1 parts, so a sort by parts has no ties. Rows are added to whatever the
  // list holds; a test that builds the tab a second time must clear the list first.
  void aufbauen(int n) {
    for (int i = 0; i < n; ++i) liste_.Add(zeile("r" + std::to_string(i), i + 1));
    TransferSeite::Optionen o;
    // Reads `lauf_` at each call, so a state assigned after the tab is built still takes effect.
    o.lauf = [this] { return lauf_; };
    o.nzbImportieren = [this](const std::filesystem::path& p) { core::NZBLaden(liste_, p); };
    seite_ = std::make_unique<TransferSeite>(bearbeitung_, fragen_, std::move(o));
    seite_->resize(900, 400);
    // Drop points from visualRect, widget grabs and the isVisible check all depend on the tab
    // being shown at a fixed size.
    seite_->show();
  }
  TransferAnsicht& ansicht() { return seite_->ansicht(); }
  TransferModell& modell() { return seite_->modell(); }
  TransferBearbeitung& bearbeitung() { return seite_->bearbeitung(); }

  Namen namen() const {
    Namen n;
    for (const auto& row : liste_.Items()) n.push_back(row->Name());
    return n;
  }
  // The names as the model hands them to the view. Compared with namen(), which reads the list
  // itself, this shows whether the two agree on the order.
  Namen gezeigt() {
    Namen n;
    for (int z = 0; z < modell().rowCount(); ++z) n.push_back(modell().index(z, TransferModell::Name).data().toString().toStdString());
    return n;
  }
  Namen gewaehlt() {
    Namen n;
    for (const int z : ansicht().gewaehlteZeilen()) n.push_back(modell().item(z)->Name());
    return n;
  }
  // The selection as the list records it by name, apart from the view's selected rows that
  // gewaehlt() reads. Both have to change together.
  Namen selektionsNamen() const {
    Namen n;
    for (int i = 0; i < liste_.GetSelektiertCount(); ++i) n.push_back(liste_.GetSelektiert(i));
    return n;
  }
  // Takes row numbers of the current order, so after a move or a sort the same number may mean
  // another row.
  void waehlen(std::initializer_list<int> zeilen) { ansicht().zeilenWaehlen(std::vector<int>(zeilen)); }
  void taste(Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(&ansicht(), key, mod); }
  bool an(const char* name) { return seite_->aktion(QString::fromLatin1(name))->isEnabled(); }

  core::TTransferListe liste_;
  test::FragenRecorder fragen_;
  LaufZustand lauf_;
  // The list's edits with the protection the run state `lauf_` gives.
  core::Listenbearbeitung bearbeitung_{liste_, [this] { return core::LaufSchutz{lauf_.laeuft, lauf_.aktuell}; }};
  // Declared last and therefore destroyed first, while the list, the dialogs and the edits it was
  // given still exist.
  std::unique_ptr<TransferSeite> seite_;
};

TEST_F(TransferSeiteTest, ShowsTheEightColumnsWithTheRowTexts) {
  aufbauen(1);
  liste_.Item(0)->SetGroesse(15234112);
  // The size was set on the row directly, so the model has to load it before the texts are
  // compared.
  modell().neuLaden();
  const char* koepfe[] = {"Status", "Fortschritt", "Name", "Gruppe", "Verzeichnis", "Teile", "Größe", "Datum des NZB"};
  const char* texte[] = {"Warte auf Download", "", "r0", "alt.binaries.r0", "ordner-r0", "1", "15.234.112", "01.01.2020"};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(modell().headerData(s, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(koepfe[s]));
    EXPECT_EQ(modell().index(0, s).data().toString(), QString::fromUtf8(texte[s])) << s;
  }
  EXPECT_EQ(modell().index(0, TransferModell::Groesse).data(Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(TransferSeiteTest, SortsByPartsFirstWithFewerFirstThenByNameFromAToZ) {
  aufbauen(0);
  // Neither the names nor the part counts are in order here, and the two sorts give different
  // results, so a sort that did nothing or used the wrong column would show.
  for (auto [name, teile] : {std::pair{"b", 30}, {"c", 10}, {"a", 20}}) liste_.Add(zeile(name, teile));
  modell().neuLaden();
  ansicht().sortieren(TransferModell::Teile);  // the first click: the flag is true
  EXPECT_EQ(gezeigt(), (Namen{"c", "a", "b"}));
  // The flag flips with every sort, whichever column is chosen, and the two columns read it in
  // opposite ways: true puts fewer parts first, false puts A first.
  ansicht().sortieren(TransferModell::Name);  // the second: false, A to Z
  EXPECT_EQ(gezeigt(), (Namen{"a", "b", "c"}));
  // The sort reorders the list itself and not just its display.
  EXPECT_EQ(namen(), gezeigt());
}

TEST_F(TransferSeiteTest, TheSelectionSticksToTheRowNamesAcrossASort) {
  aufbauen(8);
  waehlen({1, 4, 6});
  EXPECT_EQ(selektionsNamen(), (Namen{"r1", "r4", "r6"}));
  ansicht().sortieren(TransferModell::Teile);  // larger part counts go last: r7 first after the flip
  ansicht().sortieren(TransferModell::Teile);
  // Guards the check below: had the order stayed the same, a selection kept by row number would
  // pass as well.
  EXPECT_NE(gezeigt(), (Namen{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}));
  // The selected names come in row order, which depends on the sort, so they are put in a fixed
  // order before the comparison.
  Namen sortiert = gewaehlt();
  std::sort(sortiert.begin(), sortiert.end());
  EXPECT_EQ(sortiert, (Namen{"r1", "r4", "r6"}));
}

TEST_F(TransferSeiteTest, CtrlDThenDeleteAsksNothingAndDeletesNothing) {
  aufbauen(5);
  taste(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(gewaehlt().size(), 5u);
  EXPECT_EQ(liste_.GetSelektiertCount(), 5);
  taste(Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(gewaehlt().empty());
  EXPECT_EQ(liste_.GetSelektiertCount(), 0);
  // With nothing selected the key must not even open the question, so no answer is queued for it.
  taste(Qt::Key_Delete);
  EXPECT_TRUE(fragen_.dialoge.empty());
  EXPECT_EQ(liste_.Count(), 5);
}

TEST_F(TransferSeiteTest, DeleteAsksAndRemovesTheChosenRowsOnlyWhenAnsweredYes) {
  aufbauen(5);
  waehlen({1, 3});
  // Answering no leaves the rows and the selection as they are, which is why the second Delete
  // below needs no new selection.
  fragen_.antworten = {core::Knopf::Nein};
  taste(Qt::Key_Delete);
  ASSERT_EQ(fragen_.texte(), (Namen{"Möchten Sie die Auswahl wirklich löschen ?"}));
  EXPECT_EQ(fragen_.dialoge[0].knoepfe, (std::vector{core::Knopf::Ja, core::Knopf::Nein}));
  EXPECT_EQ(liste_.Count(), 5);

  // Created after the refused attempt, so it counts the signals of the confirmed deletion alone.
  QSignalSpy gauge(seite_.get(), &TransferSeite::gaugeMaximumGesetzt);
  fragen_.antworten = {core::Knopf::Ja};
  taste(Qt::Key_Delete);
  EXPECT_EQ(namen(), (Namen{"r0", "r2", "r4"}));
  EXPECT_EQ(gezeigt(), namen());
  EXPECT_EQ(liste_.GetSelektiertCount(), 0);
  ASSERT_EQ(gauge.count(), 1);
  // The new maximum is the number of rows left: 5 minus the 2 deleted.
  EXPECT_EQ(gauge.at(0).at(0).toInt(), 3);
}

TEST_F(TransferSeiteTest, TheRowOfARunIsNeitherDeletedNorChanged) {
  aufbauen(5);
  liste_.Item(2)->SetStatus(core::kBeginneMitDownload);
  liste_.Item(3)->SetStatus(core::kDecodiereDownload);
  // Row 2 is the run's current row, row 3 is merely being decoded. Both have to be protected, the
  // second by its status alone.
  lauf_ = {liste_.Item(2), true, true, false};
  modell().neuLaden();

  waehlen({1, 2, 3, 4});
  bearbeitung().AuswahlStatusSetzen(core::kDownloadDeaktiviert);
  EXPECT_EQ(liste_.Item(1)->Status(), core::kDownloadDeaktiviert);
  EXPECT_EQ(liste_.Item(2)->Status(), core::kBeginneMitDownload);
  EXPECT_EQ(liste_.Item(3)->Status(), core::kDecodiereDownload);
  EXPECT_TRUE(gewaehlt().empty());  // every chosen row is unchosen

  // The status edit above cleared the selection, so it is set again for the folder edit.
  waehlen({1, 2, 3});
  fragen_.namen = {"neu"};
  bearbeitung().VerzeichnisSetzen(1);
  EXPECT_EQ(liste_.Item(1)->Verzeichnis(), "neu");
  EXPECT_EQ(liste_.Item(2)->Verzeichnis(), "ordner-r2");
  EXPECT_EQ(liste_.Item(3)->Verzeichnis(), "ordner-r3");

  waehlen({0, 2, 3, 4});
  fragen_.antworten = {core::Knopf::Ja};
  bearbeitung().AuswahlLoeschen();
  // r0 and r4 were selected and free, r1 was not selected, and r2 and r3 belong to the run.
  EXPECT_EQ(namen(), (Namen{"r1", "r2", "r3"}));
  EXPECT_EQ(gewaehlt(), (Namen{"r2", "r3"}));  // still chosen, by name

  bearbeitung().AlleStatusSetzen(core::kWarteAufDownload);
  // With r0 gone, index 1 is r2, the run's current row.
  EXPECT_EQ(liste_.Item(1)->Status(), core::kBeginneMitDownload);
  bearbeitung().TransferlisteLeeren();
  EXPECT_EQ(namen(), (Namen{"r2", "r3"}));
}

TEST_F(TransferSeiteTest, DraggingMovesExactlyTheSelectedRowsOnce) {
  aufbauen(8);
  struct Fall {
    std::vector<int> auswahl;
    int ziel;
    Namen ordnung;
    std::vector<int> danach;
  };
  const Fall faelle[] = {
      {{4, 5}, 1, {"r0", "r4", "r5", "r1", "r2", "r3", "r6", "r7"}, {1, 2}},
      {{1, 2}, 5, {"r0", "r3", "r4", "r5", "r1", "r2", "r6", "r7"}, {4, 5}},
      {{1, 3}, 6, {"r0", "r2", "r4", "r5", "r6", "r1", "r3", "r7"}, {5, 6}},
  };
  for (const Fall& f : faelle) {
    // Every case starts from the same order, since the previous one has moved the rows.
    liste_.Clear();
    for (int i = 0; i < 8; ++i) liste_.Add(zeile("r" + std::to_string(i)));
    modell().neuLaden();
    ansicht().zeilenWaehlen(f.auswahl);
    const QPoint punkt = ansicht().visualRect(modell().index(f.ziel, 2)).center();
    // The drag data is made after the selection is set and has to outlive the three events, which
    // only point to it.
    std::unique_ptr<QMimeData> daten(ansicht().zugDaten());
    ziehen(ansicht(), punkt, daten.get());
    // Comparing the full order also catches a row that was doubled or lost. In the last case r1
    // and r3 land on rows 5 and 6, and the selection has to follow them there.
    EXPECT_EQ(namen(), f.ordnung);
    EXPECT_EQ(ansicht().gewaehlteZeilen(), f.danach);
  }
}

TEST_F(TransferSeiteTest, ADropOutsideTheRowsOrFromElsewhereMovesNothing) {
  aufbauen(3);
  waehlen({2});
  std::unique_ptr<QMimeData> eigene(ansicht().zugDaten());
  // This point lies below the three rows but close to the lower edge, where a drag can start
  // scrolling. The drop must therefore also leave no scroll direction behind.
  ziehen(ansicht(), QPoint(5, ansicht().viewport()->height() - 2), eigene.get());
  EXPECT_EQ(ansicht().ScrollDir(), 0);
  QMimeData fremd;
  // The data carries the view's own format name but was not made by its zugDaten, so the format
  // alone must not be enough to move a row.
  fremd.setData(QString::fromLatin1(TransferAnsicht::kZugFormat), "1:2");
  ziehen(ansicht(), ansicht().visualRect(modell().index(0, 2)).center(), &fremd);
  EXPECT_EQ(namen(), (Namen{"r0", "r1", "r2"}));
  EXPECT_EQ(gewaehlt(), (Namen{"r2"}));
  EXPECT_FALSE(ansicht().tmrScrollen().isActive());
}

TEST_F(TransferSeiteTest, ADragNearTheTopOrBottomEdgeScrollsAPageAtEachTick) {
  aufbauen(300);
  waehlen({150});
  // Starting in the middle of 300 rows leaves room for a page in both directions, so the scroll
  // bar does not stop at an end and spoil the sums below.
  ansicht().scrollTo(modell().index(150, 0), QAbstractItemView::PositionAtCenter);
  std::unique_ptr<QMimeData> daten(ansicht().zugDaten());
  // Enters and moves without dropping, then returns the scroll direction: -1 for up, 1 for down, 0
  // for none.
  auto bewegen = [&](int y) {
    QDragEnterEvent betreten(QPoint(50, y), Qt::MoveAction, daten.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ansicht().viewport(), &betreten);
    QDragMoveEvent e(QPoint(50, y), Qt::MoveAction, daten.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ansicht().viewport(), &e);
    return ansicht().ScrollDir();
  };
  QScrollBar* leiste = ansicht().verticalScrollBar();
  const int mitte = leiste->value();
  EXPECT_EQ(bewegen(5), -1);
  // The tick is called directly. No event loop runs in this test, so the timer itself adds no
  // further page.
  ansicht().tmrScrollenTimer();
  EXPECT_EQ(leiste->value(), mitte - leiste->pageStep());
  EXPECT_EQ(bewegen(ansicht().viewport()->height() - 5), 1);
  ansicht().tmrScrollenTimer();
  ansicht().tmrScrollenTimer();
  // One page up and then two pages down end one page below the start.
  EXPECT_EQ(leiste->value(), mitte + leiste->pageStep());
  EXPECT_EQ(bewegen(ansicht().viewport()->height() / 2), 0);
  ansicht().tmrScrollenTimer();
  EXPECT_EQ(leiste->value(), mitte + leiste->pageStep());
}

TEST_F(TransferSeiteTest, MenuMovesTheChosenRowsToTheTopAndToTheEnd) {
  aufbauen(5);
  waehlen({1, 3});
  seite_->aktion("nachoben1")->trigger();
  EXPECT_EQ(namen(), (Namen{"r1", "r3", "r0", "r2", "r4"}));
  EXPECT_EQ(gewaehlt(), (Namen{"r1", "r3"}));
  // This works on the selection the first command left, with r1 and r3 now on rows 0 and 1, so it
  // also shows that the selection moved with its rows.
  seite_->aktion("nachunten1")->trigger();
  EXPECT_EQ(namen(), (Namen{"r0", "r2", "r4", "r1", "r3"}));
  EXPECT_EQ(gewaehlt(), (Namen{"r1", "r3"}));
}

TEST_F(TransferSeiteTest, DatesAreColouredByTheirAge) {
  aufbauen(0);
  const QDate heute(2026, 6, 1);
  // A fixed today keeps the ages the same on whatever day the test runs.
  modell().setzeHeute([heute] { return heute; });
  struct Fall {
    int tage;
    QColor farbe;
  };
  // The cases sit on both sides of each limit: green up to 549 days, the second colour from 550 to
  // 599, red from 600. A date in the future gets no colour of its own.
  const Fall faelle[] = {{0, QColor(0, 128, 0)},      {549, QColor(0, 128, 0)}, {550, QColor(128, 128, 0)},
                         {560, QColor(128, 128, 0)}, {599, QColor(128, 128, 0)}, {600, QColor(255, 0, 0)},
                         {610, QColor(255, 0, 0)},   {-1, QColor()}};
  for (const Fall& f : faelle)
    liste_.Add(zeile("t" + std::to_string(f.tage), 1, heute.addDays(-f.tage).toString("dd.MM.yyyy").toStdString()));
  liste_.Add(zeile("kein Datum", 1, "irgendwann"));
  modell().neuLaden();
  for (int z = 0; z < 8; ++z) {
    const QVariant v = modell().index(z, TransferModell::Datum).data(Qt::ForegroundRole);
    EXPECT_EQ(v.isValid() ? v.value<QColor>() : QColor(), faelle[z].farbe) << faelle[z].tage;
  }
  // A text that is no date is coloured like a row of age 0.
  EXPECT_EQ(modell().index(8, TransferModell::Datum).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
}

TEST_F(TransferSeiteTest, MenuStatesFollowTheSelectionAndARun) {
  aufbauen(3);
  // The states are worked out when the menu opens, so this call is repeated after each change of
  // the selection, a status or the run.
  seite_->pmDMKopfMenuPopup();
  for (const char* n : {"Downloadspeichernunter1", "Statusndern1", "Downloadauftragspeichern1", "Downloadauftraglschen1",
                        "Downloadbeginnen1", "StarteDownloadprfung1", "Downloadabbrechen1",
                        "GesamtenDownloadauftragauswhlen1", "Downloadauftragverschieben1"})
    EXPECT_FALSE(an(n)) << n;
  EXPECT_TRUE(an("NZBDateiladen1"));

  waehlen({0});
  seite_->pmDMKopfMenuPopup();
  EXPECT_FALSE(an("Downloadabbrechen1"));
  for (const char* n : {"Downloadauftragladen1", "Komplett1", "Downloadbeginnen1", "StarteDownloadprfung1",
                        "AlleaufWarteaufDownload1", "AlleaufDownloaddeaktiviert1", "Statusndern1"})
    EXPECT_TRUE(an(n)) << n;

  liste_.Item(2)->SetStatus(core::kBeginneMitDownload);
  seite_->pmDMKopfMenuPopup();
  EXPECT_FALSE(an("Downloadabbrechen1"));  // a status alone is no run
  // Now the run state names the row as well. Cancel becomes available, while loading, starting,
  // checking and the status changes for the whole list are locked.
  lauf_ = {liste_.Item(2), true, true, false};
  seite_->pmDMKopfMenuPopup();
  EXPECT_TRUE(an("Downloadabbrechen1"));
  for (const char* n : {"Downloadauftragladen1", "Komplett1", "Downloadbeginnen1", "StarteDownloadprfung1",
                        "AlleaufWarteaufDownload1", "AlleaufDownloaddeaktiviert1"})
    EXPECT_FALSE(an(n)) << n;
}

// Which edits leave a row alone: only the rows of an active run are kept,
// whatever status a row holds without one.
TEST_F(TransferSeiteTest, EditsKeepOnlyTheRowsOfAnActiveRun) {
  // Five statuses, with and without a run, times five edits give 50 combinations, each on a fresh
  // list and tab.
  enum class Edit { Loeschen, Leeren, StatusSetzen, AlleStatusSetzen, OrdnerSetzen };
  const core::ItemStatus status[] = {core::kWarteAufDownload, core::kBeginneMitDownload, core::kDecodiereDownload,
                                     core::kDownloadErfolgreich, core::kDownloadDeaktiviert};
  for (const core::ItemStatus s : status) {
    for (const bool aktiv : {false, true}) {
      for (const Edit edit : {Edit::Loeschen, Edit::Leeren, Edit::StatusSetzen, Edit::AlleStatusSetzen,
                              Edit::OrdnerSetzen}) {
        // The old tab goes before its list is emptied; aufbauen then fills the list and builds a
        // new tab on it.
        seite_.reset();
        liste_.Clear();
        aufbauen(3);
        // Holding the row itself keeps it alive after a deletion, so IndexOf can still look for it
        // and gives a negative value once it is gone.
        const auto row = liste_.Item(1);
        row->SetStatus(s);
        // The run's current row is another one, so only the status decides.
        lauf_ = aktiv ? LaufZustand{liste_.Item(0), true, true, false} : LaufZustand{};
        // The expected rule in one line: a row is kept only if a run is active and its status is
        // one of the two a run sets while working on it.
        const bool geschuetzt = aktiv && (s == core::kBeginneMitDownload || s == core::kDecodiereDownload);
        const std::string fall = std::string(core::StatusText(s)) + (aktiv ? ", run active, edit " : ", no run, edit ") +
                                 std::to_string(static_cast<int>(edit));
        waehlen({1});
        switch (edit) {
          case Edit::Loeschen:
            // Assigned and not appended, so an answer left over from an earlier combination cannot
            // be used here.
            fragen_.antworten = {core::Knopf::Ja};
            bearbeitung().AuswahlLoeschen();
            EXPECT_EQ(liste_.IndexOf(row) >= 0, geschuetzt) << fall;
            break;
          case Edit::Leeren:
            bearbeitung().TransferlisteLeeren();
            EXPECT_EQ(liste_.IndexOf(row) >= 0, geschuetzt) << fall;
            break;
          case Edit::StatusSetzen:
          case Edit::AlleStatusSetzen: {
            // The new status has to differ from the old one, or a protected row and a changed one
            // would look alike.
            const auto neu = s == core::kDownloadDeaktiviert ? core::kWarteAufDownload : core::kDownloadDeaktiviert;
            edit == Edit::StatusSetzen ? bearbeitung().AuswahlStatusSetzen(neu) : bearbeitung().AlleStatusSetzen(neu);
            EXPECT_EQ(row->Status(), geschuetzt ? s : neu) << fall;
            break;
          }
          case Edit::OrdnerSetzen:
            fragen_.namen = {"neu"};
            bearbeitung().VerzeichnisSetzen(1);
            EXPECT_EQ(row->Verzeichnis(), geschuetzt ? "ordner-r1" : "neu") << fall;
            break;
        }
      }
    }
  }
}

TEST_F(TransferSeiteTest, FolderCommandsSetTheGroupOrTheTrimmedNameAndACancelChangesNothing) {
  aufbauen(3);
  waehlen({1, 2});
  bearbeitung().VerzeichnisSetzen(1);  // no queued name: cancelled
  // The dialog suggests the folder of the first selected row. Cancelling it keeps the folders and
  // also the selection, which a successful change clears.
  EXPECT_EQ(fragen_.vorschlaege, (Namen{"ordner-r1"}));
  EXPECT_EQ(liste_.Item(1)->Verzeichnis(), "ordner-r1");
  EXPECT_EQ(gewaehlt(), (Namen{"r1", "r2"}));

  // Blanks at both ends are removed, the one inside the name stays.
  fragen_.namen = {"  Filme 2 "};
  bearbeitung().VerzeichnisSetzen(1);
  EXPECT_EQ(liste_.Item(1)->Verzeichnis(), "Filme 2");
  EXPECT_EQ(liste_.Item(2)->Verzeichnis(), "Filme 2");
  EXPECT_EQ(modell().index(2, TransferModell::Verzeichnis).data().toString(), QStringLiteral("Filme 2"));
  EXPECT_TRUE(gewaehlt().empty());

  waehlen({0});
  // With 0 the folder becomes the row's group and no name is needed. The queue is empty here, so a
  // dialog would count as cancelled and leave "ordner-r0".
  bearbeitung().VerzeichnisSetzen(0);
  EXPECT_EQ(liste_.Item(0)->Verzeichnis(), "alt.binaries.r0");
}

TEST_F(TransferSeiteTest, ClearingTheJobEmptiesTheListAndReportsZeroMegabytes) {
  aufbauen(3);
  QSignalSpy panel(seite_.get(), &TransferSeite::panelGesetzt);
  QSignalSpy geleert(seite_.get(), &TransferSeite::auftragGeleert);
  QSignalSpy gesperrt(seite_.get(), &TransferSeite::transferSteuerelementeGesperrt);
  seite_->aktion("cmdNZBClear")->trigger();
  EXPECT_EQ(liste_.Count(), 0);
  EXPECT_EQ(modell().rowCount(), 0);
  ASSERT_EQ(panel.count(), 1);
  EXPECT_EQ(panel.at(0).at(1).toString(), QStringLiteral("0 MB"));
  EXPECT_EQ(geleert.count(), 1);
  // The controls are locked before the list is cleared and unlocked afterwards, so the signal
  // comes exactly twice: first true, then false.
  ASSERT_EQ(gesperrt.count(), 2);
  EXPECT_TRUE(gesperrt.at(0).at(0).toBool());
  EXPECT_FALSE(gesperrt.at(1).at(0).toBool());
}

TEST_F(TransferSeiteTest, ProgressReportsAreGatheredAndRepaintOnlyTheChangedCells) {
  aufbauen(50);
  auto row = liste_.Item(7);
  row->SetTeile(100);
  // Takes over the change of the part count now; otherwise its cell would be reported together
  // with the progress and the count of two below would not hold.
  modell().aktualisieren();  // the new part count is shown before the run takes the row
  row->SetStatus(core::kBeginneMitDownload);
  row->SetFortschrittMax();
  lauf_ = {row, true, true, false};
  QSignalSpy geaendert(&modell(), &QAbstractItemModel::dataChanged);
  for (int i = 1; i <= 40; ++i) {  // a burst of reports within one tick
    row->SetFortschrittPosition(i);
    seite_->zeilenGeaendert();
  }
  // The event loop has not run since the burst, so none of the 40 reports may have painted
  // anything directly.
  EXPECT_EQ(geaendert.count(), 0);
  ASSERT_TRUE(geaendert.wait(2 * TransferModell::kAktualisierungMs));
  // Waits beyond the first tick, so that a late or repeated report would still be counted.
  QTest::qWait(2 * TransferModell::kAktualisierungMs);
  ASSERT_EQ(geaendert.count(), 2);  // the status cell and the progress cell of row 7
  for (const auto& args : geaendert) {
    const auto von = args.at(0).value<QModelIndex>(), bis = args.at(1).value<QModelIndex>();
    // Each report covers a single cell, so an update of the whole row or table would fail here.
    EXPECT_EQ(von, bis);
    EXPECT_EQ(von.row(), 7);
  }
  EXPECT_EQ(modell().index(7, TransferModell::Fortschritt).data(TransferModell::kPositionRolle).toInt(), 40);
  EXPECT_EQ(modell().index(7, TransferModell::Fortschritt).data(TransferModell::kFuellungRolle).toInt(),
            static_cast<int>(TransferModell::Fuellung::Balken));
  lauf_.gestoppt = true;  // a stop erases the bar
  // The first call finds the erased bar, the second finds nothing new, because the first has
  // already taken over the stopped state.
  EXPECT_EQ(modell().aktualisieren(), 1);
  EXPECT_EQ(modell().aktualisieren(), 0);
}

TEST_F(TransferSeiteTest, ARowChangedWithoutAnyReportIsRepaintedByTheNextTick) {
  aufbauen(20);
  QSignalSpy geaendert(&modell(), &QAbstractItemModel::dataChanged);
  // The decode sets the end status, an edit the folder; neither tells the view.
  liste_.Item(19)->SetStatus(core::kDownloadErfolgreich);
  liste_.Item(4)->SetVerzeichnis("neu");
  // Returns as soon as two reports have come; the 20 ticks are just the upper limit for a slow
  // machine.
  ASSERT_TRUE(test::ereignisseBis([&] { return geaendert.count() >= 2; }, 20 * TransferModell::kAktualisierungMs));
  std::set<std::pair<int, int>> zellen;  // (row, first column) of each report
  for (const auto& args : geaendert) {
    const auto von = args.at(0).value<QModelIndex>(), bis = args.at(1).value<QModelIndex>();
    // A report may span several columns, so it is split into cells before looking for the two that
    // changed.
    for (int s = von.column(); s <= bis.column(); ++s) zellen.emplace(von.row(), s);
  }
  EXPECT_TRUE(zellen.contains({19, TransferModell::Status}));
  EXPECT_TRUE(zellen.contains({4, TransferModell::Verzeichnis}));
  EXPECT_EQ(modell().index(19, TransferModell::Status).data().toString(), "Download erfolgreich");
  EXPECT_EQ(modell().aktualisieren(), 0);  // nothing moved since
}

TEST_F(TransferSeiteTest, TwoBrowserDownloadsWithinASecondAreBothImported) {
  aufbauen(0);
  test::TempDir dir;
  auto nzb = [&](const std::string& datei, const std::string& subject) {
    const auto pfad = dir.path() / datei;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is reported to the tab.
    std::ofstream(pfad) << "<?xml version=\"1.0\"?><nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">"
                        << "<file poster=\"p\" date=\"1700000000\" subject=\"" << subject << "\">"
                        << "<groups><group>alt.binaries.test</group></groups>"
                        << "<segments><segment bytes=\"10\" number=\"1\">" << subject << "@x</segment></segments>"
                        << "</file></nzb>";
    return QString::fromStdString(pfad.string());
  };
  seite_->browserDownloadFertig(nzb("a.nzb", "erste"));
  QTest::qWait(300);
  seite_->browserDownloadFertig(nzb("b.nzb", "zweite"));
  // The second download arrives while the first is still waiting. It has to join the queue and
  // must not replace the first.
  EXPECT_EQ(seite_->browserImport().wartend(), 2u);
  QSignalSpy importiert(seite_.get(), &TransferSeite::browserDateiImportiert);
  ASSERT_TRUE(QTest::qWaitFor([&] { return importiert.count() == 2; }, 3000));
  // The files are imported in the order they arrived, each with its own message, and the timer
  // stops once the queue is empty.
  EXPECT_EQ(namen(), (Namen{"erste", "zweite"}));
  EXPECT_EQ(gezeigt(), namen());
  EXPECT_EQ(fragen_.texte(),
            (Namen{"Daten wurden in die Transferliste übertragen !", "Daten wurden in die Transferliste übertragen !"}));
  EXPECT_FALSE(seite_->browserImport().tmrLoadXML().isActive());
}

TEST_F(TransferSeiteTest, ToolbarAndMenuReportTheWindowsCommands) {
  aufbauen(1);
  QSignalSpy starten(seite_.get(), &TransferSeite::startenGewaehlt);
  QSignalSpy herunterfahren(seite_.get(), &TransferSeite::herunterfahrenGeschaltet);
  seite_->aktion("cmdXMLDownload")->trigger();
  seite_->aktion("Downloadbeginnen1")->trigger();
  seite_->aktion("cmdXMLDownloadShut")->trigger();
  // The toolbar button and the menu entry lead to the same signal, one count for each.
  EXPECT_EQ(starten.count(), 2);
  ASSERT_EQ(herunterfahren.count(), 1);
  EXPECT_TRUE(herunterfahren.at(0).at(0).toBool());
  EXPECT_FALSE(an("cmdXMLAbort"));
  for (QWidget* w : seite_->findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisible()) {
      // Every visible widget with an object name needs an accessible name too. Names starting with
      // "qt_" belong to Qt's own inner widgets and are skipped.
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

}  // namespace
}  // namespace zelvarin::app

namespace zelvarin::app {
namespace {

// The mean difference of two images of one size, 0 to 255 per channel.
double mittlererUnterschied(const QImage& a, const QImage& b) {
  // One common format without alpha makes the channels comparable. The loops take their bounds
  // from the first image, so the second must be at least as large; the caller asserts equal sizes
  // first.
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double summe = 0;
  for (int zeile = 0; zeile < x.height(); ++zeile)
    for (int spalte = 0; spalte < x.width(); ++spalte) {
      const QRgb p = x.pixel(spalte, zeile), q = y.pixel(spalte, zeile);
      summe += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  // Averages over three channels per pixel: images that differ by 40 in every channel give 40.
  return summe / (3.0 * x.width() * x.height());
}

TEST_F(TransferSeiteTest, TheShutDownToggleShowsNoCancelCrossAndLooksPlainlyPressedWhenDown) {
  aufbauen(1);
  QAction* schalter = seite_->aktion("cmdXMLDownloadShut");
  auto* knopf = seite_->findChild<QToolButton*>("cmdXMLDownloadShut");
  ASSERT_NE(knopf, nullptr);
  const QImage kreuz = seite_->style()->standardIcon(QStyle::SP_BrowserStop).pixmap(24).toImage();
  const QImage aus = schalter->icon().pixmap(24, QIcon::Normal, QIcon::Off).toImage();
  const QImage an = schalter->icon().pixmap(24, QIcon::Normal, QIcon::On).toImage();
  // QImage treats images of different formats as unequal, so without the conversion this check
  // would pass even for the same picture.
  EXPECT_NE(aus, kreuz.convertToFormat(aus.format()));
  EXPECT_NE(an, aus);

  // Down and up must differ at a glance, not by a shade.
  schalter->setChecked(false);
  const QImage oben = knopf->grab().toImage();
  schalter->setChecked(true);
  const QImage unten = knopf->grab().toImage();
  ASSERT_EQ(oben.size(), unten.size());
  // The mean runs over the whole button, so a change of a few icon pixels is not enough; the
  // background has to change clearly as well.
  EXPECT_GT(mittlererUnterschied(oben, unten), 40.0);
  schalter->setChecked(false);
}

}  // namespace
}  // namespace zelvarin::app
