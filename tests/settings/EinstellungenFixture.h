#pragma once
// The settings dialog under test: a QApplication on the offscreen platform,
// a fresh home and store, a program folder with "Tools", download and cache
// folders, a keyring in memory, the tariff service on a loopback HTTP server
// and every message the dialog shows recorded instead of shown.
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/TfrmEinstellungen.h"
#include "core/base/Einstellungen.h"
#include "core/base/PasswortAblage.h"
#include "platform/registry.h"
#include "platform/secrets.h"
#include "support/Dateien.h"
#include "support/SpeicherSchluesselbund.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace zelvarin::test {

// One QApplication for the whole test program, on the offscreen platform
// unless the caller chose another (a screenshot under Xvfb).
inline void anwendungSicherstellen() {
  static int argc = 1;
  static char name[] = "zelvarin-settings-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

struct Meldung {
  QMessageBox::Icon art;
  QString text;
};

class EinstellungenFixture : public ::testing::Test {
 public:
  void SetUp() override {
    anwendungSicherstellen();
    platform::setzeSchluesselbund(bund_);
    std::filesystem::create_directories(app_ / "Tools");
    std::filesystem::create_directories(download_);
    std::filesystem::create_directories(cache_);
    std::filesystem::create_directories(news_);
    core::Einstellungen e;
    e.Username = "kunde";
    e.Password = "geheim";
    e.Email = "kunde@example.org";
    e.HostName = "news.brova.example";
    e.DownloadVerzeichnis = download_.string();
    e.CacheVerzeichnis = cache_.string();
    e.TarifAuswahl = "Benutzerdefiniert";
    e.TarifLeitungen = 4;
    e.TarifWebHost = server_.adresse();
    e.VolumenWebHost = server_.adresse();
    core::setzeEinstellungen(e);
  }
  void TearDown() override {
    dialog_.reset();
    // The keyring's worker ends what a load or save queued before this
    // home and its store go away.
    EXPECT_TRUE(core::PasswortAbwarten(std::chrono::seconds(30)));
    platform::setzeSchluesselbund(nullptr);
  }

  // The tariff service: "Tarif: 6 Mbit Flat", and the account allows `leitungen_` lines.
  TestHttpAntwort antworten(const TestHttpAnfrage& a) {
    if (a.ziel.find("funktion=Leitungen") != std::string::npos) return {TestHttpAntwort::Art::Antworten, 200, leitungen_};
    return {TestHttpAntwort::Art::Antworten, 200, tarif_};
  }

  app::settings::TfrmEinstellungen& dialog() {
    if (!dialog_) {
      app::settings::EinstellungenUmgebung u;
      u.AppVerzeichnis = app_;
      u.ParRarOrdner = app_ / "Tools";
      u.UpdaterPfad = app_ / "Updater";
      u.NewsServer = std::make_shared<services::NewsServerListe>(news_ / "NewsServer.lst", bund_);
      u.NewsServer->Laden();
      u.Tarif = std::make_shared<services::Tarifabfragen>(
          [this](const std::string& t) {
            std::lock_guard lock(panelMutex_);
            panel_.push_back(t);
          },
          [](const std::string&) { return std::optional<std::string>("198.51.100.1"); },
          platform::HttpZeitlimits{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)});
      abfragen_ = u.Tarif;
      u.Melden = [this](QMessageBox::Icon art, const QString& text) { meldungen_.push_back({art, text}); };
      dialog_ = std::make_unique<app::settings::TfrmEinstellungen>(std::move(u));
    }
    return *dialog_;
  }

  template <class W>
  W* finde(const char* name) {
    auto* w = dialog().findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Waits, with the event loop running, until the dialog's line check is done.
  bool pruefungAbwarten() {
    return QTest::qWaitFor([this] { return !dialog().PruefungLaeuft(); }, 10000);
  }

  // Every file of the settings store, to show that nothing was written.
  std::string speicherStand() const {
    std::string s;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(platform::registryOrdner(), ec))
      if (f.is_regular_file()) s += f.path().filename().string() + "\n" + dateiInhalt(f.path());
    return s;
  }

  std::vector<std::string> panel() {
    std::lock_guard lock(panelMutex_);
    return panel_;
  }

  ScopedHome home_;
  TempDir dir_;
  std::filesystem::path app_ = dir_ / "programm";
  std::filesystem::path download_ = dir_ / "Download";
  std::filesystem::path cache_ = dir_ / "Cache";
  std::filesystem::path news_ = dir_ / "CacheReader";
  std::shared_ptr<SpeicherSchluesselbund> bund_ = std::make_shared<SpeicherSchluesselbund>();
  std::string tarif_ = "Tarif: 6 Mbit Flat";
  std::string leitungen_ = "6";
  TestHttpServer server_{[this](const TestHttpAnfrage& a) { return antworten(a); }};
  std::shared_ptr<services::Tarifabfragen> abfragen_;
  std::vector<Meldung> meldungen_;
  std::mutex panelMutex_;
  std::vector<std::string> panel_;
  std::unique_ptr<app::settings::TfrmEinstellungen> dialog_;
};

}  // namespace zelvarin::test
