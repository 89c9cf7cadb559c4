#include "app/browser/BrowserSeite.h"

#include <QWebEngineNewWindowRequest>

namespace zelvarin::app {

BrowserSeite::BrowserSeite(QWebEngineProfile* profil, QObject* eltern) : QWebEnginePage(profil, eltern) {
  // Not taking the request leaves no second window; the address opens here.
  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& anfrage) { load(anfrage.requestedUrl()); });
}

void BrowserSeite::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

}  // namespace zelvarin::app
