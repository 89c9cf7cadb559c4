#pragma once
// The group "Newsreader Einstellungen :" of the settings dialog: the list of
// the newsreader's servers ("Verfügbare Server"), its tool bar (new, save,
// delete) and the five fields of a server row. Every edit goes to the server
// table at once, which rewrites "NewsServer.lst".
//
// GUI thread only. The table and the keyring behind it are reached only on
// this group's own worker thread (the keyring may take long to answer: a
// locked keyring, an unlock prompt); results come back queued to the GUI
// thread. Owned by the dialog's widget tree; the table is shared with
// whoever made it, but used only here while the dialog lives. Messages go
// to `melden`, which returns when the user has read them.
#include <QGroupBox>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <vector>

#include "app/settings/Hintergrund.h"
#include "services/NewsServerListe.h"

class QLineEdit;
class QListWidget;
class QToolButton;

namespace zelvarin::app::settings {

class NewsServerBereich : public QGroupBox {
  Q_OBJECT

 public:
  using Melden = std::function<void(QMessageBox::Icon, const QString&)>;
  // `laden`: the table is read from its file first (on the worker).
  NewsServerBereich(std::shared_ptr<services::NewsServerListe> liste, bool laden, Melden melden,
                    QWidget* parent = nullptr);
  ~NewsServerBereich() override;

  // Refills the list box from column 0 of every row, in row order.
  void listeFuellen();
  // True while a job of the list has not reported back.
  bool arbeitet() const { return offen_ > 0; }

 private:
  void cmdNewsServerNeuClick();
  void cmdNewsServerSpeichernClick();
  void cmdNewsServerLoeschenClick();
  void lsbNewsServerClick();
  void felderLeeren(bool auchName);
  void namenZeigen(const std::vector<std::string>& namen);
  // Runs `arbeit` on the worker with the table; `danach` gets its result on
  // the GUI thread.
  template <class T>
  void imHintergrund(std::function<T(services::NewsServerListe&)> arbeit, std::function<void(const T&)> danach);

  std::shared_ptr<services::NewsServerListe> liste_;
  Melden melden_;
  int offen_ = 0;
  int auswahl_ = 0;  // number of the newest row choice; older answers are dropped
  QListWidget* lsbNewsServer_ = nullptr;
  QToolButton* cmdNewsServerNeu_ = nullptr;
  QToolButton* cmdNewsServerSpeichern_ = nullptr;
  QToolButton* cmdNewsServerLoeschen_ = nullptr;
  QLineEdit* txtNewsServer_ = nullptr;
  QLineEdit* txtNewsUsername_ = nullptr;
  QLineEdit* txtNewsUserPasswort_ = nullptr;
  QLineEdit* txtNewsUserPostName_ = nullptr;
  QLineEdit* txtNewsUserEMail_ = nullptr;

  // Last, so it is joined first: no job outlives the table or the controls.
  Hintergrund arbeiter_;
};

}  // namespace zelvarin::app::settings
