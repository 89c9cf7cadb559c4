// zelvarin: the program, and its composition root: it makes the application
// object, says how the engine is built (over the real lines), and hands the
// raw command line (file names are bytes, not text) to the start-up.
#include <QMessageBox>

#include "app/browser/BrowserProfil.h"
#include "app/shell/Anwendung.h"
#include "app/shell/Programmstart.h"
#include "core/run/Engine.h"
#include "lines/Leitungen.h"

using namespace zelvarin;

int main(int argc, char** argv) {
  app::BrowserSandboxVorbereiten();  // before the application object
  app::Anwendung anwendung(argc, argv);
  app::ProgrammStartOptionen optionen;
  for (int i = 1; i < argc; ++i) optionen.dateien.emplace_back(argv[i]);
  optionen.meldungZeigen = [](const std::string& text) {
    QMessageBox::warning(nullptr, "Zelvarin", QString::fromStdString(text));
  };
  optionen.engineBauen = [](std::shared_ptr<core::Ereignisse> ereignisse, core::LaufUmgebung umgebung) {
    return std::make_unique<core::Engine>(std::move(ereignisse), std::make_unique<lines::Leitungen>(),
                                          std::move(umgebung));
  };
  return app::ProgrammStart(optionen);
}
