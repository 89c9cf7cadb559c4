/*
 * Creates each control with its parent and passes widgets through benennen, the one place that
 * sets their object name and accessible name. Actions are no widgets, so neueAktion sets only
 * their object name, and leistenKnopf names the button once the toolbar has made it.
 */
#include "app/widgets/Steuerelemente.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace zelvarin::app {

namespace {
// Drops the mnemonic mark, so "&Laden" becomes the accessible name "Laden".
QString ohneKuerzel(QString text) { return text.remove('&'); }
}  // namespace

void benennen(QWidget* w, const QString& name, const QString& beschreibung) {
  w->setObjectName(name);
  w->setAccessibleName(beschreibung.isEmpty() ? name : ohneKuerzel(beschreibung));
}

QToolButton* neuerKnopf(QWidget* eltern, const QString& name, const QString& text, const QString& hinweis) {
  auto* k = new QToolButton(eltern);
  k->setText(text);
  k->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (!hinweis.isEmpty()) k->setToolTip(hinweis);
  // A button without text is named by its hint; without either, benennen falls back to the object
  // name.
  benennen(k, name, text.isEmpty() ? hinweis : text);
  return k;
}

QAction* neueAktion(QWidget* eltern, const QString& name, const QString& text, const QString& hinweis) {
  auto* a = new QAction(text, eltern);
  a->setObjectName(name);
  if (!hinweis.isEmpty()) a->setToolTip(hinweis);
  return a;
}

QToolButton* leistenKnopf(QToolBar* leiste, QAction* aktion) {
  leiste->addAction(aktion);
  auto* k = qobject_cast<QToolButton*>(leiste->widgetForAction(aktion));
  // The cast gives null when the toolbar shows something other than a QToolButton for the action;
  // the caller then gets null too.
  if (k) {
    const QString text = aktion->text().isEmpty() ? aktion->toolTip() : aktion->text();
    benennen(k, aktion->objectName(), text);
  }
  return k;
}

QLineEdit* neuesFeld(QWidget* eltern, const QString& name, const QString& hinweis) {
  auto* f = new QLineEdit(eltern);
  if (!hinweis.isEmpty()) f->setToolTip(hinweis);
  benennen(f, name, hinweis);
  return f;
}

QPlainTextEdit* neuesMemo(QWidget* eltern, const QString& name, const QString& beschreibung) {
  auto* m = new QPlainTextEdit(eltern);
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  benennen(m, name, beschreibung);
  return m;
}

QLabel* neuesLabel(QWidget* eltern, const QString& name, const QString& text) {
  auto* l = new QLabel(text, eltern);
  benennen(l, name, text);
  return l;
}

}  // namespace zelvarin::app
