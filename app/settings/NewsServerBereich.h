#pragma once
// The group "Newsreader Einstellungen :" of the settings dialog: the list of
// the newsreader's servers ("Verfügbare Server"), its tool bar (new, save,
// delete) and the five fields of a server row. Every edit goes to the shared
// server table at once, which rewrites "NewsServer.lst".
//
// GUI thread only. Owned by the dialog's widget tree; it shares the table
// with the newsreader tab. Messages go to `melden`, which returns when the
// user has read them.
#include <QGroupBox>
#include <QMessageBox>

#include <functional>
#include <memory>

#include "services/NewsServerListe.h"

class QLineEdit;
class QListWidget;
class QToolButton;

namespace zelvarin::app::settings {

class NewsServerBereich : public QGroupBox {
  Q_OBJECT

 public:
  using Melden = std::function<void(QMessageBox::Icon, const QString&)>;
  NewsServerBereich(std::shared_ptr<services::NewsServerListe> liste, Melden melden, QWidget* parent = nullptr);

  // The list box from column 0 of every row, in row order.
  void listeFuellen();

 private:
  void cmdNewsServerNeuClick();
  void cmdNewsServerSpeichernClick();
  void cmdNewsServerLoeschenClick();
  void lsbNewsServerClick();
  void felderLeeren(bool auchName);

  std::shared_ptr<services::NewsServerListe> liste_;
  Melden melden_;
  QListWidget* lsbNewsServer_ = nullptr;
  QToolButton* cmdNewsServerNeu_ = nullptr;
  QToolButton* cmdNewsServerSpeichern_ = nullptr;
  QToolButton* cmdNewsServerLoeschen_ = nullptr;
  QLineEdit* txtNewsServer_ = nullptr;
  QLineEdit* txtNewsUsername_ = nullptr;
  QLineEdit* txtNewsUserPasswort_ = nullptr;
  QLineEdit* txtNewsUserPostName_ = nullptr;
  QLineEdit* txtNewsUserEMail_ = nullptr;
};

}  // namespace zelvarin::app::settings
