// zelvarin-gui-schluesselbund: how late the GUI thread's event loop gets
// while the keyring takes long to answer. A private session bus carries a
// stand-in Secret Service that answers every call only after the given
// delay (as a locked keyring with a pending unlock prompt does); the
// program's own window (offscreen platform) starts, reads the password at
// its creation, and one second later the user leaves the tool bar's
// password field with a new password, which the window stores. A 10 ms
// timer of the GUI thread records how late each tick comes, until the
// keyring work is done.
//
//   zelvarin-gui-schluesselbund [--delay-ms 10000] [--on-gui-thread]
//
// --on-gui-thread asks the keyring once directly on the GUI thread instead,
// as the window did before it left that to the keyring's worker: the probe
// then shows the whole delay.
//
// Prints one line
//   delay_ms=D keyring_s=K lag_median_ms=A lag_p99_ms=B lag_max_ms=C ticks=T calls=N
// where keyring_s is the time from the window's creation until the keyring
// work (read and store) was done; the probe starts once the window is shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/engine/EngineAdapter.h"
#include "bench/GuiVerspaetung.h"
#include "app/shell/Hauptleiste.h"
#include "app/shell/TfrmMain.h"
#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "platform/registry.h"
#include "platform/secrets.h"
#include "support/LangsamerSecretService.h"
#include "support/PrivaterBus.h"
#include "support/TempDir.h"

using namespace zelvarin;

int main(int argc, char** argv) {
  int verzoegerung = 10000;
  bool aufGuiThread = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--delay-ms" && i + 1 < argc) verzoegerung = std::atoi(argv[++i]);
    else if (a == "--on-gui-thread") aufGuiThread = true;
    else {
      std::cerr << "usage: zelvarin-gui-schluesselbund [--delay-ms 10000] [--on-gui-thread]\n";
      return 2;
    }
  }

  test::ScopedHome home;
  test::PrivaterBus bus;
  test::ScopedEnv adresse("DBUS_SESSION_BUS_ADDRESS", bus.adresse().c_str());
  test::ScopedEnv laufzeit("XDG_RUNTIME_DIR", bus.ordner().c_str());
  test::LangsamerSecretService dienst(bus.adresse(), std::chrono::milliseconds(verzoegerung));
  if (!dienst.bereit()) {
    std::cerr << "zelvarin-gui-schluesselbund: the stand-in Secret Service did not get its name\n";
    return 2;
  }
  platform::setzeSchluesselbund(nullptr);  // the session's keyring: the stand-in
  platform::RegSchreiben(platform::kSchluesselSettings, "Disclaimer", "yes");
  platform::RegSchreiben(platform::kSchluesselSettings, "TarifWebHost", "127.0.0.1:1");
  platform::RegSchreiben(platform::kSchluesselSettings, "VolumenWebHost", "127.0.0.1:1");

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication anwendung(argc, argv);
  bench::GuiVerspaetung verspaetung;
  QElapsedTimer gesamt;

  app::EngineAdapter engine;
  app::TfrmMain fenster(engine);
  fenster.rueckfragen.jaNein = [](const QString&) { return true; };
  fenster.rueckfragen.information = [](const QString&) {};
  gesamt.start();
  if (!fenster.FormCreate()) return 2;
  fenster.show();
  // The creation itself (file types, folders) is the start-up's figure; the
  // probe covers what follows, the keyring's read included.
  verspaetung.starten();

  QTimer::singleShot(1000, &fenster, [&] {
    if (aufGuiThread) {
      platform::schluesselbund()->lesen(core::kPasswortImSchluesselbund);
      return;
    }
    auto* feld = fenster.hauptleiste()->passwort();
    feld->setText("neues passwort");
    emit feld->editingFinished();
  });
  double keyringSekunden = 0;
  QTimer fertig;
  fertig.setInterval(50);
  QObject::connect(&fertig, &QTimer::timeout, [&] {
    const bool erledigt = gesamt.elapsed() > 1500 && core::PasswortAbwarten(std::chrono::milliseconds(0));
    if (!erledigt && gesamt.elapsed() < 120000) return;
    keyringSekunden = static_cast<double>(gesamt.elapsed()) / 1e3;
    QCoreApplication::exit(0);
  });
  fertig.start();
  anwendung.exec();
  verspaetung.anhalten();

  std::printf("delay_ms=%d keyring_s=%.2f lag_median_ms=%.2f lag_p99_ms=%.2f lag_max_ms=%.2f ticks=%zu calls=%d\n",
              verzoegerung, keyringSekunden, verspaetung.quantil(0.5), verspaetung.quantil(0.99),
              verspaetung.quantil(1.0), verspaetung.werte().size(), dienst.anfragen());
  return 0;
}
