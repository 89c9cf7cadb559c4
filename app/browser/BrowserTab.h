#pragma once
// A browser tab's frame: its tool bar (back, forward, stop, refresh, the
// reconnect button and tab-specific extras) above the browser's window. The
// embedded browser itself is not part of this version: the window shows a
// line saying so, and the buttons load nothing. GUI thread only.
#include <QString>
#include <QWidget>

class QToolBar;
class QToolButton;

namespace zelvarin::app {

struct BrowserTabNamen {
  QString zurueck, vor, abbrechen, aktualisieren;  // navigation buttons
  QString verbinden, verbindenHinweis;             // reconnect button (may be empty)
  QString fenster;                                 // the browser's window
  QString fortschritt;                             // the loading indicator
  QString funktion;                                // what the tab offers, for the "not yet" line
};

class BrowserTab : public QWidget {
  Q_OBJECT
 public:
  BrowserTab(const BrowserTabNamen& namen, QWidget* eltern = nullptr);
  QToolBar* leiste() const { return leiste_; }
  QWidget* fenster() const { return fenster_; }
  // Adds a button to the tool bar (the support tab's homepage button).
  QToolButton* knopfHinzufuegen(const QString& name, const QString& hinweis);

 private:
  QToolBar* leiste_;
  QWidget* fenster_;
  QString funktion_;
};

}  // namespace zelvarin::app
