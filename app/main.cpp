// zelvarin: the program. The composition root: it builds the engine's
// adapter and the main window, hands a second start's files to the running
// instance, and runs the start-up in its order (splash, window creation with
// the terms gate, the window shown, the event loop).
#include <QDir>
#include <QPointer>

#include "app/shell/Anwendung.h"
#include "app/shell/Einzelinstanz.h"
#include "app/shell/Energie.h"
#include "app/engine/EngineAdapter.h"
#include "app/shell/TfrmMain.h"
#include "app/shell/TfrmSplash.h"
#include "core/base/PasswortAblage.h"

using namespace zelvarin;

int main(int argc, char** argv) {
  app::Anwendung anwendung(argc, argv);
  QStringList dateien = anwendung.arguments().mid(1);
  if (app::Einzelinstanz::uebergeben(dateien)) return 0;

  app::TfrmSplash::Uebergabe();
  QPointer<app::TfrmSplash> splash = new app::TfrmSplash;
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  auto fertig = [&] {
    if (splash) splash->SetInitializationDone(true);
  };

  app::EngineAdapter engine;
  app::TfrmMain fenster(engine);
  app::Einzelinstanz instanz;
  QObject::connect(&instanz, &app::Einzelinstanz::dateienEmpfangen, &fenster, [&](const QStringList& d) {
    fenster.nachVorne();
    fenster.DateienUebernehmen(d);
  });
  instanz.lauschen();
  fenster.setzeKommandozeile(dateien);
  if (!fenster.FormCreate()) {
    fertig();
    return 0;
  }
  app::Energie energie([&] { fenster.StandbyBeginnt(); }, [&] { fenster.StandbyEndet(); });
  fenster.show();
  fertig();
  const int ende = anwendung.exec();
  // The last write-back's keyring work, with the window gone: briefly.
  core::PasswortAbwarten(std::chrono::seconds(2));
  return ende;
}
