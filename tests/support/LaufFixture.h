#pragma once
// Common ground of the run and dispatcher tests: a private home, a recorder
// as the user interface, download and cache folders, run flags at their start
// values, and all waiting times scaled down.
#include <gtest/gtest.h>

#include <string>

#include "core/Downloadstatus.h"
#include "core/Einstellungen.h"
#include "core/TransferListeItem.h"
#include "core/Zeitvorgaben.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::test {

class LaufTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::LaufzustandZuruecksetzen();
    vorher_ = core::zeitvorgaben();
    core::setzeZeitvorgaben(core::skaliert(core::Zeitvorgaben{}, 0.01));
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.DownloadVerzeichnis = (home.path() / "Download").string();
      e.CacheVerzeichnis = (home.path() / "Cache").string();
      e.TarifLeitungen = 3;
      e.DownloadCenter = "0";
    });
    std::filesystem::create_directories(cache());
  }
  void TearDown() override {
    core::setzeZeitvorgaben(vorher_);
    core::LaufzustandZuruecksetzen();
    core::setzeEinstellungen(core::Einstellungen{});
  }

  std::filesystem::path cache() const { return home.path() / "Cache"; }
  std::filesystem::path download() const { return home.path() / "Download"; }

  // A waiting row named `name` with `teile` articles "<name>.<i>@test".
  static core::TransferItemPtr zeile(const std::string& name, int teile) {
    auto item = std::make_shared<core::TTransferListeItem>();
    item->SetName(name);
    item->SetStatus(core::kWarteAufDownload);
    item->SetGruppe("alt.binaries.test");
    item->SetTeile(std::to_string(teile));
    item->SetGroesse(std::to_string(teile * 1000));
    item->SetVerzeichnis(name);
    for (int i = 1; i <= teile; ++i) item->AddArticle(artikel(name, i));
    return item;
  }
  static std::string artikel(const std::string& name, int i) { return name + "." + std::to_string(i) + "@test"; }

  ScopedHome home;
  ScopedUiRecorder ui;

 private:
  core::Zeitvorgaben vorher_;
};

}  // namespace zelvarin::test
