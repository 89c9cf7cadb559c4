#pragma once
// The page of a browser tab: a pop-up or a link to a new window opens in the
// same tab (the program has no browser windows of its own), and the pages'
// script messages, which name their addresses, stay out of the program's
// output (the ticket page's address carries the account). GUI thread only.
#include <QWebEnginePage>

namespace zelvarin::app {

class BrowserSeite : public QWebEnginePage {
  Q_OBJECT
 public:
  BrowserSeite(QWebEngineProfile* profil, QObject* eltern);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel stufe, const QString& text, int zeile,
                                const QString& quelle) override;
};

}  // namespace zelvarin::app
