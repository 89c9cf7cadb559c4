#pragma once
// Common ground of the run and dispatcher tests: a private home, a recorder
// as the user interface, download and cache folders, and all waiting times
// scaled down. Each run center brings its own run state.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Einstellungen.h"
#include "core/queue/TransferListeItem.h"
#include "core/run/DownloadCenter.h"
#include "core/run/Zeitvorgaben.h"
#include "support/TempDir.h"
#include "support/UiRecorder.h"

namespace zelvarin::test {

class LaufTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorher_ = core::zeitvorgaben();
    core::setzeZeitvorgaben(core::skaliert(core::Zeitvorgaben{}, 0.01));
    core::aendereEinstellungen([&](core::Einstellungen& e) {
      e.DownloadVerzeichnis = (home.path() / "Download").string();
      e.CacheVerzeichnis = (home.path() / "Cache").string();
      e.TarifLeitungen = 3;
      e.DownloadCenter = false;
    });
    std::filesystem::create_directories(cache());
  }
  void TearDown() override {
    core::setzeZeitvorgaben(vorher_);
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
    item->SetTeile(teile);
    item->SetGroesse(teile * 1000);
    item->SetVerzeichnis(name);
    for (int i = 1; i <= teile; ++i) item->AddArticle(artikel(name, i));
    return item;
  }
  static std::string artikel(const std::string& name, int i) { return name + "." + std::to_string(i) + "@test"; }

  // Runs `lauf` (a run of `dc`) and stops it when it has not ended within
  // `grenze`; true when it ended by itself.
  static bool endetVonSelbst(core::DownloadCenter& dc, const std::function<void()>& lauf,
                             std::chrono::milliseconds grenze = std::chrono::seconds(30)) {
    auto f = std::async(std::launch::async, lauf);
    if (f.wait_for(grenze) == std::future_status::ready) return true;
    dc.DownloadAbbrechen();
    f.get();
    return false;
  }

  // How many lines of all line logs hold `text`.
  std::size_t leitungsLogZeilen(const std::string& text) const {
    std::size_t n = 0;
    for (int l = 1; l <= core::kMaxLeitungen; ++l)
      for (const auto& z : ui->memoVerlauf(l)) n += z.find(text) != std::string::npos;
    return n;
  }

  // Every status row `name` showed, as the view would redraw it.
  std::vector<core::ItemStatus> statusVon(const std::string& name) const { return ui->zeilenStatus(name); }
  std::vector<std::string> dialogTexte() const {
    std::vector<std::string> t;
    for (const auto& d : ui->dialoge()) t.push_back(d.text);
    return t;
  }
  // The last status the row showed and the text of the last dialog; none or
  // empty when there was none, so a failed run fails the check instead of
  // the test.
  std::optional<core::ItemStatus> letzterStatus(const std::string& name) {
    const auto verlauf = statusVon(name);
    if (verlauf.empty()) return std::nullopt;
    return verlauf.back();
  }
  std::string letzterDialog() const {
    const auto texte = dialogTexte();
    return texte.empty() ? std::string() : texte.back();
  }

  ScopedHome home;
  ScopedUiRecorder ui;
  core::LaufUmgebung umgebung;

 private:
  core::Zeitvorgaben vorher_;
};

}  // namespace zelvarin::test
