// Saves a picture of each page of the settings dialog into the folder given
// as the first argument, filled as a user's first start would fill it, with
// one newsreader server and the silent download on. Run it under a display
// (Xvfb) to see the dialog with the desktop's own style.
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <iostream>

#include "app/settings/TfrmEinstellungen.h"
#include "core/base/Einstellungen.h"
#include "support/TempDir.h"

using namespace zelvarin;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Aufruf: settings_bilder <Zielordner>\n";
    return 2;
  }
  test::ScopedHome home;
  QApplication anwendung(argc, argv);
  const auto daten = home.data() / "Zelvarin";
  std::filesystem::create_directories(daten / "Download");
  std::filesystem::create_directories(daten / "Cache");
  std::filesystem::create_directories(daten / "Silent");
  core::aendereEinstellungen([&](core::Einstellungen& e) {
    e.Username = "kunde";
    e.Password = "geheim";
    e.Email = "kunde@example.org";
    e.HostName = "news.brova.example";
    e.DownloadVerzeichnis = (daten / "Download").string();
    e.CacheVerzeichnis = (daten / "Cache").string();
    e.SilentDownloadAktiviert = true;
    e.SilentDownloadVerzeichnis = (daten / "Silent").string();
    e.SilentDownloadVon = {22, 0, 0};
    e.SilentDownloadBis = {6, 0, 0};
  });
  app::settings::EinstellungenUmgebung u;
  u.AppVerzeichnis = home.path() / "programm";
  u.NewsreaderVerzeichnis = daten;
  u.Melden = [](QMessageBox::Icon, const QString& text) { std::cerr << text.toStdString() << "\n"; };
  auto liste = std::make_shared<services::NewsServerListe>(daten / "NewsServer.lst");
  liste->Laden();
  liste->Speichern({"news.example.org", "leser", "", "leser@example.org", "Leser"});
  u.NewsServer = liste;
  app::settings::TfrmEinstellungen dialog(u);
  dialog.show();
  auto* seiten = dialog.findChild<QTabWidget*>("PageControl1");
  for (int i = 0; i < seiten->count(); ++i) {
    seiten->setCurrentIndex(i);
    QTest::qWait(200);
    const QString datei = QString("%1/einstellungen-%2.png").arg(argv[1]).arg(i);
    if (!dialog.grab().save(datei)) {
      std::cerr << "Kann " << datei.toStdString() << " nicht schreiben\n";
      return 1;
    }
  }
  return 0;
}
