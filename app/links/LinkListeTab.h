#pragma once
// The tab "Link Liste": the side bar of five link groups (the user's
// favourites and the shared link list), the add-link panel, the address box
// and the browser. Fetching and storing the list and the partner's
// hand-shake run on a worker thread while the side bar is disabled; their
// results come back as queued calls. A link is opened only when it is an
// http or https address. GUI thread only.
#include <filesystem>
#include <functional>
#include <thread>

#include <QString>
#include <QWidget>

#include "platform/http.h"
#include "services/NzbPoolKonten.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace zelvarin::app {

class BrowserTab;

class LinkListeTab : public QWidget {
  Q_OBJECT
 public:
  explicit LinkListeTab(QWidget* eltern = nullptr);
  ~LinkListeTab() override;
  BrowserTab* browser() const { return browser_; }
  // Puts `adresse` into the address box and loads the box's text into the
  // browser; false when that is no address the browser can load.
  bool adresseLaden(const QString& adresse);

  // Settings and the user's side, replaceable before the first use (tests).
  services::NzbPoolKonten konten = services::NzbPoolKontenLesen();
  platform::FtpZeitlimits limits;
  std::filesystem::path favoritenDatei, favoritenAlt;
  std::function<void(const QString& text)> information;
  // Opens an address the link list holds (the browser, unless a test replaces it).
  std::function<bool(const QString& adresse)> oeffnen;

  // Refills the five groups from the favourites file and the shared list.
  void LinklisteLaden();
  // Checks the add-link panel and stores the link.
  void LinkHinzufuegen();
  // Opens a link: through the partner's hand-shake when it names the partner.
  void linkOeffnen(const QString& adresse);
  bool beschaeftigt() const { return arbeiter_.joinable(); }
  // Waits, processing events, until the background work has ended (at most 60 s).
  void warten();
  QListWidget* gruppe(const QString& kategorie) const;
  bool LinkListeGeladen = false;

 private:
  void imHintergrund(std::function<std::function<void()>()> arbeit);
  void partnerHandshake();
  void adresseBestaetigt();

  BrowserTab* browser_;
  QComboBox* adresse_ = nullptr;
  QWidget* JvXPContainer1_ = nullptr;
  QWidget* sbxWinXPBar_ = nullptr;
  QWidget* JvXPContainer2_ = nullptr;
  QToolButton* dxWinXPHinzufuegen_ = nullptr;
  QComboBox* dxWinXPKategorie_ = nullptr;
  QLineEdit* dxWinXPLink_ = nullptr;
  QLineEdit* dxWinXPLinkBeschreibung_ = nullptr;
  QComboBox* dxWinXPLinkSprache_ = nullptr;
  platform::HttpKlient http_;  // the hand-shake's; aborted by the destructor
  std::thread arbeiter_;
};

}  // namespace zelvarin::app
