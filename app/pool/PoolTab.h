#pragma once
// The sub-tab "NZB-Pool Suchmaschine": the pool list, day and total search,
// ratings, upload and the add-pool panel. The pool transfers are not part of
// this version; the controls exist and say so. GUI thread only.
#include <QWidget>

namespace zelvarin::app {

class PoolTab : public QWidget {
  Q_OBJECT
 public:
  explicit PoolTab(QWidget* eltern = nullptr);
};

}  // namespace zelvarin::app
