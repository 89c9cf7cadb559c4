#pragma once
// Small builders for the window's controls: each gets its control name as
// object name and an accessible name (its caption, or its hint when it has
// no caption), so tests and assistive tools find it. GUI thread only; the
// parent owns what is built.
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace zelvarin::app {

QToolButton* neuerKnopf(QWidget* eltern, const QString& name, const QString& text, const QString& hinweis = {});
QAction* neueAktion(QWidget* eltern, const QString& name, const QString& text, const QString& hinweis = {});
QLineEdit* neuesFeld(QWidget* eltern, const QString& name, const QString& hinweis = {});
QPlainTextEdit* neuesMemo(QWidget* eltern, const QString& name, const QString& beschreibung);
QLabel* neuesLabel(QWidget* eltern, const QString& name, const QString& text);
// Any other widget: object name and accessible name.
void benennen(QWidget* w, const QString& name, const QString& beschreibung);
// A tool-bar button for `aktion`, named like the action, so the button itself
// carries the control name the enable groups switch.
QToolButton* leistenKnopf(QToolBar* leiste, QAction* aktion);

}  // namespace zelvarin::app
