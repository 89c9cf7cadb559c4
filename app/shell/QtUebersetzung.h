#pragma once
// Qt's own texts in German (the buttons of message boxes, the file dialogs,
// the context menus of edits): Qt's German catalog from its translations
// folder (Debian: qt6-translations-l10n). The program's own texts are German
// already. Called once on the GUI thread, after the application object.
#include <QString>

namespace zelvarin::app {

// Installs the catalog in the running application; false when it is not
// there (Qt's texts stay English).
bool QtTexteDeutschLaden();

// The folder the catalog is looked for in.
QString QtUebersetzungsOrdner();

}  // namespace zelvarin::app
