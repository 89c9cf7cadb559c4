#pragma once
// The tab "Newsreader": server choice, group and article trees, post text.
// Reading and posting are not part of this version. GUI thread only.
#include <QWidget>

class QComboBox;
class QTreeWidget;

namespace zelvarin::app {

class NewsreaderTab : public QWidget {
  Q_OBJECT
 public:
  explicit NewsreaderTab(QWidget* eltern = nullptr);
  QComboBox* serverAuswahl() const { return server_; }
  QTreeWidget* artikelBaum() const { return artikel_; }

 private:
  QComboBox* server_;
  QTreeWidget* artikel_;
};

}  // namespace zelvarin::app
