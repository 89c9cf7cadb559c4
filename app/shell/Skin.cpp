/*
 * Loads the style sheet named in the settings and sets it on the application, or falls back to
 * Fusion.
 */
#include "app/shell/Skin.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "core/base/Einstellungen.h"
#include "platform/text.h"

namespace zelvarin::app {

bool SkinAnwenden(const std::filesystem::path& appVerzeichnis) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  // The name becomes a file name: no separators, no "..".
  const auto name = platform::NamensteilBereinigen(core::einstellungen()->Style + ".qss");
  QString blatt;
  if (name) {
    QFile datei(QString::fromStdString((appVerzeichnis / "Skins" / *name).string()));
    if (datei.open(QIODevice::ReadOnly)) blatt = QString::fromUtf8(datei.readAll());
  }
  // An unusable name, an unreadable file and an empty sheet all end here.
  if (blatt.isEmpty()) {
    if (auto* fusion = QStyleFactory::create("Fusion")) app->setStyle(fusion);
    // Clears the sheet of a skin applied earlier, which would otherwise keep styling the widgets.
    app->setStyleSheet({});
    return false;
  }
  app->setStyleSheet(blatt);
  return true;
}

}  // namespace zelvarin::app
