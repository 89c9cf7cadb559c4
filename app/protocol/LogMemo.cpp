#include "app/protocol/LogMemo.h"

#include <QFontDatabase>
#include <QScrollBar>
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

void LogMemo::zeilenAnhaengen(const QString& zeilen) {
  const int seitlich = horizontalScrollBar()->value();
  appendPlainText(zeilen);
  horizontalScrollBar()->setValue(seitlich);
}

void LogMemo::showEvent(QShowEvent* ereignis) {
  const int seitlich = horizontalScrollBar()->value();
  QPlainTextEdit::showEvent(ereignis);
  horizontalScrollBar()->setValue(seitlich);
}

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
