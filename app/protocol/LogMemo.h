#pragma once
// One log memo of the protocol tab (main log, error log or a line log): read
// only, without undo, lines appended at the end. The log writers decide what
// a memo holds (its limit empties it); the memo only shows.
//
// GUI thread only. Another thread reaches it through queued calls of its
// invokable methods, e.g.
//   QMetaObject::invokeMethod(memo, "zeilenAnhaengen", Qt::QueuedConnection,
//                             Q_ARG(QString, zeilen));
#include <QPlainTextEdit>
#include <QString>

namespace zelvarin::app {

class LogMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  // `name` is the object name (the control's name), `beschreibung` the
  // accessible name.
  LogMemo(const QString& name, const QString& beschreibung, QWidget* eltern = nullptr);

  // One or more finished lines, separated by "\n".
  Q_INVOKABLE void zeilenAnhaengen(const QString& zeilen);
  Q_INVOKABLE void leeren();
  // The lines the memo holds, in order.
  QStringList zeilen() const;

 protected:
  // Appending and the first show follow the text cursor, which sits at the
  // end of the newest line; both keep the view's sideways position, so long
  // lines never push the lines' beginnings (their times) out of view.
  void showEvent(QShowEvent* ereignis) override;
};

}  // namespace zelvarin::app
