// zelvarin: the program. It makes the application object and hands the raw
// command line (file names are bytes, not text) to the start-up.
#include <QMessageBox>

#include "app/shell/Anwendung.h"
#include "app/shell/Programmstart.h"

using namespace zelvarin;

int main(int argc, char** argv) {
  app::Anwendung anwendung(argc, argv);
  app::ProgrammStartOptionen optionen;
  for (int i = 1; i < argc; ++i) optionen.dateien.emplace_back(argv[i]);
  optionen.meldungZeigen = [](const std::string& text) {
    QMessageBox::warning(nullptr, "Zelvarin", QString::fromStdString(text));
  };
  return app::ProgrammStart(optionen);
}
