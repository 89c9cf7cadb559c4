#pragma once
// The application object with the last-chance handler: an exception that no
// handler caught is written to the status bar and the error log as
// "Fehler Debug LOG : ..." and the program goes on. GUI thread.
#include <QApplication>

namespace zelvarin::app {

class Anwendung : public QApplication {
  Q_OBJECT
 public:
  Anwendung(int& argc, char** argv);
  bool notify(QObject* empfaenger, QEvent* ereignis) override;
};

// The text of the last-chance handler for an exception of class `klasse`
// with `meldung`, raised while `sender` (may be empty) handled an event.
std::string FehlerDebugText(const std::string& sender, const std::string& klasse, const std::string& meldung);

}  // namespace zelvarin::app
