/*
 * Drives the log tab as a user would, by clicking its buttons, and checks the memos, the saved
 * file and the trace route run. Log lines go from the core through a registered event interface
 * and reach the tab as queued calls, so tests run the event loop until the expected state appears.
 * A shell script put first in PATH replaces traceroute and leaves its arguments and calls in
 * files. The fixture sets up and clears process-wide state such as settings, logs, PATH and the
 * event interface, so each test begins from the same point.
 */
#include "app/protocol/ProtokollTab.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "app/protocol/LogMemo.h"
#include "core/base/Einstellungen.h"
#include "core/base/Logging.h"
#include "core/run/Ereignisse.h"
#include "support/QtUmgebung.h"
#include "support/Dateien.h"
#include "support/TempDir.h"

namespace zelvarin::app {
namespace {

namespace fs = std::filesystem;
using test::ereignisseBis;

// The engine's user interface as the main window gives it: memo calls reach
// the tab queued, dialogs are recorded and answered with their default.
class TabOberflaeche : public core::Ereignisse {
 public:
  explicit TabOberflaeche(ProtokollTab* tab) : tab_(tab) {}
  void memoZeile(int memo, const std::string& zeile) override {
    // A queued call copies its arguments and runs in the tab's own thread, so a log line may come
    // from any thread without touching the widget there. It also means the line is not in the memo
    // when this returns.
    QMetaObject::invokeMethod(tab_, "memoZeilenAnhaengen", Qt::QueuedConnection, Q_ARG(int, memo),
                              Q_ARG(QString, QString::fromStdString(zeile)));
  }
  void memoLeeren(int memo) override {
    QMetaObject::invokeMethod(tab_, "memoLeeren", Qt::QueuedConnection, Q_ARG(int, memo));
  }
  core::Knopf dialog(const core::Dialog& d) override {
    // Dialogs may be reported from a worker thread while the test reads the list, so both sides
    // take the lock.
    std::lock_guard lock(mutex_);
    dialoge_.push_back(d);
    return d.standard;
  }
  // Returns a copy made under the lock, so the caller can go through it while further dialogs
  // arrive.
  std::vector<core::Dialog> dialoge() {
    std::lock_guard lock(mutex_);
    return dialoge_;
  }

 private:
  // Not owned: the fixture destroys the tab and has to unregister this object first.
  ProtokollTab* tab_;
  std::mutex mutex_;
  std::vector<core::Dialog> dialoge_;
};

// A log line without its date and time ("dd.MM.yyyy HH:mm:ss ").
QString ohneZeit(const QString& zeile) {
  static const QRegularExpression zeit("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d ");
  EXPECT_TRUE(zeit.match(zeile).hasMatch()) << zeile.toStdString();
  // The prefix is 10 characters of date, a blank, 8 of time and a blank, 20 in all. A line without
  // it fails the check above but is still cut.
  return zeile.mid(20);
}

QStringList ohneZeit(const QStringList& zeilen) {
  QStringList texte;
  for (const auto& z : zeilen) texte << ohneZeit(z);
  return texte;
}

const QString kTrennlinie(85, '-');

// The three lines written to the main log on each accepted click, before it is known whether a
// program can run; a refused host or a failed start adds its reason after them.
QStringList kopfzeilen(const QString& host) {
  return {"Beginne mit Tracert...", "Ein Tracert auf " + host + " wird ausgefüht. Einen Moment Geduld bitte...",
          kTrennlinie};
}

// A stand-in for traceroute: notes each call and its arguments beside itself,
// writes a few lines (one empty, one with CR LF, the last without a line
// break), and while the file "warten" exists holds its second half back
// (at most 10 s).
constexpr const char* kAttrappe = R"(#!/bin/sh
ordner=$(dirname "$0")
echo lauf >> "$ordner/aufrufe"
: > "$ordner/argumente"
for a in "$@"; do printf '%s\n' "$a" >> "$ordner/argumente"; done
echo "traceroute to $2, 30 hops max"
echo ""
printf ' 1  gateway (192.0.2.1)  0.3 ms\r\n'
i=0
while [ -e "$ordner/warten" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done
echo " 2  ziel (192.0.2.7)  1.2 ms"
printf 'ohne Zeilenende'
)";

QStringList attrappenAusgabe(const QString& host) {
  return {"traceroute to " + host + ", 30 hops max", " 1  gateway (192.0.2.1)  0.3 ms", " 2  ziel (192.0.2.7)  1.2 ms",
          "ohne Zeilenende"};
}

class ProtokollTabTest : public ::testing::Test {
 protected:
  // Logs and settings belong to the whole process, so they are brought to a known state before the
  // tab exists.
  void SetUp() override {
    core::LogsZuruecksetzen();
    core::setzeLogVerzeichnis({});
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.DebugModus = false;
      e.Logs = true;
      e.ZVRPfad = (dir_ / "auftraege").string();
      e.HostName = "news.example.org";
    });
    fs::create_directories(dir_ / "auftraege");
    fs::create_directories(dir_ / "bin");
    test::dateiSchreiben(dir_ / "bin" / "traceroute", kAttrappe);
    ::chmod((dir_ / "bin" / "traceroute").c_str(), 0755);
    const char* pfad = std::getenv("PATH");
    pfad_ = pfad ? pfad : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + pfad_).c_str(), 1);

    tab_ = std::make_unique<ProtokollTab>();
    ui_ = std::make_shared<TabOberflaeche>(tab_.get());
    core::setzeEreignisse(ui_);
    // Both connections end with the tab, which TearDown destroys while the counters they write to
    // are still alive.
    QObject::connect(tab_.get(), &ProtokollTab::tracertBeendet, [this] { ++tracertEnden_; });
    QObject::connect(tab_.get(), &ProtokollTab::logsGespeichert, [this](bool ok) { gespeichert_.push_back(ok); });
  }
  // The order matters: first no new calls can come in, then those already queued are delivered,
  // and only then does the tab go. PATH and the core's state are put back last.
  void TearDown() override {
    core::setzeEreignisse(nullptr);
    QApplication::processEvents();
    tab_.reset();
    ::setenv("PATH", pfad_.c_str(), 1);
    core::setzeEinstellungen(core::Einstellungen{});
    core::setzeLogVerzeichnis({});
    core::LogsZuruecksetzen();
  }

  QToolButton* knopf(const char* name) { return tab_->findChild<QToolButton*>(name); }
  QStringList hauptLog() { return ohneZeit(tab_->memo(core::kHauptLog)->zeilen()); }
  // Waits for at least n lines, as they arrive queued. Tests compare the whole log afterwards, so
  // a surplus line is noticed as well.
  bool hauptLogHat(qsizetype n) {
    return ereignisseBis([&] { return tab_->memo(core::kHauptLog)->zeilen().size() >= n; });
  }
  void hostSetzen(const std::string& host) {
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.HostName = host; });
  }
  void neuAnfangen() {
    core::LogsZuruecksetzen();
    tab_->memo(core::kHauptLog)->leeren();
    fs::remove(dir_ / "bin" / "argumente");
    fs::remove(dir_ / "bin" / "aufrufe");
    tracertEnden_ = 0;
  }

  test::TempDir dir_;
  std::string pfad_;
  std::unique_ptr<ProtokollTab> tab_;
  std::shared_ptr<TabOberflaeche> ui_;
  int tracertEnden_ = 0;
  // One entry for each finished save, true if it succeeded; as long as it is empty, no save has
  // ended.
  std::vector<bool> gespeichert_;
};

TEST_F(ProtokollTabTest, TheTabCarriesItsControlsByTheirNames) {
  ASSERT_NE(tab_->findChild<QToolBar*>("tbrLogfenster"), nullptr);
  ASSERT_NE(knopf("cmdLogSpeichern"), nullptr);
  ASSERT_NE(knopf("cmdLogTracert"), nullptr);
  EXPECT_EQ(knopf("cmdLogSpeichern")->toolTip(), "Das Logfile des Zelvarins speichern");
  EXPECT_TRUE(knopf("cmdLogTracert")->toolTip().startsWith("Hierüber wird ein Tracert auf den Server ausgeführt"));
  // The object names are what findChild searches by, so a renamed memo shows up here as a null
  // pointer.
  const QStringList namen = {"txtLog", "txtAusgabeFehler", "txtAusgabeLeitung1", "txtAusgabeLeitung20",
                             "txtLogTracertAusagbe"};
  for (const auto& name : namen) {
    auto* memo = tab_->findChild<LogMemo*>(name);
    ASSERT_NE(memo, nullptr) << name.toStdString();
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(memo->accessibleName().isEmpty());
  }
  EXPECT_EQ(tab_->memo(core::kHauptLog)->objectName(), "txtLog");
  EXPECT_EQ(tab_->memo(core::kFehlerLog)->objectName(), "txtAusgabeFehler");
  EXPECT_EQ(tab_->memo(7)->objectName(), "txtAusgabeLeitung7");
  // Numbers outside the range, here 0 and 23, give a null pointer and not some other memo.
  EXPECT_EQ(tab_->memo(0), nullptr);
  EXPECT_EQ(tab_->memo(23), nullptr);
  auto* seiten = tab_->findChild<QTabWidget*>("pgcProtokoll");
  ASSERT_NE(seiten, nullptr);
  EXPECT_EQ(seiten->tabText(0), "Allgemeine / Fehler Ausgaben");
  EXPECT_EQ(seiten->tabText(1), "Leitungsausgaben");
}

TEST_F(ProtokollTabTest, MemoLinesFromAnotherThreadArriveInOrderAndTheLimitEmptiesTheMemo) {
  // Normal mode: a line memo holding more than 1000 lines is emptied by the next.
  std::thread schreiber([] {
    for (int i = 1; i <= 1002; ++i) core::LeitungsLogSchreiben(5, core::LogZeileBilden("Zeile " + std::to_string(i)));
    for (int i = 1; i <= 3; ++i) core::LeitungsLogSchreiben(6, core::LogZeileBilden("Zeile " + std::to_string(i)));
  });
  // Joining blocks the thread that runs the event loop. That cannot deadlock, since queued calls
  // do not wait for their receiver.
  schreiber.join();
  // Memo 6 was written after memo 5 by the same thread, so once its three lines are there, all
  // those for memo 5 have been handled.
  ASSERT_TRUE(ereignisseBis([&] { return tab_->memo(6)->zeilen().size() == 3; }));
  EXPECT_EQ(ohneZeit(tab_->memo(5)->zeilen()), QStringList{"Zeile 1002"});
  EXPECT_EQ(ohneZeit(tab_->memo(6)->zeilen()), (QStringList{"Zeile 1", "Zeile 2", "Zeile 3"}));
}

TEST_F(ProtokollTabTest, SavingAppendsTheMainLogTheLineLogsAndTheErrorLogInThatOrder) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug mode" : "normal mode");
    // Each mode has its own log folder and target, so the second pass cannot pick up files of the
    // first.
    const fs::path logs = dir_ / (debug ? "logs-debug" : "logs-normal");
    const fs::path ziel = dir_ / (debug ? "debug.log" : "normal.log");
    fs::create_directories(logs);
    core::LogsZuruecksetzen();
    core::setzeLogVerzeichnis(logs);
    core::aendereEinstellungen([&](core::Einstellungen& e) { e.DebugModus = debug; });
    // Written in the reverse order, so the file's order is the saving's.
    core::FehlerLogZeile("Fehlerzeile");
    for (int n = 20; n >= 1; --n) core::LeitungsLogSchreiben(n, core::LogZeileBilden("Leitung " + std::to_string(n)));
    core::HauptLogZeile("Hauptzeile");
    // The target already has a line, which must survive, since saving appends.
    test::dateiSchreiben(ziel, "vorher\r\n");
    // Takes the place of the file dialog, which would otherwise wait for a user.
    tab_->setzeSpeicherDialog([&](const ProtokollTab::SpeicherVorgaben&) { return QString::fromStdString(ziel); });
    gespeichert_.clear();

    knopf("cmdLogSpeichern")->click();
    // Saving ends later than the click, so the button and the cursor are checked only after its
    // signal.
    ASSERT_TRUE(ereignisseBis([&] { return !gespeichert_.empty(); }));
    EXPECT_TRUE(gespeichert_.front());
    EXPECT_TRUE(knopf("cmdLogSpeichern")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QStringList zeilen = QString::fromStdString(test::dateiInhalt(ziel)).split("\r\n");
    // A text ending in CR LF splits into a last, empty piece: two lines give three pieces. If the
    // final line break were missing, text would stand here.
    ASSERT_EQ(zeilen.takeLast(), "");  // every line ends with CR LF
    ASSERT_FALSE(zeilen.isEmpty());
    // Taken off before the times are cut, because this line has none.
    EXPECT_EQ(zeilen.takeFirst(), "vorher");
    QStringList erwartet{"Hauptzeile"};
    for (int n = 1; n <= 20; ++n) erwartet << "Leitung " + QString::number(n);
    // Outside debug mode the error log holds nothing.
    if (debug) erwartet << "Fehlerzeile";
    EXPECT_EQ(ohneZeit(zeilen), erwartet);
  }
}

TEST_F(ProtokollTabTest, TheSaveDialogIsPreparedAndCancellingItWritesNothing) {
  std::vector<ProtokollTab::SpeicherVorgaben> gefragt;
  tab_->setzeSpeicherDialog([&](const ProtokollTab::SpeicherVorgaben& v) {
    gefragt.push_back(v);
    // A null string stands for a cancelled dialog.
    return QString();
  });
  core::HauptLogZeile("Hauptzeile");
  knopf("cmdLogSpeichern")->click();
  ASSERT_EQ(gefragt.size(), 1u);
  EXPECT_EQ(gefragt[0].ordner, QString::fromStdString((dir_ / "auftraege").string()));
  EXPECT_EQ(gefragt[0].filter, "Log Files (*.LOG);;Alle Dateien (*.*)");
  EXPECT_EQ(gefragt[0].endung, "log");
  EXPECT_EQ(gefragt[0].dateiname, QDate::currentDate().toString("dd.MM.yyyy"));
  EXPECT_EQ(gefragt[0].titel, "LOG-Files speichern");
  // The condition is never true, so this runs the event loop for 200 ms and gives an unwanted save
  // the time to show itself.
  test::ereignisseBis([] { return false; }, 200);
  EXPECT_TRUE(gespeichert_.empty());
  EXPECT_TRUE(fs::is_empty(dir_ / "auftraege"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProtokollTabTest, AFileThatCannotBeWrittenIsReportedAndNotTakenForSaved) {
  // The parent folder does not exist, so opening fails for root as well, which missing write
  // permission would not ensure.
  const fs::path ziel = dir_ / "fehlt" / "x.log";
  tab_->setzeSpeicherDialog([&](const ProtokollTab::SpeicherVorgaben&) { return QString::fromStdString(ziel); });
  knopf("cmdLogSpeichern")->click();
  ASSERT_TRUE(ereignisseBis([&] { return !gespeichert_.empty(); }));
  EXPECT_FALSE(gespeichert_.front());
  // The failure must be told exactly once, as an error that names the path.
  const auto dialoge = ui_->dialoge();
  ASSERT_EQ(dialoge.size(), 1u);
  EXPECT_EQ(dialoge[0].art, core::Dialog::Art::Fehler);
  EXPECT_NE(dialoge[0].text.find(ziel.string()), std::string::npos) << dialoge[0].text;
  EXPECT_TRUE(knopf("cmdLogSpeichern")->isEnabled());
  EXPECT_FALSE(fs::exists(ziel));
}

TEST_F(ProtokollTabTest, AFifoChosenAsTheFileIsRefusedWithItsReasonAndNothingWaitsOnIt) {
  const fs::path fifo = dir_ / "auftraege" / "pipe.log";
  // Opening a FIFO for writing normally blocks until somebody reads from it, and here nobody does.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tab_->setzeSpeicherDialog([&](const ProtokollTab::SpeicherVorgaben&) { return QString::fromStdString(fifo); });
  core::HauptLogZeile("Hauptzeile");
  knopf("cmdLogSpeichern")->click();
  if (!ereignisseBis([&] { return !gespeichert_.empty(); })) {
    // A writer blocked in its open would hold the tab's destructor for good.
    const int frei = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // With a reader present the blocked open returns, and the save can end before the FIFO's
    // reader is closed.
    ereignisseBis([&] { return !gespeichert_.empty(); });
    ::close(frei);
    // FAIL leaves the test at once, so the writer has to be released before it.
    FAIL() << "the save waits on the FIFO";
  }
  EXPECT_FALSE(gespeichert_.front());
  const auto dialoge = ui_->dialoge();
  ASSERT_EQ(dialoge.size(), 1u);
  EXPECT_EQ(dialoge[0].art, core::Dialog::Art::Fehler);
  EXPECT_EQ(dialoge[0].text, "Die Logs wurden nicht gespeichert: " + fifo.string() +
                                 " ist keine gewöhnliche Datei (etwa eine Pipe, ein Gerät oder ein Ordner). Bitte "
                                 "eine andere Datei wählen.");
  EXPECT_TRUE(knopf("cmdLogSpeichern")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProtokollTabTest, TheTraceRouteGetsTheHostAfterDashesAndLogsItsOutputWhenItEnds) {
  struct Fall {
    std::string host;
    std::string argumente;
  };
  const Fall faelle[] = {{"news.example.org", "--\nnews.example.org\n"}, {"192.0.2.7", "--\n192.0.2.7\n"},
                         {"2001:db8::7", "--\n2001:db8::7\n"},
                         // An empty host starts the program without a target.
                         {"", ""}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.host);
    neuAnfangen();
    hostSetzen(f.host);
    knopf("cmdLogTracert")->click();
    ASSERT_TRUE(ereignisseBis([&] { return tracertEnden_ == 1; }));
    const QString host = QString::fromStdString(f.host);
    const QStringList erwartet = kopfzeilen(host) + attrappenAusgabe(host);
    // The end signal may come before the queued lines are in the memo, so they are waited for
    // separately.
    ASSERT_TRUE(hauptLogHat(erwartet.size()));
    EXPECT_EQ(hauptLog(), erwartet);
    EXPECT_EQ(test::dateiInhalt(dir_ / "bin" / "argumente"), f.argumente);
    EXPECT_EQ(test::dateiInhalt(dir_ / "bin" / "aufrufe"), "lauf\n");
    EXPECT_TRUE(knopf("cmdLogTracert")->isEnabled());
  }
}

TEST_F(ProtokollTabTest, AHostThatCouldBeReadAsAnOptionOrACommandNeverReachesTheProgram) {
  // Leading dashes would be taken for options; the others carry blanks or characters with a
  // meaning in a shell.
  for (const std::string host : {"-x", "--help", "-n.example.org", "a;b", "news.example.org; rm -rf ~", "$(id)",
                                 "a b", "`id`"}) {
    SCOPED_TRACE(host);
    neuAnfangen();
    hostSetzen(host);
    knopf("cmdLogTracert")->click();
    const QStringList erwartet =
        kopfzeilen(QString::fromStdString(host)) +
        QStringList{"Der Tracert wird nicht ausgeführt: \"" + QString::fromStdString(host) +
                    "\" ist weder ein Hostname noch eine IP-Adresse."};
    ASSERT_TRUE(hauptLogHat(erwartet.size()));
    EXPECT_EQ(hauptLog(), erwartet);
    EXPECT_TRUE(knopf("cmdLogTracert")->isEnabled());
    test::ereignisseBis([] { return false; }, 100);
    EXPECT_FALSE(fs::exists(dir_ / "bin" / "aufrufe"));
    // A refused host starts nothing, so no end is signalled either.
    EXPECT_EQ(tracertEnden_, 0);
  }
}

TEST_F(ProtokollTabTest, TheButtonStaysDisabledWhileATraceRunsAndTheOutputComesAllTogetherAtItsEnd) {
  test::dateiSchreiben(dir_ / "bin" / "warten", "");
  knopf("cmdLogTracert")->click();
  EXPECT_FALSE(knopf("cmdLogTracert")->isEnabled());
  // The hidden memo gathers the output during the run; the main log gets it only at the end.
  auto* sammler = tab_->findChild<LogMemo*>("txtLogTracertAusagbe");
  ASSERT_NE(sammler, nullptr);
  EXPECT_TRUE(sammler->isHidden());
  // Once this line has arrived the program is surely running and has already delivered output, so
  // an unchanged main log means something.
  ASSERT_TRUE(ereignisseBis([&] { return sammler->zeilen().contains(" 1  gateway (192.0.2.1)  0.3 ms"); }));
  // While it runs: only the header lines in the main log, and no second trace.
  tab_->cmdLogTracertClick();
  // Lets queued lines through, so that a second header written by the extra click would be seen.
  QApplication::processEvents();
  EXPECT_EQ(hauptLog(), kopfzeilen("news.example.org"));
  EXPECT_FALSE(knopf("cmdLogTracert")->isEnabled());
  EXPECT_EQ(test::dateiInhalt(dir_ / "bin" / "aufrufe"), "lauf\n");

  fs::remove(dir_ / "bin" / "warten");
  ASSERT_TRUE(ereignisseBis([&] { return tracertEnden_ == 1; }));
  const QStringList erwartet = kopfzeilen("news.example.org") + attrappenAusgabe("news.example.org");
  ASSERT_TRUE(hauptLogHat(erwartet.size()));
  EXPECT_EQ(hauptLog(), erwartet);
  EXPECT_TRUE(knopf("cmdLogTracert")->isEnabled());
}

TEST_F(ProtokollTabTest, ATraceThatCannotStartIsLoggedAndFreesTheButton) {
  struct Fall {
    // A path means the search found a program, here one that cannot be started; nullopt means it
    // found none.
    std::optional<std::string> programm;
    QString zeile;
  };
  const Fall faelle[] = {
      {"/nonexistent/traceroute", "Der Tracert konnte nicht gestartet werden: /nonexistent/traceroute"},
      {std::nullopt, "Der Tracert kann nicht ausgeführt werden: weder traceroute noch tracepath ist installiert."}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.zeile.toStdString());
    neuAnfangen();
    tab_->setzeProgrammSuche([&](const std::string&) { return f.programm; });
    knopf("cmdLogTracert")->click();
    const QStringList erwartet = kopfzeilen("news.example.org") + QStringList{f.zeile};
    ASSERT_TRUE(hauptLogHat(erwartet.size()));
    EXPECT_EQ(hauptLog(), erwartet);
    // The button may be freed only after the message is logged, so this waits instead of checking
    // once.
    EXPECT_TRUE(ereignisseBis([&] { return knopf("cmdLogTracert")->isEnabled(); }));
  }
}

}  // namespace
}  // namespace zelvarin::app
