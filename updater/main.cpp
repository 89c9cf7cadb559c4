// Updater: brings the installation beside it up to date from the update
// server and starts the main program again when it replaced it.
#include <QApplication>

#include "platform/system.h"
#include "updater/TfrmUpdater.h"

int main(int argc, char** argv) {
  QApplication anwendung(argc, argv);
  QApplication::setApplicationName("Zelvarin Updater");
  std::vector<std::string> argumente;
  for (int i = 1; i < argc; ++i) argumente.emplace_back(argv[i]);
  zelvarin::updater::TfrmUpdater fenster(zelvarin::platform::programmOrdner(), argumente);
  // Centred on the screen.
  fenster.show();
  if (!fenster.FormShow()) return 0;
  return anwendung.exec();
}
