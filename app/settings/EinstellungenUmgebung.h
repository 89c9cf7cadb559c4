#pragma once
// What the settings dialog needs from the program around it: the program's
// folders, the newsreader's server table and the tariff queries it shares
// with the main window, and how a message reaches the user. Filled by the
// main window (the composition root) before the dialog is created.
#include <QMessageBox>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

#include "services/NewsServerListe.h"
#include "services/Tarifabfragen.h"

namespace zelvarin::app::settings {

struct EinstellungenUmgebung {
  // The program folder (`AppVerzeichnis`): "Tools/parnrar" and "Skins" lie in it.
  std::filesystem::path AppVerzeichnis;
  // The par/rar tool's per-user folder: its "settings.dat" and "rarslave.ini".
  std::filesystem::path ParRarOrdner;
  // The updater's executable beside the program.
  std::filesystem::path UpdaterPfad;
  // The server table the newsreader tab uses too (same current row). Empty:
  // the dialog loads "NewsServer.lst" from `NewsreaderVerzeichnis` itself.
  std::shared_ptr<services::NewsServerListe> NewsServer;
  std::filesystem::path NewsreaderVerzeichnis;
  // The main window's tariff queries, so the dialog sees the last
  // `TarifText` and refreshes the main window's panel through its callback.
  // Empty: the dialog makes its own, whose panel text it sends out with the
  // signal TarifPanel.
  std::shared_ptr<services::Tarifabfragen> Tarif;
  // Shows one message and returns when the user has read it. Empty: a modal
  // message box with an OK button over the dialog.
  std::function<void(QMessageBox::Icon, const QString&)> Melden;
};

}  // namespace zelvarin::app::settings
