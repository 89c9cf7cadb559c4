/*
 * Hands out one browser profile to its callers and creates it, with its storage folders, when
 * nobody holds one.
 */
#include "app/browser/BrowserProfil.h"

#include <unistd.h>

#include <QString>
#include <QWebEngineProfile>

#include <cstdlib>

#include "platform/system.h"

namespace zelvarin::app {

void BrowserSandboxVorbereiten() {
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

std::shared_ptr<QWebEngineProfile> BrowserProfil() {
  // Weak, so this variable keeps no profile alive: once the last holder lets go it is destroyed,
  // and the next call builds a new one.
  static std::weak_ptr<QWebEngineProfile> gemeinsam;
  if (auto profil = gemeinsam.lock()) return profil;
  BrowserSandboxVorbereiten();
  const auto ordner = platform::datenOrdner() / "Zelvarin" / "Browser";
  auto profil = std::make_shared<QWebEngineProfile>(QStringLiteral("Zelvarin"));
  profil->setPersistentStoragePath(QString::fromStdString((ordner / "Speicher").string()));
  profil->setCachePath(QString::fromStdString((ordner / "Cache").string()));
  profil->setDownloadPath(QString());
  gemeinsam = profil;
  return profil;
}

}  // namespace zelvarin::app
