#include "app/shell/UpdateLauf.h"

#include "app/widgets/AufGuiWarten.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <thread>

namespace zelvarin::app {
namespace {

// Forwards every call of the check to the GUI thread and waits for it there.
class GuiDialog final : public services::OnlineUpdateDialog {
 public:
  GuiDialog(GuiAusfuehrer* gui, const UpdateOberflaeche& o) : gui_(gui), o_(o) {}

  void status(const std::string& text) override {
    aufGui([&] {
      if (o_.status) o_.status(text);
    });
  }
  void splashVerbergen() override {
    aufGui([&] {
      if (o_.splashVerbergen) o_.splashVerbergen();
    });
  }
  void meldung(Art art, const std::string& titel, const std::string& text) override {
    core::Dialog d;
    d.art = art == Art::Fehler ? core::Dialog::Art::Fehler : core::Dialog::Art::Information;
    d.titel = titel;
    d.text = text;
    aufGui([&] { o_.dialog(d); });
  }
  bool frage(const std::string& titel, const std::string& text) override {
    core::Dialog d;
    d.art = core::Dialog::Art::Frage;
    d.titel = titel;
    d.text = text;
    d.knoepfe = {core::Knopf::Ja, core::Knopf::Nein};
    d.standard = core::Knopf::Nein;
    core::Knopf antwort = core::Knopf::Nein;
    aufGui([&] { antwort = o_.dialog(d); });
    return antwort == core::Knopf::Ja;
  }

 private:
  template <class F>
  void aufGui(F&& f) {
    gui_->warten(std::forward<F>(f));
  }
  GuiAusfuehrer* gui_;
  const UpdateOberflaeche& o_;
};

}  // namespace

services::OnlineUpdateErgebnis OnlineUpdateAusfuehren(const services::OnlineUpdateUmgebung& umgebung,
                                                      const UpdateOberflaeche& oberflaeche) {
  GuiAusfuehrer gui;  // lives on this (the GUI) thread: the worker's calls run here
  GuiDialog dialog(&gui, oberflaeche);
  QEventLoop schleife;
  services::OnlineUpdateErgebnis ergebnis;
  services::OnlineUpdateUmgebung u = umgebung;
  if (oberflaeche.starten)
    u.starten = [&](const std::filesystem::path& programm, const std::vector<std::string>& argumente) {
      QStringList liste;
      for (const auto& a : argumente) liste << QString::fromStdString(a);
      bool ok = false;
      gui.warten([&] { ok = oberflaeche.starten(QString::fromStdString(programm.string()), liste); });
      return ok;
    };
  std::atomic<bool> fertig{false};
  std::thread arbeiter([&] {
    ergebnis = services::OnlineUpdate(u, dialog);
    fertig = true;
    gui.spaeter([&schleife] { schleife.quit(); });
  });
  schleife.exec();
  // A quit of the whole program ends every event loop, this one too; the
  // worker may still wait for an answer shown on this thread.
  while (!fertig) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  arbeiter.join();
  return ergebnis;
}

}  // namespace zelvarin::app
