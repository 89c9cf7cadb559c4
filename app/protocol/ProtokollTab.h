#pragma once
// The tab "Protokoll": the main log, the error log and the 20 line logs, each
// a read-only memo, with the save and trace-route buttons. The memos get their
// lines from the log writers through the window (queued). GUI thread only.
#include <array>

#include <QWidget>

class QPlainTextEdit;
class QTabWidget;

namespace zelvarin::app {

class ProtokollTab : public QWidget {
  Q_OBJECT
 public:
  explicit ProtokollTab(QWidget* eltern = nullptr);
  // Memo by the log writers' numbers: 1..20 the lines, 21 main, 22 error;
  // nullptr for any other number.
  QPlainTextEdit* memo(int nummer) const;

 private:
  std::array<QPlainTextEdit*, 23> memos_{};
};

}  // namespace zelvarin::app
