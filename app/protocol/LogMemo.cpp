/*
 * Sets up a read-only, unwrapped, fixed-width text view and treats its text blocks as log lines.
 * Appending turns each "\n" into a new block, and zeilen walks the same blocks to give the lines
 * back.
 */
#include "app/protocol/LogMemo.h"

#include <QFontDatabase>
#include <QTextBlock>

namespace zelvarin::app {

LogMemo::LogMemo(const QString& name, const QString& beschreibung, QWidget* eltern) : QPlainTextEdit(eltern) {
  setObjectName(name);
  setAccessibleName(beschreibung);
  setReadOnly(true);
  setUndoRedoEnabled(false);  // a log of thousands of lines needs no undo history
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void LogMemo::zeilenAnhaengen(const QString& zeilen) { appendPlainText(zeilen); }

void LogMemo::leeren() { clear(); }

QStringList LogMemo::zeilen() const {
  QStringList liste;
  // An empty document still has one empty block, which would otherwise come back as one empty
  // line.
  if (document()->isEmpty()) return liste;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) liste << b.text();
  return liste;
}

}  // namespace zelvarin::app
