#pragma once
// How the settings dialog names its controls: the object name is the
// control's name, the accessible name says what it edits. GUI thread only.
#include <QCheckBox>
#include <QLineEdit>
#include <QString>

namespace zelvarin::app::settings {

template <class W>
W* benannt(W* w, const char* name, const QString& zugang) {
  w->setObjectName(name);
  w->setAccessibleName(zugang);
  return w;
}

// A caption without its trailing " :", as screen readers should say it.
inline QString ohneDoppelpunkt(QString s) {
  s.remove('&');
  if (s.endsWith(" :")) s.chop(2);
  return s;
}

inline QCheckBox* kasten(const char* name, const QString& text) {
  return benannt(new QCheckBox(text), name, ohneDoppelpunkt(text));
}

inline QLineEdit* feld(const char* name, const QString& zugang, bool passwort = false) {
  auto* e = benannt(new QLineEdit, name, zugang);
  if (passwort) e->setEchoMode(QLineEdit::Password);
  return e;
}

// Password edits show "*" whatever the style's own mask character is.
inline void sternchen(QLineEdit* e) { e->setStyleSheet("QLineEdit { lineedit-password-character: 42; }"); }

}  // namespace zelvarin::app::settings
