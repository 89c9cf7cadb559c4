#pragma once
// The tab "Protokoll": the tool bar `tbrLogfenster` with saving all logs
// (`cmdLogSpeichern`) and the trace route to the news host (`cmdLogTracert`),
// the main log `txtLog` and the error log `txtAusgabeFehler` on the sub-tab
// "Allgemeine / Fehler Ausgaben", and the line logs `txtAusgabeLeitung1` to
// `txtAusgabeLeitung20` on "Leitungsausgaben".
//
// GUI thread only. The main window routes the engine's memo calls
// (core::Ereignisse::memoZeile / memoLeeren, which may come from any thread)
// here with queued calls or queued connections to `memoZeilenAnhaengen` and
// `memoLeeren`, by the log writers' numbers: 1..20 the lines, 21 main, 22
// error. The tab writes its own log lines through core's writers
// (core::HauptLogZeile), so they reach its memos the same way.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <thread>

#include "app/protocol/LogsSichern.h"
#include "services/TracertBefehl.h"

class QToolButton;

namespace zelvarin::app {

class LogMemo;
class TracertLauf;

class ProtokollTab : public QWidget {
  Q_OBJECT
 public:
  // What the save dialog is prepared with.
  struct SpeicherVorgaben {
    QString ordner;     // the initial folder
    QString filter;     // Qt's form: "Text (*.a);;Text (*.b)"
    QString endung;     // default extension, without the dot
    QString dateiname;  // the proposed name
    QString titel;
  };
  // Shows the save dialog; the chosen file, or an empty text when cancelled.
  using SpeicherDialog = std::function<QString(const SpeicherVorgaben&)>;

  explicit ProtokollTab(QWidget* eltern = nullptr);
  // Waits for a save in progress and kills a running trace route.
  ~ProtokollTab() override;

  // The memo of a log number (1..20, 21 main, 22 error); nullptr otherwise.
  LogMemo* memo(int nummer) const;

  // The main window hands its shared save dialog; by default the tab shows a
  // file dialog of its own.
  void setzeSpeicherDialog(SpeicherDialog dialog) { speicherDialog_ = std::move(dialog); }
  // Where the trace-route program is looked for (tests hand a fake one).
  void setzeProgrammSuche(services::ProgrammSuche suche);

 public slots:
  // Appends one or more lines ("\n" between them) to memo `nummer`.
  void memoZeilenAnhaengen(int nummer, const QString& zeilen);
  void memoLeeren(int nummer);

  void cmdLogSpeichernClick();
  void cmdLogTracertClick();

 signals:
  // A save has ended; false when the file could not be written (the user
  // has been told).
  void logsGespeichert(bool ok);
  // A trace route has ended and its lines are logged, or it failed to start.
  void tracertBeendet();

 private:
  QWidget* allgemeinSeite();
  QWidget* leitungsSeite();
  QString dateiDialogZeigen(const SpeicherVorgaben& v);
  void speichernBeendet(const QString& datei, LogsSichernErgebnis ergebnis);

  std::array<LogMemo*, 23> memos_{};  // index = log number
  QToolButton* cmdLogSpeichern_ = nullptr;
  QToolButton* cmdLogTracert_ = nullptr;
  LogMemo* txtLogTracertAusagbe_ = nullptr;
  TracertLauf* tracert_ = nullptr;
  SpeicherDialog speicherDialog_;
  std::thread speichern_;  // the save in progress, joined when it has reported
};

}  // namespace zelvarin::app
