#pragma once
// The tab "Link Liste": the side bar of link groups and its browser. The
// link list and its browser are not part of this version. GUI thread only.
#include <QWidget>

namespace zelvarin::app {

class LinkListeTab : public QWidget {
  Q_OBJECT
 public:
  explicit LinkListeTab(QWidget* eltern = nullptr);
};

}  // namespace zelvarin::app
