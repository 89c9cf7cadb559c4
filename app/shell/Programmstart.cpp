#include "app/shell/Programmstart.h"

#include <QApplication>
#include <QPointer>

#include <exception>

#include "app/engine/EngineAdapter.h"
#include "app/shell/Einzelinstanz.h"
#include "app/shell/Energie.h"
#include "app/shell/TfrmMain.h"
#include "app/shell/TfrmSplash.h"
#include "core/base/Logging.h"
#include "core/base/PasswortAblage.h"
#include "platform/system.h"

namespace zelvarin::app {

namespace {

// Lets the window go from the hand-over before it is destroyed: files of
// later starts are then refused, not lost.
struct EmpfaengerFreigabe {
  Einzelinstanz& instanz;
  ~EmpfaengerFreigabe() {
    instanz.setzeEmpfaenger([](const Einzelinstanz::Dateien&) { return std::size_t{0}; });
  }
};

std::size_t nichtLeere(const std::vector<std::filesystem::path>& dateien) {
  std::size_t n = 0;
  for (const auto& d : dateien) n += d.empty() ? 0 : 1;
  return n;
}

}  // namespace

int ProgrammStart(const ProgrammStartOptionen& o) {
  std::string ordnerFehler;
  const auto ordner = platform::laufzeitOrdner(&ordnerFehler);
  if (!ordner) {
    o.meldungZeigen("Zelvarin kann nicht gestartet werden. " + ordnerFehler);
    return 1;
  }
  Einzelinstanz instanz(*ordner);
  const Einzelinstanz::Start start = instanz.starten(o.dateien);
  if (start.rolle != Einzelinstanz::Rolle::Erste) {
    if (const auto meldung = Einzelinstanz::meldung(start, nichtLeere(o.dateien))) {
      o.meldungZeigen(*meldung);
      return 1;
    }
    return 0;
  }

  TfrmSplash::Uebergabe();
  QPointer<TfrmSplash> splash = new TfrmSplash;
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  auto fertig = [&] {
    if (splash) splash->SetInitializationDone(true);
  };
  try {
    EngineAdapter engine = o.engineBauen ? EngineAdapter(o.engineBauen) : EngineAdapter();
    TfrmMain fenster(engine);
    if (o.fensterAngelegt) o.fensterAngelegt(fenster);
    EmpfaengerFreigabe freigabe{instanz};
    instanz.setzeEmpfaenger([&fenster](const Einzelinstanz::Dateien& d) { return fenster.UebergabeEmpfangen(d); });
    fenster.setzeKommandozeile(o.dateien);
    if (!fenster.FormCreate()) {
      fertig();
      return 0;
    }
    if (!start.fehler.empty()) core::HauptLogZeile(start.fehler);
    // The update check runs before the event loop, with the splash up; when
    // it started the updater for a new program or skins, the program ends.
    if (fenster.OnlineUpdate([&] {
          if (splash) splash->hide();
        })) {
      fertig();
      return 0;
    }
    Energie energie([&] { fenster.StandbyBeginnt(); }, [&] { fenster.StandbyEndet(); });
    fenster.show();
    fertig();
    const int ende = QApplication::exec();
    // The last write-back's keyring work, with the window gone: briefly.
    core::PasswortAbwarten(std::chrono::seconds(2));
    return ende;
  } catch (const std::exception& e) {
    try {
      fertig();
    } catch (...) {
      // The splash may be half gone; the start ends either way.
    }
    if (core::LogVerzeichnis().empty())
      core::setzeLogVerzeichnis(platform::datenOrdner() / "Zelvarin" / "LogDaten");
    const std::string text =
        std::string("Beim Start von Zelvarin ist ein Fehler aufgetreten; das Programm wird beendet: ") + e.what();
    core::HauptLogZeile(text);
    o.meldungZeigen(text);
    return 1;
  }
}

}  // namespace zelvarin::app
