#include "app/shell/QtUebersetzung.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelvarin::app {

QString QtUebersetzungsOrdner() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool QtTexteDeutschLaden() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  // "qtbase" holds the widgets' texts; it is what the meta catalog "qt"
  // names first, without the modules this program does not use.
  auto* katalog = new QTranslator(app);
  if (!katalog->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_", QtUebersetzungsOrdner()) ||
      !QCoreApplication::installTranslator(katalog)) {
    delete katalog;
    return false;
  }
  return true;
}

}  // namespace zelvarin::app
