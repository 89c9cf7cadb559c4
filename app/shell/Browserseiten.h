#pragma once
// The main window's browser tabs: the pages by host family with their status
// texts, the connect buttons, the support page under the wait form, and the
// hand-over of downloaded NZB files to the transfer list's import. Owned by
// the main window, built after its controls; GUI thread only. The window, its
// controls, the program state and the questions must outlive it.
#include <functional>
#include <string_view>

#include <QObject>
#include <QString>

#include "app/shell/Anbieter.h"
#include "app/shell/Programmzustand.h"
#include "app/shell/Seitenanzeige.h"
#include "app/shell/TfrmMain.h"

class QTabWidget;

namespace zelvarin::app {

class BrowserTab;
class LinkListeTab;
class TransferSeite;

class Browserseiten : public QObject {
 public:
  struct Teile {
    QWidget& fenster;  // the wait form's parent
    const TfrmMain::Rueckfragen& fragen;
    Programmzustand& zustand;
    Anbieter& anbieter;  // reloaded by `BrowserVerbinden`
    QTabWidget& seiten;
    QTabWidget& suchseiten;  // the search tab's inner tabs
    const Hauptseiten& hauptseiten;
    BrowserTab& community;
    BrowserTab& support;
    BrowserTab& suche;
    LinkListeTab& links;
    TransferSeite& transfer;
    std::function<void()> seitenWechsel;  // the window's handling of a new main tab
  };
  explicit Browserseiten(Teile teile);

  // Status `versuch`, the load, then `erfolg`, or `fehler` when the request
  // failed; true when it did not fail.
  bool seiteMelden(std::string_view versuch, std::string_view erfolg, std::string_view fehler,
                   const std::function<bool()>& laden);
  bool communityLaden();
  bool sucheLaden();
  void BrowserVerbinden();
  void SupportMitWarteForm();

 protected:
  bool eventFilter(QObject* objekt, QEvent* e) override;

 private:
  void browserKnopf(const QString& knopf);
  void sPageControl2Change();
  bool supportLaden();
  bool linkListeLaden();
  Teile t_;
};

}  // namespace zelvarin::app
