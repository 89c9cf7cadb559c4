#include "app/shell/Anwendung.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/shell/QtUebersetzung.h"
#include "core/base/Logging.h"

namespace zelvarin::app {

namespace {
// __cxa_demangle returns a malloc'ed buffer, hence std::free as deleter. If it fails, the raw type
// name is used.
std::string lesbar(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> s(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && s ? std::string(s.get()) : std::string(name);
}
}  // namespace

Anwendung::Anwendung(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Zelvarin");
  setQuitOnLastWindowClosed(true);
  // Without the catalog Qt's own buttons and dialogs stay English.
  QtTexteDeutschLaden();
}

std::string FehlerDebugText(const std::string& sender, const std::string& klasse, const std::string& meldung) {
  std::string text = "Fehler Debug LOG : ";
  if (!sender.empty()) text += "In der Klasse " + sender + " ist der folgende Fehler aufgetreten: ";
  return text + klasse + " -> " + meldung;
}

bool Anwendung::notify(QObject* empfaenger, QEvent* ereignis) {
  try {
    return QApplication::notify(empfaenger, ereignis);
  } catch (const std::exception& e) {
    // Qt's class name of the receiver; without a receiver it is empty and FehlerDebugText() leaves
    // that part out.
    const std::string sender = empfaenger ? empfaenger->metaObject()->className() : "";
    core::FehlerMelden(FehlerDebugText(sender, lesbar(typeid(e).name()), e.what()));
    core::FehlerMelden("");
  }
  // Tells Qt that the event was not handled. Exceptions not derived from std::exception still pass
  // through.
  return false;
}

}  // namespace zelvarin::app
