#pragma once
// The tab "Link Liste": the side bar of link groups, the address box and the
// browser. The link list of the side bar is not part of this version. GUI
// thread only.
#include <QString>
#include <QWidget>

class QComboBox;

namespace zelvarin::app {

class BrowserTab;

class LinkListeTab : public QWidget {
  Q_OBJECT
 public:
  explicit LinkListeTab(QWidget* eltern = nullptr);
  BrowserTab* browser() const { return browser_; }
  // Puts `adresse` into the address box and loads the box's text into the
  // browser; false when that is no address the browser can load.
  bool adresseLaden(const QString& adresse);

 private:
  BrowserTab* browser_;
  QComboBox* adresse_ = nullptr;
};

}  // namespace zelvarin::app
