#include "app/protocol/ProtokollTab.h"

#include <QApplication>
#include <QFileDialog>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>

#include "app/protocol/LogMemo.h"
#include "app/protocol/LogsSichern.h"
#include "app/protocol/TracertLauf.h"
#include "core/base/Einstellungen.h"
#include "core/run/Ereignisse.h"
#include "platform/text.h"

namespace zelvarin::app {
namespace {

// The button shows only an icon, taken from the bar's current style, so its meaning reaches the
// user through the tool tip and the accessible name.
QToolButton* neuerKnopf(QToolBar* leiste, const QString& name, const QString& beschreibung, const QString& hinweis,
                        QStyle::StandardPixmap bild) {
  auto* knopf = new QToolButton(leiste);
  knopf->setObjectName(name);
  knopf->setAccessibleName(beschreibung);
  knopf->setToolTip(hinweis);
  knopf->setIcon(leiste->style()->standardIcon(bild));
  knopf->setToolButtonStyle(Qt::ToolButtonIconOnly);
  leiste->addWidget(knopf);
  return knopf;
}

QString heute() { return QString::fromStdString(platform::formatDatum(platform::datumAus(std::time(nullptr)))); }

}  // namespace

ProtokollTab::ProtokollTab(QWidget* eltern) : QWidget(eltern) {
  setAccessibleName("Protokoll");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* leiste = new QToolBar(this);
  leiste->setObjectName("tbrLogfenster");
  leiste->setAccessibleName("Protokoll-Werkzeugleiste");
  cmdLogSpeichern_ = neuerKnopf(leiste, "cmdLogSpeichern", "Log speichern", "Das Logfile des Zelvarins speichern",
                                QStyle::SP_DialogSaveButton);
  cmdLogTracert_ = neuerKnopf(leiste, "cmdLogTracert", "Tracert",
                              "Hierüber wird ein Tracert auf den Server ausgeführt der unter Einstellungen "
                              "angegeben ist. Die Ausgabe findet unter \"Leitungen / Fehler Ausgaben\" statt",
                              QStyle::SP_DriveNetIcon);
  connect(cmdLogSpeichern_, &QToolButton::clicked, this, &ProtokollTab::cmdLogSpeichernClick);
  connect(cmdLogTracert_, &QToolButton::clicked, this, &ProtokollTab::cmdLogTracertClick);
  layout->addWidget(leiste);

  auto* seiten = new QTabWidget(this);
  seiten->setObjectName("pgcProtokoll");
  seiten->setAccessibleName("Protokolle");
  // The page builders create their widgets without a parent; addTab hands them to the tab widget,
  // which then deletes them.
  seiten->addTab(allgemeinSeite(), "Allgemeine / Fehler Ausgaben");
  seiten->addTab(leitungsSeite(), "Leitungsausgaben");
  layout->addWidget(seiten, 1);

  txtLogTracertAusagbe_ = new LogMemo("txtLogTracertAusagbe", "Ausgabe des Tracert", this);
  txtLogTracertAusagbe_->hide();
  tracert_ = new TracertLauf(txtLogTracertAusagbe_, this);
  // Also runs when the process could not be started, so the button does not stay disabled after a
  // failure.
  connect(tracert_, &TracertLauf::beendet, this, [this] {
    cmdLogTracert_->setEnabled(true);
    emit tracertBeendet();
  });
}

// A thread that is still joinable means speichernBeendet has not run. Destroying a joinable
// std::thread would end the program, hence the join. The wait cursor must be taken back here too,
// because the posted result is dropped with the tab.
ProtokollTab::~ProtokollTab() {
  if (!speichern_.joinable()) return;
  speichern_.join();
  QApplication::restoreOverrideCursor();
}

QWidget* ProtokollTab::allgemeinSeite() {
  auto* teiler = new QSplitter(Qt::Vertical);
  teiler->setObjectName("tabAllgemeinFehler");
  memos_[core::kHauptLog] = new LogMemo("txtLog", "Hauptprotokoll", teiler);
  memos_[core::kFehlerLog] = new LogMemo("txtAusgabeFehler", "Fehlerprotokoll", teiler);
  teiler->addWidget(memos_[core::kHauptLog]);
  teiler->addWidget(memos_[core::kFehlerLog]);
  // Index 0 is the main log and 1 the error log; the stretch factors favour the main log 3 to 1
  // when the height is shared out.
  teiler->setStretchFactor(0, 3);
  teiler->setStretchFactor(1, 1);
  return teiler;
}

QWidget* ProtokollTab::leitungsSeite() {
  auto* leitungen = new QTabWidget;
  leitungen->setObjectName("tabLeitungsausgaben");
  leitungen->setAccessibleName("Leitungsausgaben");
  for (int n = 1; n <= 20; ++n) {
    const QString nummer = QString::number(n);
    memos_[n] = new LogMemo("txtAusgabeLeitung" + nummer, "Protokoll der Leitung " + nummer, leitungen);
    leitungen->addTab(memos_[n], "Leitung " + nummer);
  }
  return leitungen;
}

LogMemo* ProtokollTab::memo(int nummer) const {
  // The array has 23 places, so 1 to 22 pass. Place 0 is never filled, and the callers below
  // ignore a number that gives nullptr.
  if (nummer < 1 || nummer >= static_cast<int>(memos_.size())) return nullptr;
  return memos_[nummer];
}

void ProtokollTab::setzeProgrammSuche(services::ProgrammSuche suche) { tracert_->setzeProgrammSuche(std::move(suche)); }

void ProtokollTab::memoZeilenAnhaengen(int nummer, const QString& zeilen) {
  if (auto* m = memo(nummer)) m->zeilenAnhaengen(zeilen);
}

void ProtokollTab::memoLeeren(int nummer) {
  if (auto* m = memo(nummer)) m->leeren();
}

QString ProtokollTab::dateiDialogZeigen(const SpeicherVorgaben& v) {
  QFileDialog dialog(this, v.titel, v.ordner, v.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(v.endung);
  dialog.selectFile(v.dateiname);
  // Cancelling gives an empty text, which cmdLogSpeichernClick takes as the sign to do nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void ProtokollTab::cmdLogSpeichernClick() {
  if (speichern_.joinable()) return;
  const SpeicherVorgaben vorgaben{QString::fromStdString(core::einstellungen()->ZVRPfad),
                                  "Log Files (*.LOG);;Alle Dateien (*.*)", "log", heute(), "LOG-Files speichern"};
  const QString datei = speicherDialog_ ? speicherDialog_(vorgaben) : dateiDialogZeigen(vorgaben);
  if (datei.isEmpty()) return;

  // The appending runs on a worker thread: a debug history may be long.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  cmdLogSpeichern_->setEnabled(false);
  // The worker's last act is to post its result; the destructor joins it
  // first, so `this` outlives it, and a result posted to a closed tab is
  // dropped with the tab.
  speichern_ = std::thread([this, datei] {
    const LogsSichernErgebnis ergebnis = alleLogsSichern(datei.toStdString());
    QMetaObject::invokeMethod(this, [this, datei, ergebnis] { speichernBeendet(datei, ergebnis); },
                              Qt::QueuedConnection);
  });
}

void ProtokollTab::speichernBeendet(const QString& datei, LogsSichernErgebnis ergebnis) {
  speichern_.join();
  cmdLogSpeichern_->setEnabled(true);
  QApplication::restoreOverrideCursor();
  const bool ok = ergebnis == LogsSichernErgebnis::Gesichert;
  if (!ok) {
    core::Dialog meldung;
    meldung.art = core::Dialog::Art::Fehler;
    meldung.titel = "LOG-Files speichern";
    meldung.text = LogsSichernFehlertext(ergebnis, datei.toStdString());
    core::ereignisse()->dialog(meldung);
  }
  emit logsGespeichert(ok);
}

void ProtokollTab::cmdLogTracertClick() {
  // Disabled before the start, so that a beendet arriving during the call is not overwritten
  // afterwards. If starten refuses the host or finds no program, the button comes back at once; if
  // a trace is already running, it stays off until that one ends.
  cmdLogTracert_->setEnabled(false);
  if (!tracert_->starten(core::einstellungen()->HostName)) cmdLogTracert_->setEnabled(!tracert_->laeuft());
}

}  // namespace zelvarin::app
