#pragma once
// A main window over a fresh settings store and data folder: the store
// values a test needs are written before the window's creation loads them;
// every question of the window and the engine is answered by the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "support/QtUmgebung.h"
#include "app/engine/EngineAdapter.h"
#include "app/shell/TfrmLizenz.h"
#include "app/shell/TfrmMain.h"
#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "core/base/Logging.h"
#include "platform/registry.h"
#include "services/NzbPoolKonten.h"
#include "support/TempDir.h"

namespace zelvarin::test {

class Fensterfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core::setzeEinstellungen(core::Einstellungen{});
    core::LogsZuruecksetzen();
    ::chmod(home_.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", home_.path().c_str(), 1);
    setze(platform::kSchluesselVerzeichnis, "ZVR-Pfad", (home_.path() / "zvr").string() + "/");
    std::filesystem::create_directories(home_.path() / "zvr");
    setze(platform::kSchluesselVerzeichnis, "NZB-Pfad", (home_.path() / "nzb").string() + "/");
    // The window's tariff queries stay on this machine: a closed port
    // refuses them at once unless a test serves them.
    einstellung("TarifWebHost", "127.0.0.1:1");
    einstellung("VolumenWebHost", "127.0.0.1:1");
    // The browser tabs' pages have no address, so no browser starts unless
    // a test gives one.
    for (const char* seite : {"SeiteForum", "SeiteMarkeA", "SeiteMarkeBChat", "SeiteTicket", "SeiteMarkeBSupport",
                              "SeiteSuche", "SeiteLinkListe", "SeiteShopTicket", "SeiteMarkeBAnmelden"})
      einstellung(seite, "");
    // The link list's side bar, filled by the beginner connect, asks a
    // closed port on this machine.
    setze(services::kSchluesselNzbPool, "LinkHost", "127.0.0.1");
  }
  void TearDown() override {
    fenster_.reset();
    engine_.reset();
    // The keyring's worker ends what a load or save queued before this
    // home and its store go away.
    EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));
    core::setzeEinstellungen(core::Einstellungen{});
    core::setzeLogVerzeichnis({});
    core::LogsZuruecksetzen();
  }
  static void setze(std::string_view schluessel, std::string_view name, std::string_view wert) {
    platform::RegSchreiben(schluessel, name, wert);
  }
  static void einstellung(std::string_view name, std::string_view wert) {
    setze(platform::kSchluesselSettings, name, wert);
  }

  // The window, not yet created; the terms are accepted unless a test says
  // otherwise, and the close questions get `antwortJa`.
  app::TfrmMain& fenster() {
    if (fenster_) return *fenster_;
    engine_ = std::make_unique<app::EngineAdapter>(leitungen_);
    fenster_ = std::make_unique<app::TfrmMain>(*engine_);
    fenster_->rueckfragen.lizenz = [this](app::Programmzustand& z) {
      ++lizenzGezeigt_;
      app::TfrmLizenz dialog(z);
      dialog.findChild<QPushButton*>(lizenzAnnehmen_ ? "cmdEinverstanden" : "cmdAblehnen")->click();
      return true;
    };
    fenster_->rueckfragen.jaNein = [this](const QString& frage) {
      fragen_.push_back(frage.toStdString());
      return antwortJa_;
    };
    fenster_->rueckfragen.information = [this](const QString& t) { fragen_.push_back(t.toStdString()); };
    fenster_->rueckfragen.melden = [this](QMessageBox::Icon, const QString& t) { fragen_.push_back(t.toStdString()); };
    engine_->setzeDialogAntwort([this](const core::Dialog& d) {
      dialoge_.push_back(d.text);
      return d.standard;
    });
    return *fenster_;
  }
  template <typename T>
  T* kind(const char* name) {
    return fenster().findChild<T*>(name);
  }

  ScopedHome home_;
  lines::LeitungenOptionen leitungen_;
  std::unique_ptr<app::EngineAdapter> engine_;
  std::unique_ptr<app::TfrmMain> fenster_;
  bool lizenzAnnehmen_ = true;
  int lizenzGezeigt_ = 0;
  bool antwortJa_ = true;
  std::vector<std::string> fragen_;
  std::vector<std::string> dialoge_;
};

}  // namespace zelvarin::test
